#!/usr/bin/env python3
"""The set-up of a line spectrum worked out from the formulas alone (not by
kelvano), to check what Lineas, Calibrar and --lines find when nothing is
set: the peaks and their lines as tools/calibration_expect.py finds them,
then

  1. a text file's 2d: the median of lambda / sin(angle) over its points;
  2. the anode: for each of Cu, Mo, Ag, W, Fe, Co, Cr, Rh (Bearden's
     lines), the lines placed on the peaks (calibration_expect.assign),
     keeping only what can be a line: a peak 3 of its widths inside the
     scan; a K beta with its K alpha of the same order unless that one lies
     outside the scan; a higher order with K alpha of the first unless that
     one lies outside; one line alone only within 0.15 degrees of its
     tabulated angle. The anode placing the most lines (at least two), then
     the smallest squared misses;
  3. one order: the offset from the tabulated wavelengths (weighted mean of
     angle - theta), and each line's wavelength 2d sin(angle - offset);
  4. an unknown 2d (when the lines do not fit the one in force): delta and
     2d fitted to angle = delta + asin(n lambda / 2d) with the tabulated
     wavelengths, weighted by the centres' sigmas, sigmas scaled by
     sqrt(chi2/ndf) above 1 (Gauss-Newton), the orders placed again with
     each 2d until they stay.

    python3 tools/line_setup_expect.py FILE.dat|FILE.xry[:SERIES] [DT] [2D]

DT the counting time (s) when known; 2D the crystal's 2d to place the lines
on (default: the text file's column, else NaCl's 564.02). Standard library
only.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calibration_expect as ce  # noqa: E402

BEARDEN = {  # pm: K alpha1, K alpha2, K beta1 (Rev. Mod. Phys. 39 (1967) 78)
    "Cu": (154.0562, 154.4390, 139.2218),
    "Mo": (70.9300, 71.3590, 63.2288),
    "Ag": (55.9407, 56.3795, 49.7082),
    "W": (20.9010, 21.3828, 18.4374),
    "Fe": (193.6042, 193.9980, 175.6610),
    "Co": (178.8965, 179.2850, 162.0790),
    "Cr": (228.9700, 229.3606, 208.4870),
    "Rh": (61.3286, 61.7635, 54.5605),
}


def lines_of(anode):
    a1, a2, b = BEARDEN[anode]
    return {"Ka": (2 * a1 + a2) / 3, "Ka1": a1, "Ka2": a2, "Kb": b}


def read_dat_lambda(path):
    rows = []
    with open(path, encoding="latin-1") as f:
        for line in f.read().splitlines():
            p = line.split()
            try:
                rows.append(tuple(float(v) for v in p))
            except ValueError:
                continue
    return [r for r in rows if len(r) == 3]


def column_two_d(rows):
    r = [lam / math.sin(math.radians(a)) for a, _, lam in rows
         if lam > 0 and math.sin(math.radians(a)) > 0.01]
    return sorted(r)[len(r) // 2]


def theta(n, lam, two_d):
    s = n * lam / two_d
    return math.degrees(math.asin(s)) if s < 1 else None


def place(peaks, lines, two_d, lo, hi):
    """(count, score, assignment) with the pattern kept as above."""
    best = None
    for j in range(-400, 401):
        d = j * 0.005
        asg = []
        for c, _, w in peaks:
            if c - 3 * w < lo or c + 3 * w > hi:
                asg.append(None)
                continue
            m = None
            for n in range(1, 12):
                for L in ("Ka", "Kb"):
                    t = theta(n, lines[L], two_d)
                    if t is not None and abs(d + t - c) < 0.15 and (m is None or abs(d + t - c) < m[0]):
                        m = (abs(d + t - c), n, L)
            asg.append(m)

        def seen(n, L):
            return any(a and a[1] == n and a[2] == L for a in asg)

        def in_scan(t, w):
            return t is not None and t + d - 3 * w >= lo and t + d + 3 * w <= hi
        first = seen(1, "Ka")
        for i, a in enumerate(asg):
            if a and a[1] > 1 and not first and in_scan(theta(1, lines["Ka"], two_d), peaks[i][2]):
                asg[i] = None
        for i, a in enumerate(asg):
            if a and a[2] == "Kb" and not seen(a[1], "Ka"):
                t = theta(a[1], lines["Ka"], two_d)
                if t is None or in_scan(t, peaks[i][2]):
                    asg[i] = None
        hits = [a for a in asg if a]
        if len(hits) == 1 and abs(d) >= 0.15:
            hits, asg = [], [None] * len(asg)
        key = (-len(hits), sum(a[0] ** 2 for a in hits) + 0.01 * d * d)
        if best is None or key < best[0]:
            best = (key, asg, d)
    return -best[0][0], best[0][1], best[1], best[2]


def offset_fit(found, two_d):
    """Weighted mean offset of (centre, sigma, n, lambda)."""
    w = [1 / s ** 2 for _, s, _, _ in found]
    r = [c - theta(n, lam, two_d) for c, _, n, lam in found]
    delta = sum(a * b for a, b in zip(w, r)) / sum(w)
    ndf = len(found) - 1
    chi2 = sum(a * (b - delta) ** 2 for a, b in zip(w, r))
    scale = math.sqrt(chi2 / ndf) if ndf > 0 and chi2 / ndf > 1 else 1.0
    return delta, math.sqrt(1 / sum(w)) * scale


def two_d_fit(found, two_d):
    """delta and 2d by Gauss-Newton; (delta, s, 2d, s)."""
    p = [0.0, two_d]
    for _ in range(100):
        A = [[0.0, 0.0], [0.0, 0.0]]
        g = [0.0, 0.0]
        chi2 = 0.0
        for c, s, n, lam in found:
            x = n * lam / p[1]
            model = p[0] + math.degrees(math.asin(x))
            j = [1.0, -n * lam / p[1] ** 2 / math.sqrt(1 - x * x) * 180 / math.pi]
            w = 1 / s ** 2
            r = c - model
            chi2 += w * r * r
            for a in range(2):
                g[a] += w * j[a] * r
                for b in range(2):
                    A[a][b] += w * j[a] * j[b]
        dp = ce.solve(A, g)
        p = [p[0] + dp[0], p[1] + dp[1]]
        if abs(dp[1]) < 1e-10 * p[1] and abs(dp[0]) < 1e-12:
            break
    cov = ce.inverse(A)
    ndf = len(found) - 2
    scale = math.sqrt(chi2 / ndf) if ndf > 0 and chi2 / ndf > 1 else 1.0
    return p[0], math.sqrt(cov[0][0]) * scale, p[1], math.sqrt(cov[1][1]) * scale


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    src = sys.argv[1]
    dt = float(sys.argv[2]) if len(sys.argv) > 2 and float(sys.argv[2]) > 0 else 0.0
    if ".xry" in src:
        path, _, series = src.partition(":")
        rows = ce.read_xry(path, int(series or 1))
        two_d = 564.02
    else:
        full = read_dat_lambda(src)
        rows = [(a, r) for a, r, _ in full]
        two_d = column_two_d(full)
        print(f"column_2d\t{two_d:.3f}")
    if len(sys.argv) > 3:
        two_d = float(sys.argv[3])
    lo, hi = rows[0][0], rows[-1][0]
    peaks = ce.find_peaks(rows, dt)
    ranking = []
    for anode in BEARDEN:
        count, score, asg, d = place(peaks, lines_of(anode), two_d, lo, hi)
        ranking.append((-count, score, anode, asg, d))
    ranking.sort()
    for neg, score, anode, _, d in ranking[:3]:
        print(f"anode_candidate\t{anode}\t{-neg} lines\tscore {score:.5f}\toffset {d:+.3f}")
    _, _, anode, asg, _ = ranking[0]
    lines = lines_of(anode)
    found = [(peaks[i][0], peaks[i][1], a[1], lines[a[2]]) for i, a in enumerate(asg) if a]
    names = [a[2] for a in asg if a]
    print(f"anode\t{anode}")
    orders = sorted({n for _, _, n, _ in found})
    print("orders\t" + ",".join(str(n) for n in orders))
    delta, sd = offset_fit(found, two_d)
    print(f"offset_tabulated_deg\t{delta:+.4f}\t{sd:.4f}")
    for (c, s, n, lam), name in zip(found, names):
        after = two_d * math.sin(math.radians(c - delta)) / n
        print(f"line\t{n}\t{name}\t{c:.4f}\t{after:.3f}\tpm after the offset (table {lam:.3f})")
    if len(orders) > 1:
        # 2d placed again with each fitted one until the orders stay.
        d0, s0, t, st = two_d_fit(found, two_d)
        for _ in range(5):
            _, _, asg2, _ = place(peaks, lines, t, lo, hi)
            found2 = [(peaks[i][0], peaks[i][1], a[1], lines[a[2]]) for i, a in enumerate(asg2) if a]
            if [f[2] for f in found2] == [f[2] for f in found]:
                break
            found = found2
            d0, s0, t, st = two_d_fit(found, t)
        print(f"two_d_fit\t{t:.3f}\t{st:.3f}\toffset {d0:+.4f} +- {s0:.4f}")


if __name__ == "__main__":
    main()
