#!/bin/bash
# Runs each fuzz target of a fuzz build (cmake -DKELVANO_FUZZ=ON) for a
# fixed time on its corpus, and prints the executions run and any crash.
#
#   tests/fuzz/run_fuzz.sh BUILD_DIR SECONDS [TARGET...]
#
# The checked-in corpus is only read; what the fuzzer adds goes to
# BUILD_DIR/fuzz/TARGET/corpus, and a crashing input to
# BUILD_DIR/fuzz/TARGET/crashes/ (it then belongs in the corpus and in a
# regression test). Exit status 1 when a target crashed.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
    exit 2
fi
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for t in "$build"/tests/fuzz/fuzz_*; do
        [ -x "$t" ] && targets+=("${t##*/fuzz_}")
    done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $build/tests/fuzz" >&2
    exit 2
fi

# Longest input tried: room for more than 609 points in a spectrum, a
# whole 16-bit image length, a few lines elsewhere.
max_len() {
    case $1 in
        spectrum) echo 16384 ;;
        spectrum_parse | xry_parse) echo 4096 ;;
        xry) echo 36000 ;;
        image) echo 20000 ;;
        *) echo 4096 ;;
    esac
}

# A parser's own target runs many small inputs fast; libFuzzer's bookkeeping
# of rare features (its default scheduling) would then cost more than the
# parsing, so those targets use its plain scheduling.
schedule() {
    case $1 in
        *_parse) echo -entropic=0 ;;
    esac
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for t in "${targets[@]}"; do
    bin=$build/tests/fuzz/fuzz_$t
    work=$build/fuzz/$t
    seeds=${t%_parse}  # a parser's target shares the seeds of its reader's
    mkdir -p "$work/corpus" "$work/crashes"
    dict=()
    [ -f "$here/dict/$seeds.dict" ] && dict=(-dict="$here/dict/$seeds.dict")
    log=$work/last-run.log
    before=$(ls "$work/crashes" | wc -l)
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
        $(schedule "$t") "${dict[@]}" -artifact_prefix="$work/crashes/" -print_final_stats=1 \
        "$work/corpus" "$here/corpus/$seeds" >"$log" 2>&1
    rc=$?
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    found=$(($(ls "$work/crashes" | wc -l) - before))
    if [ $rc -eq 0 ]; then
        printf 'fuzz %-14s %10s executions in %s s, no crash\n' "$t" "${execs:-?}" "$seconds"
    else
        status=1
        printf 'fuzz %-14s %10s executions, CRASH (status %d), %d new input(s) in %s\n' \
            "$t" "${execs:-?}" "$rc" "$found" "$work/crashes/"
        grep -E 'broken promise|ERROR: |runtime error|SUMMARY|^    #[0-9] ' "$log" | head -20
        echo "  (whole log: $log)"
    fi
done
exit $status
