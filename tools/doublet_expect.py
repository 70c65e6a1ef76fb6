#!/usr/bin/python3
"""The K alpha doublet of a measured spectrum worked out with scipy (not by
kelvano), to check the doublet fit of Lineas and --lines --doublet.

  1. the peaks and their lines as tools/calibration_expect.py finds them;
     the order: the highest whose K alpha is two peaks (K alpha1, K alpha2),
     else the highest whose K alpha is one;
  2. the window: from the K alpha1 peak less 8 widths of the widest K alpha
     peak to the K alpha2 peak plus as many (one peak: both ends from it),
     cut 3 widths short of any other peak;
  3. two Gaussians of one width on a straight background in the angle,
       y = c0 + c1 (x - xm) + A [g(x - t1) + r g(x - t2)],
       t_k = offset + asin(n lambda_k / 2d), lambda2 = lambda1 + s,
     xm the middle of the window, fitted by scipy.optimize.curve_fit:
     weighted by sqrt(R / dt) when the counting time DT is given (sigmas
     scaled by sqrt(chi2/ndf) above 1), else unweighted (the sigmas from
     the residuals' scatter); s free, or held at --separation S.

    /usr/bin/python3 tools/doublet_expect.py FILE.dat|FILE.xry[:SERIES] 2D \
        [--dt DT] [--offset DEG] [--separation S] [--anode Mo|Cu]

2D the crystal's 2d (pm), OFFSET the goniometer's offset the wavelengths are
worked out with (default 0, as one order holds it). Needs numpy and scipy.
"""

import argparse
import math
import os
import sys

import numpy as np
from scipy.optimize import curve_fit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calibration_expect as ce  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("file")
    ap.add_argument("two_d", type=float)
    ap.add_argument("--dt", type=float, default=0.0)
    ap.add_argument("--offset", type=float, default=0.0)
    ap.add_argument("--separation", type=float)
    ap.add_argument("--anode", default="Mo")
    o = ap.parse_args()

    if ".xry" in o.file:
        path, _, series = o.file.partition(":")
        rows = ce.read_xry(path, int(series or 1))
    else:
        rows = ce.read_dat(o.file)
    lines = ce.lines_of(o.anode)
    peaks = ce.find_peaks(rows, o.dt)
    placed = ce.assign(peaks, o.two_d, lines)
    orders = {}
    for i, n, name in placed:
        if name.startswith("Ka"):
            orders.setdefault(n, []).append(i)
    if not orders:
        sys.exit("no K alpha line")
    n = max(orders, key=lambda k: (len(orders[k]), k))
    mine = sorted(orders[n], key=lambda i: peaks[i][0])
    first, last = peaks[mine[0]], peaks[mine[-1]]
    widest = max(peaks[i][2] for i in mine)
    lo, hi = first[0] - 8 * widest, last[0] + 8 * widest
    for i, (c, _, w) in enumerate(peaks):
        if i in mine:
            continue
        if c < first[0]:
            lo = max(lo, c + 3 * w)
        elif c > last[0]:
            hi = min(hi, c - 3 * w)
    x = np.array([a for a, _ in rows if lo <= a <= hi])
    y = np.array([r for a, r in rows if lo <= a <= hi])
    if o.dt:
        keep = y > 0
        x, y = x[keep], y[keep]
    xm = (x.min() + x.max()) / 2
    two_d, off = o.two_d, o.offset

    def theta(lam):
        return off + np.degrees(np.arcsin(n * lam / two_d))

    def lam_of(t):
        return two_d * math.sin(math.radians(t - off)) / n

    held = o.separation is not None

    def f(xv, c0, c1, a, lam1, w, r, s=None):
        s = o.separation if held else s
        g1 = np.exp(-0.5 * ((xv - theta(lam1)) / w) ** 2)
        g2 = np.exp(-0.5 * ((xv - theta(lam1 + s)) / w) ** 2)
        return c0 + c1 * (xv - xm) + a * (g1 + r * g2)

    base = float(np.percentile(y, 20))
    lam1 = lam_of(first[0])
    s0 = lam_of(last[0]) - lam1 if len(mine) > 1 else 0.43
    p0 = [base, 0.0, float(y.max() - base), lam1, widest, 0.5] + ([] if held else [s0])
    sig = np.sqrt(y / o.dt) if o.dt else None
    p, cov = curve_fit(f, x, y, p0=p0, sigma=sig, absolute_sigma=bool(o.dt), maxfev=20000)
    ndf = len(x) - len(p)
    scale = 1.0
    chi2 = math.nan
    if o.dt:
        chi2 = float(np.sum(((y - f(x, *p)) / sig) ** 2))
        scale = max(1.0, math.sqrt(chi2 / ndf))
    e = np.sqrt(np.diag(cov)) * scale
    s = o.separation if held else p[6]
    print(f"order\t{n}\twindow\t{x.min():.2f}\t{x.max():.2f}\tpoints\t{len(x)}")
    print(f"width_deg\t{p[4]:.5f}\t{e[4]:.5f}")
    print("chi2_per_ndf\t" + (f"{chi2 / ndf:.3f}" if o.dt else ""))
    print(f"Ka1_pm\t{p[3]:.5f}\t{e[3]:.5f}")
    s2 = e[3] if held else math.sqrt(cov[3, 3] + cov[6, 6] + 2 * cov[3, 6]) * scale
    print(f"Ka2_pm\t{p[3] + s:.5f}\t{s2:.5f}")
    print(f"ratio\t{p[5]:.5f}\t{e[5]:.5f}")
    print(f"separation_pm\t{s:.5f}\t" + ("" if held else f"{e[6]:.5f}"))


if __name__ == "__main__":
    main()
