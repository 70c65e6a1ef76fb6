#!/usr/bin/python3
"""Expected values for the Duane-Hunt and line-spectrum tests, worked out
on their own from the formulas (Duane-Hunt in plain Python, the lines with
numpy and scipy), without the program.

  tools/experiments_expect.py duane-hunt FILE.xry... [--anode SYMBOL] [--2d PM]
  tools/experiments_expect.py lines FILE [SERIES] [--fit-2d]

Duane-Hunt, per series of every file (rates in order of increasing
wavelength lambda = 2d sin(angle), 2d the file's or, where it stores 0,
--2d (NaCl's by default), below 97 % of the anode's K beta1, Mo's by
default; a series with an angle or a wavelength beyond single precision is
left out); with several files each row starts with its file:
  first maximum  the first point >= half the highest rate that no
                 neighbour exceeds;
  background     the mean of the points before the first one above
                 min + 2 % (maximum - min), min taken up to the maximum
                 (at least 2 points);
  flank          the points from the first >= bg + 15 % (M - bg) while
                 <= bg + 65 % (M - bg), before the maximum; at least 3;
  line           rate = s lambda + c by weighted least squares (sigma =
                 sqrt(R / dt)), covariance scaled by chi2/ndf when > 1;
  lambda_min     (bg - c) / s, its variance from (c, s) and sigma_bg^2 =
                 bg / (dt n_bg).
Then lambda_min = k / U + l0 weighted by the sigmas, errors scaled by
sqrt(chi2/ndf) when > 1, h = e k / c.

Lines: the continuum is an opening (running minimum then maximum) over
+-0.4 degrees; a peak is a local maximum (+-0.05 degrees) of the excess of
at least 5 sqrt(R / dt) (dt from the scatter of the points about their
neighbours when the file does not give it); a Gaussian on a straight line
is fitted (scipy curve_fit) over the window down both sides while the
excess falls and stays above 5 %, 3 points more. Orders and lines (Mo K
alpha weighted by rates, K beta1; two peaks on one K alpha are K alpha1 and
K alpha2) by the offset of -2..2 degrees in 0.005 steps that places the
most peaks within 0.15 degrees; then angle = delta + asin(n lambda / 2d)
by scipy least_squares, weighted by the centres' sigmas and scaled by
sqrt(chi2/ndf) when > 1 (delta held at 0 unless a line is seen in two
orders), or with 2d and delta free and the tabulated wavelengths.

The Mo lines (pm) are xraylib's: hc / LineEnergy(42, KL3, KL2, KM3) with
hc = 1239.84198 keV pm, K alpha weighted by RadRate, from its Python module
when installed, else as that C library prints them.
"""
import math
import sys

try:
    import numpy as np
    from scipy.optimize import curve_fit, least_squares
except ImportError:  # the Duane-Hunt figures need neither
    np = None

E = 1.602176634e-19
C = 299792458.0
NACL_2D = 564.02
FLT_MAX = 3.4028234663852886e38  # the largest angle or wavelength a point can hold
def mo_lines():
    """The Mo lines from xraylib's Python module, or None."""
    try:
        import xraylib
        hc = 1239.84198
        ka1 = hc / xraylib.LineEnergy(42, xraylib.KL3_LINE)
        ka2 = hc / xraylib.LineEnergy(42, xraylib.KL2_LINE)
        kb = hc / xraylib.LineEnergy(42, xraylib.KM3_LINE)
        r1 = xraylib.RadRate(42, xraylib.KL3_LINE)
        r2 = xraylib.RadRate(42, xraylib.KL2_LINE)
        return {"Ka1": ka1, "Ka2": ka2, "Kb": kb, "Ka": (r1 * ka1 + r2 * ka2) / (r1 + r2)}
    except ImportError:
        return None


MO_C = {"Ka1": 70.93202, "Ka2": 71.36028, "Kb": 63.23402, "Ka": 71.07933}
# K beta1 (pm) of the anodes, as that C library prints them.
KB1_C = {"Mo": 63.23402, "Cu": 139.22518}


def k_beta1(anode):
    """The anode's K beta1 (pm): xraylib's Python module when installed,
    else the table above."""
    try:
        import xraylib
        return 1239.84198 / xraylib.LineEnergy(xraylib.SymbolToAtomicNumber(anode),
                                               xraylib.KM3_LINE)
    except ImportError:
        return KB1_C[anode]


def read_xry(path, crystal_2d=NACL_2D):
    lines = open(path, "rb").read().decode("latin-1").replace("\r\n", "\n").split("\n")
    beta = [float(w) for w in lines[4].split()]
    s, n = (int(w) for w in lines[17].split())
    rows = [lines[18 + i].split("\t")[:s] for i in range(n)]
    params = [lines[18 + n + k].split() for k in range(s)]
    two_d = float(lines[18 + n + s].split()[0]) or crystal_2d
    series = []
    for k in range(s):
        p = params[k]
        step = beta[3] if beta[3] != 0 else (float(p[4]) if len(p) > 4 else 0)
        pts = [(beta[0] + i * step, float(r[k])) for i, r in enumerate(rows)
               if k < len(r) and r[k].strip() not in ("NAN", "")]
        series.append((p, [a for a, _ in pts], [v for _, v in pts]))
    return two_d, series


def read_dat(path):
    a, r = [], []
    for line in open(path, encoding="latin-1"):
        try:
            v = [float(w) for w in line.split()]
        except ValueError:
            continue
        if len(v) == 3:
            a.append(v[0])
            r.append(v[1])
    return a, r


# --- Duane-Hunt -------------------------------------------------------------------
# Plain Python (math only), so that these figures need neither numpy nor scipy.

def mean(v):
    return sum(v) / len(v)


def weighted_line(x, y, w):
    """y = s x + c by least squares with weights w: (s, c), their 2 x 2
    covariance [[ss, sc], [sc, cc]] and chi2."""
    S = sum(w)
    Sx = sum(wi * xi for wi, xi in zip(w, x))
    Sy = sum(wi * yi for wi, yi in zip(w, y))
    Sxx = sum(wi * xi * xi for wi, xi in zip(w, x))
    Sxy = sum(wi * xi * yi for wi, xi, yi in zip(w, x, y))
    D = S * Sxx - Sx * Sx
    s = (S * Sxy - Sx * Sy) / D
    c = (Sxx * Sy - Sx * Sxy) / D
    cov = [[S / D, -Sx / D], [-Sx / D, Sxx / D]]
    chi2 = sum(wi * (yi - s * xi - c) ** 2 for wi, xi, yi in zip(w, x, y))
    return s, c, cov, chi2


def short_wavelength_limit_parts(lam, R, dt):
    """(background, first maximum, points before the rise, the flank rule's
    lambda_min or None) for the onset model (tools/onset_expect.py)."""
    r, why = short_wavelength_limit(lam, R, dt, parts=True)
    return r, why


def short_wavelength_limit(lam, R, dt, band_lo=0.15, band_hi=0.65, parts=False):
    n = len(R)
    if n < 5:
        return None, "fewer than 5 points"
    top = max(R)
    m = next(i for i in range(n) if R[i] >= 0.5 * top and (i == 0 or R[i] >= R[i - 1])
             and (i == n - 1 or R[i] >= R[i + 1]))
    M = R[m]
    low = min(R[:m + 1])
    rise = next((i for i in range(m) if R[i] > low + 0.02 * (M - low)), m)
    if rise < 2 or not M > low:
        return None, "no background before the rise"
    bg = mean(R[:rise])
    if dt:
        var_bg = bg / (dt * rise)
    else:
        var_bg = sum((r - bg) ** 2 for r in R[:rise]) / (rise - 1) / rise
    lo, hi = bg + band_lo * (M - bg), bg + band_hi * (M - bg)
    first = next((i for i in range(rise, m) if R[i] >= lo), m)
    last = first
    while last < m and R[last] <= hi:
        last += 1
    if last - first < 3:
        if parts:
            return (bg, M, rise, None), None
        return None, "fewer than 3 points on the flank"
    x, y = lam[first:last], R[first:last]
    w = [dt / yi for yi in y] if dt else [1.0] * len(y)
    s, c, cov, chi2 = weighted_line(x, y, w)
    ndf = len(x) - 2
    if not dt or (ndf > 0 and chi2 / ndf > 1):
        cov = [[v * chi2 / ndf for v in row] for row in cov]
    l0 = (bg - c) / s
    var = (cov[1][1] + l0 * l0 * cov[0][0] + 2 * l0 * cov[0][1] + var_bg) / (s * s)
    if parts:
        return (bg, M, rise, l0 if s > 0 else None), None
    return (l0, math.sqrt(var), last - first, bg), None


def duane_hunt(paths, anode="Mo", crystal_2d=NACL_2D):
    """The limits of every series with points and a voltage of all the
    files, then one fit over all of them; with several files each row
    starts with its file."""
    cut = 0.97 * k_beta1(anode)
    several = len(paths) > 1
    print(("file\t" if several else "") +
          "series\tU_kV\tlambda_min_pm\tsigma_pm\th_single_1e-34Js\tflank_points\tnote")
    U, L, S = [], [], []
    for path in paths:
        two_d, series = read_xry(path, crystal_2d)
        head = path + "\t" if several else ""
        for k, (p, angle, R) in enumerate(series):
            if len(R) == 0 or not p or float(p[0]) <= 0:
                continue
            u, dt = float(p[0]), float(p[3])
            lam = [two_d * math.sin(math.radians(a)) for a in angle]
            if any(abs(v) > FLT_MAX for v in angle + lam):
                print(f"{head}{k + 1}\t{p[0]}\t\t\t\t\tleft out: an angle or a wavelength out of range")
                continue
            keep = [i for i in range(len(lam)) if lam[i] < cut]
            r, why = short_wavelength_limit([lam[i] for i in keep], [R[i] for i in keep], dt)
            if r is None:
                print(f"{head}{k + 1}\t{p[0]}\t\t\t\t\tleft out: {why}")
                continue
            print(f"{head}{k + 1}\t{p[0]}\t{r[0]:.3f}\t{r[1]:.3f}\t"
                  f"{E * u * r[0] * 1e-9 / C * 1e34:.4f}\t{r[2]}")
            U.append(u)
            L.append(r[0])
            S.append(r[1])
    if len(U) < 2:
        return
    x, w = [1 / u for u in U], [1 / s ** 2 for s in S]
    k, l0, cov, chi2 = weighted_line(x, L, w)
    scale = max(1.0, chi2 / (len(x) - 2)) if len(x) > 2 else 1.0
    sk, sl = math.sqrt(cov[0][0] * scale), math.sqrt(cov[1][1] * scale)
    print(f"h_1e-34Js\t{E * k * 1e-9 / C * 1e34:.4f}\t{E * sk * 1e-9 / C * 1e34:.4f}")
    print(f"k_pm_kV\t{k:.2f}\t{sk:.2f}")
    print(f"lambda_min_intercept_pm\t{l0:.3f}\t{sl:.3f}")
    print(f"series_used\t{len(U)}")


# --- lines ------------------------------------------------------------------------

def opening(y, half):
    n = len(y)
    lo = np.array([y[max(0, i - half):i + half + 1].min() for i in range(n)])
    return np.array([lo[max(0, i - half):i + half + 1].max() for i in range(n)])


def scatter_dt(y):
    d = y[1:-1] - (y[:-2] + y[2:]) / 2
    return 0.455 / np.median(d * d / (1.5 * np.maximum(y[1:-1], 1e-9)))


def find_peaks(x, y, dt):
    step = np.median(np.abs(np.diff(x)))
    half = max(4, int(round(0.4 / step)))
    near = max(2, int(round(0.05 / step)))
    e = y - opening(y, half)
    tdt = dt if dt else scatter_dt(y)
    sig = np.sqrt(np.maximum(y, 1 / tdt) / tdt)
    peaks = []
    for i in range(len(y)):
        if e[i] <= 0 or e[i] < e[max(0, i - near):i + near + 1].max() or e[i] < 5 * sig[i]:
            continue
        lo = hi = i
        while lo > 0 and e[lo - 1] > 0.05 * e[i] and e[lo - 1] <= e[lo]:
            lo -= 1
        while hi < len(y) - 1 and e[hi + 1] > 0.05 * e[i] and e[hi + 1] <= e[hi]:
            hi += 1
        lo, hi = max(0, lo - 3), min(len(y) - 1, hi + 3)
        xs, ys = x[lo:hi + 1], y[lo:hi + 1]
        if len(xs) < 6:
            continue
        xm = (xs[0] + xs[-1]) / 2

        def g(X, A, c, w, c0, c1):
            return A * np.exp(-(X - c) ** 2 / (2 * w * w)) + c0 + c1 * (X - xm)
        p0 = [e[i], x[i], max(step, (hi - lo) * step / 6), y[i] - e[i], 0]
        try:
            p, cov = curve_fit(g, xs, ys, p0=p0,
                               sigma=np.sqrt(np.maximum(ys, 1e-9) / dt) if dt else None,
                               absolute_sigma=bool(dt), maxfev=5000)
        except RuntimeError:
            continue
        if abs(p[2]) >= 0.3 * step and xs[0] <= p[1] <= xs[-1] and p[0] > 0:
            peaks.append((p[1], math.sqrt(cov[1, 1]), abs(p[2]), p[0]))
    return sorted(peaks)


def assign(peaks, two_d, lines):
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


def lines_fit(path, series, fit_2d):
    lines = mo_lines() or MO_C
    if path.lower().endswith(".xry"):
        two_d, ser = read_xry(path)
        p, x, y = ser[series - 1] if series else next(s for s in ser if len(s[2]))
        dt = float(p[3])
    else:
        x, y = read_dat(path)
        dt, two_d = 0, NACL_2D
    x, y = np.array(x), np.array(y)
    peaks = find_peaks(x, y, dt)
    if fit_2d:
        big = max(peaks, key=lambda p: p[3])
        two_d = lines["Ka"] / math.sin(math.radians(big[0]))
    rows = assign(peaks, two_d, lines)
    if fit_2d:
        # 2d from the strongest peak is a guess: assign again with each
        # fitted 2d until the assignment stays.
        for _ in range(6):
            th = np.array([peaks[i][0] for i, _, _ in rows])
            s = np.array([peaks[i][1] for i, _, _ in rows])

            def model(q):
                return np.array([q[0] + np.degrees(np.arcsin(n * lines[L] / q[1]))
                                 for _, n, L in rows])
            q0, names = [0.0, two_d], ["offset_deg", "two_d_pm"]
            fitted = least_squares(lambda q: (model(q) - th) / s, q0, xtol=1e-14, ftol=1e-14,
                                   gtol=1e-14).x[1]
            again = assign(peaks, fitted, lines)
            if again == rows:
                break
            rows, two_d = again, fitted
    th = np.array([peaks[i][0] for i, _, _ in rows])
    s = np.array([peaks[i][1] for i, _, _ in rows])
    if not fit_2d:
        labels = sorted({L for _, _, L in rows})
        free = any(len({n for _, n, L in rows if L == lab}) > 1 for lab in labels)
        off = 1 if free else 0

        def model(q):
            d = q[0] if free else 0.0
            return np.array([d + np.degrees(np.arcsin(n * q[off + labels.index(L)] / two_d))
                             for _, n, L in rows])
        q0 = ([0.0] if free else []) + [lines[L] for L in labels]
        names = (["offset_deg"] if free else []) + [f"line_{L}_pm" for L in labels]
    res = least_squares(lambda q: (model(q) - th) / s, q0, xtol=1e-14, ftol=1e-14, gtol=1e-14)
    cov = np.linalg.inv(res.jac.T @ res.jac)
    chi2 = float((res.fun ** 2).sum())
    ndf = len(th) - len(q0)
    scale = max(1.0, chi2 / ndf) if ndf > 0 else 1.0
    print("n\tline\tangle_deg\tsigma_deg")
    for i, n, L in rows:
        print(f"{n}\t{L}\t{peaks[i][0]:.4f}\t{peaks[i][1]:.4f}")
    for name, v, var in zip(names, res.x, np.diag(cov) * scale):
        print(f"{name}\t{v:.4f}\t{math.sqrt(var):.4f}")
    if not fit_2d and not free:
        print("offset_deg\t0\theld")
    if len(rows) >= 2 and not fit_2d:
        for L1, L2 in (("Ka1", "Ka2"),):
            if L1 in labels and L2 in labels:
                print(f"{L2}-{L1}_pm\t{res.x[off + labels.index(L2)] - res.x[off + labels.index(L1)]:.4f}")


def main(argv):
    if len(argv) >= 2 and argv[0] == "duane-hunt":
        rest, files, anode, crystal_2d = argv[1:], [], "Mo", NACL_2D
        while rest:
            a = rest.pop(0)
            if a == "--anode" and rest:
                anode = rest.pop(0)
            elif a == "--2d" and rest:
                crystal_2d = float(rest.pop(0))
            else:
                files.append(a)
        duane_hunt(files, anode, crystal_2d)
    elif len(argv) >= 2 and argv[0] == "lines":
        if np is None:
            sys.exit("lines needs numpy and scipy")
        rest = argv[2:]
        fit_2d = "--fit-2d" in rest
        num = [int(a) for a in rest if a.isdigit()]
        lines_fit(argv[1], num[0] if num else 0, fit_2d)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
