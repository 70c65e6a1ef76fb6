#!/usr/bin/env python3
"""The goniometer's angle offset and zero error of a measured spectrum,
worked out from the formulas alone (not by kelvano), to check Calibrar:

  1. the anode's K alpha (K alpha1 and K alpha2 weighted 2 : 1) and K beta1
     lines (Bearden, Rev. Mod. Phys. 39 (1967) 78) in every order n with
     n lambda < 2d whose Bragg angle lies in the scan;
  2. the whole set found at once: the trial offset (-2 .. 2 degrees in steps
     of 0.01) at which the summed rate at the shifted angles is largest;
  3. each peak's centre by a Gaussian on a straight background fitted to the
     points within 0.45 times the distance to the nearest other line (at
     most 1 degree) of it (Levenberg-Marquardt; weighted by the Poisson
     sigma sqrt(R / dt) when the counting time dt is known), its sigma from
     the covariance, scaled by sqrt(chi^2 / ndf) when above 1; a fit whose
     amplitude is below 5 sigma or whose width is outside 0.02 .. 0.6
     degrees finds no peak there (Si(222) is forbidden);
  4. one offset delta for all lines: the weighted mean of angle - theta,
     theta = asin(n lambda / 2d), its formal sigma 1 / sqrt(sum w) and
     chi^2 / ndf;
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

LINES = {  # pm
    "Mo": {"Ka": (2 * 70.9300 + 71.3590) / 3, "Kb": 63.2288},
    "Cu": {"Ka": (2 * 154.0562 + 154.4390) / 3, "Kb": 139.2218},
}
# The points fitted around a line: within 0.45 of the distance to the
# nearest other line, at most 1 degree.
MAX_HALF_WINDOW = 1.0  # degrees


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


def fit_gaussian(pts, dt):
    """Centre and its sigma of a Gaussian on a straight background."""
    xs = [x for x, _ in pts]
    ys = [y for _, y in pts]
    w = [1.0 / max(y / dt, 1.0 / dt) if dt else 1.0 for y in ys]  # 1 / sigma^2
    top = max(range(len(ys)), key=lambda i: ys[i])
    base = min(ys)
    p = [ys[top] - base, xs[top], 0.1, base, 0.0]

    def chi2(q):
        return sum(wi * (y - model(q, x)) ** 2 for x, y, wi in zip(xs, ys, w))

    lam = 1e-3
    c = chi2(p)
    for _ in range(200):
        J = [jacobian(p, x) for x in xs]
        r = [y - model(p, x) for x, y in zip(xs, ys)]
        A = [[sum(w[k] * J[k][i] * J[k][j] for k in range(len(xs))) for j in range(5)]
             for i in range(5)]
        g = [sum(w[k] * J[k][i] * r[k] for k in range(len(xs))) for i in range(5)]
        for _ in range(30):
            M = [[A[i][j] * (1 + lam if i == j else 1) for j in range(5)] for i in range(5)]
            try:
                dp = solve(M, g)
            except ZeroDivisionError:
                lam *= 10
                continue
            q = [pi + di for pi, di in zip(p, dp)]
            cq = chi2(q) if q[2] > 0 else math.inf
            if cq < c:
                done = c - cq < 1e-10 * max(c, 1e-300)
                p, c, lam = q, cq, lam / 10
                break
            lam *= 10
        else:
            break
        if done:
            break
    J = [jacobian(p, x) for x in xs]
    A = [[sum(w[k] * J[k][i] * J[k][j] for k in range(len(xs))) for j in range(5)]
         for i in range(5)]
    cov = inverse(A)
    ndf = len(xs) - 5
    scale = c / ndf if ndf > 0 else 1.0
    if dt:
        scale = max(scale, 1.0)
    if cov[0][0] <= 0 or cov[1][1] <= 0 or not (p[0] > 5 * math.sqrt(cov[0][0] * scale) and 0.02 < p[2] < 0.6
            and xs[0] < p[1] < xs[-1]):
        return None  # no peak there (a forbidden order, a line too weak)
    return p[1], math.sqrt(cov[1][1] * scale), p[2]


def rate_at(rows, x):
    for (x0, y0), (x1, y1) in zip(rows, rows[1:]):
        if x0 <= x <= x1 and x1 > x0:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return 0.0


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
    lo, hi = rows[0][0], rows[-1][0]

    wanted = []
    for n in range(1, 10):
        for name, lam in LINES[anode].items():
            s = n * lam / two_d
            if s < 1:
                theta = math.degrees(math.asin(s))
                wanted.append((n, name, lam, theta))
    best = max((sum(rate_at(rows, t + d / 100) for *_, t in wanted), d / 100)
               for d in range(-200, 201))
    shift = best[1]

    found = []
    for n, name, lam, theta in wanted:
        c = theta + shift
        others = [abs(t - theta) for *_, t in wanted if t != theta]
        half = min([MAX_HALF_WINDOW] + [0.45 * o for o in others])
        if not (lo + half <= c <= hi - half):
            continue
        pts = [(x, y) for x, y in rows if abs(x - c) <= half]
        peak = fit_gaussian(pts, dt)
        if peak is None:
            print(f"# no peak for {name} in order {n} near {c:.2f} deg")
            continue
        centre, sigma, width = peak
        found.append((n, name, lam, theta, centre, sigma, width))

    print("n\tline\tlambda_tab(pm)\ttheta_tab(deg)\tangle(deg)\tsigma(deg)\twidth(deg)")
    for n, name, lam, theta, centre, sigma, width in found:
        print(f"{n}\t{name}\t{lam:.3f}\t{theta:.4f}\t{centre:.4f}\t{sigma:.4f}\t{width:.3f}")
    w = [1 / s**2 for *_, s, _ in found]
    r = [c - t for _, _, _, t, c, _, _ in found]
    delta = sum(wi * ri for wi, ri in zip(w, r)) / sum(w)
    chi2 = sum(wi * (ri - delta) ** 2 for wi, ri in zip(w, r))
    ndf = len(found) - 1
    sigma = math.sqrt(1 / sum(w))  # formal; chi2/ndf printed beside it
    lam = LINES[anode]["Ka"]
    theta = math.asin(lam / two_d)
    a = theta + math.radians(delta)
    zero = two_d * math.sin(a) - lam
    zsig = two_d * math.cos(a) * math.radians(sigma)
    per = f"{chi2 / ndf:.2f}" if ndf > 0 else "-"
    print(f"offset\t{delta:+.4f}\t+-\t{sigma:.4f}\tdeg\tchi2/ndf {per}")
    for n, name, lam_i, theta_i, centre, sigma_i, _ in found:
        # the wavelength of each line with the offset taken out
        lam_fit = two_d * math.sin(math.radians(centre - delta)) / n
        print(f"lambda\t{n}\t{name}\t{lam_fit:.3f}\tpm (tabulated {lam_i:.3f})")
    print(f"zero_error\t{zero:+.3f}\t+-\t{zsig:.3f}\tpm (2d {two_d} pm)")
    if two_d_file != two_d:
        zf = two_d_file * math.sin(a) - lam
        print(f"zero_error_file_scale\t{zf:+.3f}\tpm (wavelength column of 2d {two_d_file} pm)")


if __name__ == "__main__":
    main()
