#!/usr/bin/python3
"""The web page's speed and size, in headless Chromium from a local server
(127.0.0.1): page load to the title screen, key to painted frame, a long
key script, and the size of the page (as it is, and its .gz and .br
copies). Prints medians; asserts nothing.

    make web && tools/bench_web.py [build-web] [--loads N] [--keys N] [--script-keys N]

Load: from the start of the navigation (performance.timeOrigin) to the
first frame the program shows, which is the title screen. Key: a key-down
dispatched on the canvas, to the first animation frame after the program
has put the new frame into the canvas (the frame that paints it); and
the part up to the frame put into the canvas. Script: that many random
keys from the menus (a fixed seed) handed to the page as a pasted script,
from the hand-over to the end, and the longest time the page painted no
frame meanwhile."""
import argparse
import os
import pathlib
import random
import shutil
import statistics
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "web"))
import page_driver as pd  # noqa: E402

KEY_TO_PAINT = """
const done = arguments[arguments.length - 1];
const page = window.kelvanoPage, canvas = document.getElementById('screen');
const before = page.frames;
const t0 = performance.now();
canvas.dispatchEvent(new KeyboardEvent('keydown', {key: arguments[0], code: arguments[0],
                                                   bubbles: true, cancelable: true}));
(function look() {
  if (page.frames > before) {
    const shown = page.lastFrameAt - t0;
    requestAnimationFrame(() => done([performance.now() - t0, shown]));
  }
  else setTimeout(look, 0);
})();
"""


LONG_SCRIPT = """
const done = arguments[arguments.length - 1];
const page = window.kelvanoPage;
const frames = [];
(function tick(t) {
  frames.push(t);
  if (document.body.dataset.script !== 'done') requestAnimationFrame(tick);
})(performance.now());
const t0 = performance.now();
page.runScript(arguments[0]);
(function look() {
  if (document.body.dataset.script !== 'done') return setTimeout(look, 20);
  const gaps = frames.slice(1).map((t, i) => t - frames[i]);
  done([performance.now() - t0, Math.max(...gaps), frames.length]);
})();
"""
SCRIPT_KEYS = ["{enter}", "{esc}", "{up}", "{down}", "{left}", "{right}", "{pgup}", "{pgdn}",
               "{home}", "{end}", "{bksp}", "{tab}", "{del}"] + list("FPGCLanrxcdmDg1234567890.-+eE")


def sizes(page, names):
    out = []
    for suffix in ("", ".gz", ".br"):
        files = [os.path.join(page, n + suffix) for n in names]
        if all(os.path.isfile(f) for f in files):
            out.append(f"{sum(os.path.getsize(f) for f in files) / 1e6:.2f} MB{suffix and ' ' + suffix}")
    return ", ".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("page", nargs="?", default="build-web")
    ap.add_argument("--loads", type=int, default=15)
    ap.add_argument("--keys", type=int, default=100)
    ap.add_argument("--script-keys", type=int, default=60000)
    a = ap.parse_args()

    size = sum(os.path.getsize(os.path.join(a.page, f)) for f in ("kelvano.wasm", "kelvano.js"))
    print(f"size: kelvano.wasm + kelvano.js = {size} bytes ({size / 1e6:.2f} MB; goal <= 3 MB)")
    page = ("index.html", "page.js", "page.css", "kelvano.svg", "kelvano.js", "kelvano.wasm")
    print(f"size: the whole page {sizes(a.page, page)}")

    profile = tempfile.mkdtemp(prefix="kv-bench-web.")
    try:
        with pd.serve(a.page) as url, pd.chromium(profile) as d:
            loads = []
            for _ in range(a.loads):
                d.get(url + "index.html")
                loads.append(pd.wait_for(d, "window.kelvanoPage && kelvanoPage.firstFrameAt", 30))
            print(f"load to title screen: median {statistics.median(loads):.1f} ms, "
                  f"min {min(loads):.1f}, max {max(loads):.1f} over {len(loads)} loads (goal < 1000 ms)")

            # Past the title screen, then Right and Left along the menu bar.
            d.execute_script(KEY_TO_PAINT.replace("arguments[0]", "'Enter'").replace(
                "const done = arguments[arguments.length - 1];", "const done = () => {};"))
            pd.wait_for(d, "kelvanoPage.frames > 1", 10)
            d.set_script_timeout(10)
            both = [d.execute_async_script(KEY_TO_PAINT, "ArrowRight" if i % 2 == 0 else "ArrowLeft")
                    for i in range(a.keys)]
            times, shown = [t for t, _ in both], [s for _, s in both]
            print(f"key to painted frame: median {statistics.median(times):.1f} ms, "
                  f"90th percentile {sorted(times)[int(0.9 * len(times))]:.1f}, max {max(times):.1f} "
                  f"over {len(times)} keys (goal < 16 ms); of which to the frame in the canvas: "
                  f"median {statistics.median(shown):.1f} ms")

            if a.script_keys:
                d.get(url + "index.html")
                pd.wait_for(d, "document.body.dataset.program === 'running'", 30)
                rng = random.Random(1)
                script = "".join(rng.choice(SCRIPT_KEYS) for _ in range(a.script_keys))
                d.set_script_timeout(600)
                ms, gap, frames = d.execute_async_script(LONG_SCRIPT, script)
                print(f"key script of {a.script_keys} keys: {ms / 1000:.1f} s "
                      f"({ms / a.script_keys:.3f} ms a key), {frames} frames painted, "
                      f"the longest time without one {gap:.0f} ms")
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
