#!/usr/bin/python3
"""The typical headless road of kelvano against the script a user would
write instead (tools/road_peer.py, numpy + matplotlib), side by side.

The road: read the two demo spectra, the transmission curve, the linear
attenuation coefficient saved to MU.DAT, the derivative of the attenuated
spectrum saved to DZR.DAT, and a screenshot after each of the three. Each
run gets a fresh copy of the demo folder; the two commands take turns
(A B A B ...) after one warm-up each, and the medians of the wall times,
their ratio pair by pair and kelvano's peak resident size are printed, for
the wall time and for the processor time.

The runs take place under $TMPDIR. kelvano puts each results file on the
disk before it takes the place of the old one (fsync); the script does
not. On a disk, those flushes alone cost kelvano's road a few tens of
milliseconds of waiting; on a memory file system (TMPDIR=/dev/shm) they
cost nothing, and the wall times compare the programs' own work.

usage: bench_road.py KELVANO DEMO_DIR [RUNS]
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
CLEAR = "{del}" * 12


def road_keys(d):
    return (
        "FLaMO_ZR.DAT{enter}nMO_SIN.DAT{enter}"
        f"CC{{shot {d}/T.PNG}}"
        f"CaFG{CLEAR}MU.DAT{{enter}}{{shot {d}/MU.PNG}}"
        f"CD2FG{CLEAR}DZR.DAT{{enter}}{{shot {d}/D.PNG}}"
    )


def timed(argv, env):
    """Wall and processor seconds (user + system) of one run, which must
    succeed."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    status = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if status != 0:
        sys.exit(f"bench_road: {argv[0]} failed with status {status}")
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def peak_kib(argv, env, tmp):
    """Peak resident KiB of one run, as GNU time reports it (a child of this
    script would count the script's own pages it was forked with)."""
    if not Path("/usr/bin/time").is_file():
        return None
    out = tmp / "rss"
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(out)] + argv, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return int(out.read_text().split()[-1])


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    kelvano, demo = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    with tempfile.TemporaryDirectory(prefix="kv-road-") as tmp:
        tmp = Path(tmp)
        env = dict(os.environ, KELVANO_ICA=str(tmp / "ica"))

        def fresh(name):
            d = tmp / name
            shutil.rmtree(d, ignore_errors=True)
            shutil.copytree(demo, d)
            return d

        keys = tmp / "road.keys"

        def road():
            d = fresh("kelvano")
            keys.write_text(road_keys(d))
            return [str(kelvano), "--keys", str(keys), "--drive-c", str(d)]

        def run_peer():
            d = fresh("peer")
            return timed([sys.executable, str(HERE / "road_peer.py"), str(d)], env)


        timed(road(), env), run_peer()  # warm-up
        a, b = [], []
        for _ in range(runs):
            a.append(timed(road(), env))
            b.append(run_peer())
        rss = [peak_kib(road(), env, tmp) for _ in range(3)]
        for f in ("MU.DAT", "DZR.DAT", "T.PNG", "MU.PNG", "D.PNG"):
            if not (tmp / "kelvano" / f).is_file():
                sys.exit(f"bench_road: the road wrote no {f}")
    print(f"road in {tmp.parent}, {runs} runs each, side by side (medians; min..max)")
    for i, what in ((0, "wall"), (1, "cpu")):
        x = [r[i] for r in a]
        y = [r[i] for r in b]
        ratios = [q / p for p, q in zip(x, y) if p > 0]
        print(f"  {what:4} kelvano          {1000 * statistics.median(x):8.2f} ms  "
              f"({1000 * min(x):.2f}..{1000 * max(x):.2f})")
        print(f"  {what:4} numpy+matplotlib {1000 * statistics.median(y):8.2f} ms  "
              f"({1000 * min(y):.2f}..{1000 * max(y):.2f})")
        print(f"  {what:4} ratio            {statistics.median(ratios):8.1f} x  "
              f"({min(ratios):.1f}..{max(ratios):.1f})")
    if None not in rss:
        print(f"  kelvano peak RSS {statistics.median(rss) / 1024:8.2f} MiB "
              f"(max {max(rss) / 1024:.2f})")


if __name__ == "__main__":
    main()
