#!/bin/bash
# A long monkey run: KEYS keys in all, spread over the seeds FIRST..LAST and
# over JOBS processes side by side; prints each process's summary and the
# keys per second of the whole run. Exit status 1 when a rule was broken.
#
#   tests/monkey/run_monkey.sh MONKEY_BINARY FIRST..LAST KEYS JOBS WORK_DIR
set -u
if [ $# -ne 5 ]; then
    echo "usage: $0 MONKEY_BINARY FIRST..LAST KEYS JOBS WORK_DIR" >&2
    exit 2
fi
bin=$1 seeds=$2 keys=$3 jobs=$4 work=$5
first=${seeds%%..*}
last=${seeds##*..}
count=$((last - first + 1))
[ "$jobs" -gt "$count" ] && jobs=$count
[ "$jobs" -lt 1 ] && jobs=1
per=$(((keys + count - 1) / count))
echo "monkey: seeds $seeds, $per keys each, $jobs processes"
mkdir -p "$work"
start=$(date +%s.%N)
pids=()
for ((j = 0; j < jobs; j++)); do
    a=$((first + j * count / jobs))
    b=$((first + (j + 1) * count / jobs - 1))
    "$bin" --seeds "$a..$b" --keys "$per" --work "$work" --quiet >"$work/run-$j.log" 2>&1 &
    pids+=($!)
done
status=0
for ((j = 0; j < jobs; j++)); do
    wait "${pids[$j]}" || status=1
    cat "$work/run-$j.log"
done
end=$(date +%s.%N)
sent=$(sed -n 's/^monkey: seeds [0-9.]*, \([0-9]*\) keys in.*/\1/p' "$work"/run-*.log |
    awk '{ s += $1 } END { print s + 0 }')
awk -v k="$sent" -v t0="$start" -v t1="$end" 'BEGIN {
    printf "monkey: %d keys in %.1f s: %.0f keys per second\n", k, t1 - t0, k / (t1 - t0) }'
[ $status -eq 0 ] || echo "monkey: a rule was broken (see above)"
exit $status
