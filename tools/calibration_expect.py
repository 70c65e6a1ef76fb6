#!/usr/bin/env python3
"""The goniometer's angle offset and zero error of a measured spectrum,
worked out from the formulas alone (not by kelvano), to check Calibrar. The
lines are found as the line analysis finds them (Lineas, --lines):

  1. the continuum under the lines: the running minimum of the rates over
     +-0.4 degrees (at least 4 points each side), widened again by a running
     maximum over the same width; a peak is a point whose excess over it is
     the largest within +-0.05 degrees (at least 2 points) and at least 5
     counting sigmas sqrt(max(R, 1/dt) / dt), dt the counting time or, when
     it is not known, 0.455 over the median of d^2 / (1.5 R) with d a point
     less the mean of its two neighbours;
  2. its window: down both sides while the excess falls and stays above 5 %
     of the peak's, then 3 points further (at least 6 points); a Gaussian on
     a straight background fitted there (Levenberg-Marquardt, weighted by the
     Poisson sigma sqrt(R / dt) when dt is known), the centre's sigma from
     the covariance (unweighted: times the residual variance); a fit whose
     width is under 0.3 point steps, whose centre leaves the window or whose
     amplitude is not above 0 is no peak;
  3. each peak the order n (1..11) and line (K alpha: K alpha1 and alpha2
     weighted 2 : 1; K beta1; Bearden, Rev. Mod. Phys. 39 (1967) 78) whose
     Bragg angle asin(n lambda / 2d) shifted by one common offset lies within
     0.15 degrees of it; the offset the one of -2..2 degrees in 0.005 steps
     that places the most peaks, then the smallest sum of squared misses plus
     0.01 offset^2; two peaks on the K alpha of one order are K alpha1 (the
     lower angle) and K alpha2, of more on one line the nearest is kept;
  4. one offset delta for all lines: the weighted mean of angle - theta with
     the tabulated wavelengths, its sigma 1 / sqrt(sum w) scaled by
     sqrt(chi^2 / ndf) when that exceeds 1;
  5. the zero error at K alpha in first order, 2d sin(theta + delta) -
     lambda, in pm.

    python3 tools/calibration_expect.py FILE.dat|FILE.xry[:SERIES] 2D ANODE [DT] [2D_FILE]

2D is the crystal's 2d used for the fit (pm), ANODE Mo or Cu, DT the
counting time per point (s) when known, 2D_FILE the 2d of the file's own
wavelength column when it differs (the zero error is then also given on
that scale). Standard library only.
"""

import math
import sys

BEARDEN = {  # pm
    "Mo": {"Ka1": 70.9300, "Ka2": 71.3590, "Kb": 63.2288},
    "Cu": {"Ka1": 154.0562, "Ka2": 154.4390, "Kb": 139.2218},
}


def lines_of(anode):
    b = BEARDEN[anode]
    return {"Ka": (2 * b["Ka1"] + b["Ka2"]) / 3, **b}


def read_dat(path):
    rows = []
    with open(path, encoding="latin-1") as f:
        for line in f.read().splitlines()[2:]:
            p = line.split()
            if len(p) == 3:
                rows.append((float(p[0]), float(p[1])))
    return rows


def read_xry(path, series):
    """(angle, rate) of one series (1-based). The angle of row i is the
    first axis line's start plus i times its step (its 4th number), which
    holds for files whose grid starts at the axis start."""
    with open(path, encoding="latin-1", newline="") as f:
        lines = f.read().split("\r\n")
    axis = lines[4].split()
    count = int(lines[17].split()[1])
    start, step = float(axis[0]), float(axis[3])
    if step == 0:  # the older format leaves it out: the grid spans the axis
        step = (float(axis[1]) - start) / (count - 1)
    rows = []
    for i in range(count):
        fields = lines[18 + i].split("\t")
        v = fields[series - 1].strip()
        if v and v.upper() != "NAN":
            rows.append((round(start + i * step, 6), float(v)))
    return rows


def solve(a, b):
    """a x = b by Gaussian elimination with partial pivoting (a small)."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        if abs(m[p][c]) < 1e-300:
            raise ZeroDivisionError
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse(a):
    n = len(a)
    cols = [solve(a, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def model(p, x):
    a, mu, s, b0, b1 = p
    return a * math.exp(-0.5 * ((x - mu) / s) ** 2) + b0 + b1 * (x - mu)


def jacobian(p, x):
    a, mu, s, b0, b1 = p
    g = math.exp(-0.5 * ((x - mu) / s) ** 2)
    return [g, a * g * (x - mu) / s**2 - b1, a * g * (x - mu) ** 2 / s**3, 1.0, x - mu]


def fit_gaussian(xs, ys, dt, start):
    """Amplitude, centre, its sigma and width of a Gaussian on a straight
    background, or None when the iterations do not settle."""
    w = [dt / max(y, 1e-9) if dt else 1.0 for y in ys]  # 1 / sigma^2
    p = start

    def chi2(q):
        return sum(wi * (y - model(q, x)) ** 2 for x, y, wi in zip(xs, ys, w))

    lam = 1e-3
    c = chi2(p)
    settled = False
    for _ in range(300):
        J = [jacobian(p, x) for x in xs]
        r = [y - model(p, x) for x, y in zip(xs, ys)]
        A = [[sum(w[k] * J[k][i] * J[k][j] for k in range(len(xs))) for j in range(5)]
             for i in range(5)]
        g = [sum(w[k] * J[k][i] * r[k] for k in range(len(xs))) for i in range(5)]
        for _ in range(40):
            M = [[A[i][j] * (1 + lam if i == j else 1) for j in range(5)] for i in range(5)]
            try:
                dp = solve(M, g)
            except ZeroDivisionError:
                lam *= 10
                continue
            q = [pi + di for pi, di in zip(p, dp)]
            cq = chi2(q) if q[2] > 0 else math.inf
            if cq <= c:
                settled = c - cq <= 1e-14 * max(c, 1e-300)
                p, c, lam = q, cq, max(lam / 10, 1e-12)
                break
            lam *= 10
        else:
            settled = True  # no step lowers chi2: the minimum to working precision
        if settled:
            break
    if not settled:
        return None
    J = [jacobian(p, x) for x in xs]
    A = [[sum(w[k] * J[k][i] * J[k][j] for k in range(len(xs))) for j in range(5)]
         for i in range(5)]
    cov = inverse(A)
    ndf = len(xs) - 5
    scale = 1.0 if dt else (c / ndf if ndf > 0 else math.nan)
    var = cov[1][1] * scale
    if not var > 0:
        return None
    return p[0], p[1], math.sqrt(var), p[2]


def opening(y, half):
    n = len(y)
    lo = [min(y[max(0, i - half):i + half + 1]) for i in range(n)]
    return [max(lo[max(0, i - half):i + half + 1]) for i in range(n)]


def median(v):
    return sorted(v)[len(v) // 2]


def find_peaks(rows, dt):
    x = [a for a, _ in rows]
    y = [r for _, r in rows]
    n = len(y)
    step = median([abs(x[i] - x[i - 1]) for i in range(1, n)])
    half = max(4, round(0.4 / step))
    near = max(2, round(0.05 / step))
    base = opening(y, half)
    e = [y[i] - base[i] for i in range(n)]
    if dt:
        tdt = dt
    else:
        q = [(y[i] - (y[i - 1] + y[i + 1]) / 2) ** 2 / (1.5 * max(y[i], 1e-9))
             for i in range(1, n - 1)]
        tdt = 0.455 / median(q)
    peaks = []
    for i in range(n):
        if not e[i] > 0 or e[i] < max(e[max(0, i - near):i + near + 1]):
            continue
        if e[i] < 5 * math.sqrt(max(y[i], 1 / tdt) / tdt):
            continue
        lo = hi = i
        while lo > 0 and e[lo - 1] > 0.05 * e[i] and e[lo - 1] <= e[lo]:
            lo -= 1
        while hi < n - 1 and e[hi + 1] > 0.05 * e[i] and e[hi + 1] <= e[hi]:
            hi += 1
        lo, hi = max(0, lo - 3), min(n - 1, hi + 3)
        if hi - lo + 1 < 6:
            continue
        xs, ys = x[lo:hi + 1], y[lo:hi + 1]
        # start: the peak's excess over the continuum at its own angle
        fit = fit_gaussian(xs, ys, dt, [e[i], x[i], max(step, (hi - lo) * step / 6), base[i], 0])
        if fit is None:
            continue
        amplitude, centre, sigma, width = fit
        if width >= 0.3 * step and xs[0] <= centre <= xs[-1] and amplitude > 0:
            peaks.append((centre, sigma, width))
    return sorted(peaks)


def assign(peaks, two_d, lines):
    """(peak, order, line) in order of angle."""
    cands = [(n, L, math.degrees(math.asin(n * lines[L] / two_d)))
             for n in range(1, 12) for L in ("Ka", "Kb") if n * lines[L] / two_d < 1]
    best = None
    for j in range(-400, 401):
        d = j * 0.005
        asg = []
        for c, *_ in peaks:
            m = min(((abs(d + t - c), n, L) for n, L, t in cands), default=None)
            asg.append(m if m and m[0] < 0.15 else None)
        hits = [a for a in asg if a]
        key = (-len(hits), sum(a[0] ** 2 for a in hits) + 0.01 * d * d)
        if best is None or key < best[0]:
            best = (key, asg)
    groups = {}
    for i, a in enumerate(best[1]):
        if a:
            groups.setdefault((a[1], a[2]), []).append(i)
    rows = []
    for (n, L), idx in groups.items():
        idx.sort(key=lambda i: best[1][i][0])
        if L == "Ka" and len(idx) >= 2:
            p, q = sorted(idx[:2], key=lambda i: peaks[i][0])
            rows += [(p, n, "Ka1"), (q, n, "Ka2")]
        else:
            rows.append((idx[0], n, L))
    return sorted(rows, key=lambda r: peaks[r[0]][0])


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        sys.exit(2)
    src, two_d, anode = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    dt = float(sys.argv[4]) if len(sys.argv) > 4 and float(sys.argv[4]) > 0 else 0.0
    two_d_file = float(sys.argv[5]) if len(sys.argv) > 5 else two_d
    if ".xry" in src:
        path, _, series = src.partition(":")
        rows = read_xry(path, int(series or 1))
    else:
        rows = read_dat(src)
    lines = lines_of(anode)

    peaks = find_peaks(rows, dt)
    found = []
    for i, n, L in assign(peaks, two_d, lines):
        centre, sigma, width = peaks[i]
        lam = lines[L]
        found.append((n, L, lam, math.degrees(math.asin(n * lam / two_d)), centre, sigma, width))
    if not found:
        sys.exit("no peak is a line of the anode")

    print("n\tline\tlambda_tab(pm)\ttheta_tab(deg)\tangle(deg)\tsigma(deg)\twidth(deg)")
    for n, name, lam, theta, centre, sigma, width in found:
        print(f"{n}\t{name}\t{lam:.3f}\t{theta:.4f}\t{centre:.4f}\t{sigma:.4f}\t{width:.3f}")
    w = [1 / s**2 for *_, s, _ in found]
    r = [c - t for _, _, _, t, c, _, _ in found]
    delta = sum(wi * ri for wi, ri in zip(w, r)) / sum(w)
    chi2 = sum(wi * (ri - delta) ** 2 for wi, ri in zip(w, r))
    ndf = len(found) - 1
    scale = math.sqrt(chi2 / ndf) if ndf > 0 and chi2 / ndf > 1 else 1.0
    sigma = math.sqrt(1 / sum(w)) * scale
    lam = lines["Ka"]
    theta = math.asin(lam / two_d)
    a = theta + math.radians(delta)
    zero = two_d * math.sin(a) - lam
    zsig = two_d * math.cos(a) * math.radians(sigma)
    per = f"{chi2 / ndf:.2f}" if ndf > 0 else "-"
    print(f"offset\t{delta:+.4f}\t+-\t{sigma:.4f}\tdeg\tchi2/ndf {per}")
    for n, name, lam_i, theta_i, centre, sigma_i, _ in found:
        # as measured, 2d sin(angle) / n, and with the offset taken out
        measured = two_d * math.sin(math.radians(centre)) / n
        lam_fit = two_d * math.sin(math.radians(centre - delta)) / n
        print(f"lambda\t{n}\t{name}\t{measured:.3f}\t{lam_fit:.3f}\tpm (tabulated {lam_i:.3f})")
    print(f"zero_error\t{zero:+.3f}\t+-\t{zsig:.3f}\tpm (2d {two_d} pm)")
    if two_d_file != two_d:
        zf = two_d_file * math.sin(a) - lam
        print(f"zero_error_file_scale\t{zf:+.3f}\tpm (wavelength column of 2d {two_d_file} pm)")


if __name__ == "__main__":
    main()
