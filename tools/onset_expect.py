#!/usr/bin/python3
"""Expected values for the onset model of the Duane-Hunt tests, worked out
on their own with numpy and scipy, without the program.

  tools/onset_expect.py FILE.xry... [--shape kramers|linear] [--window F]
  tools/onset_expect.py --synthetic     (a series with a known lambda_min)

Per series (the points, the background bg and the first maximum M as
tools/experiments_expect.py finds them for the flank rule): the window runs
from the first point while R <= bg + F (M - bg), F = 0.6 by default. There

  mu(lambda) = B + A * integral S(t) g(lambda - t) dt,
  S(t) = (t - l) (linear) or (t - l) (l / t)^2 (kramers) above l, 0 below,

g a normal density of width s; B, A, l, s by scipy curve_fit, sigma =
sqrt(max(R, 1/dt) / dt), absolute, the covariance scaled by chi2/ndf when
> 1; a series whose l leaves the window's wavelengths gives none. The integral is scipy.integrate.quad's (the linear shape also in
closed form). Then lambda_min = k / U + l0 over the limits as for the flank
rule, and the method spread: the sample standard deviation of h over the
flank rule with the bands 5-50, 15-65, 30-90 % and the onset model with the
windows 0.4, 0.6, 0.8 in both shapes. Each file's zero: file_zero.
"""
import math
import sys

import numpy as np
from scipy.integrate import quad
from scipy.optimize import curve_fit
from scipy.stats import norm

sys.path.insert(0, __file__.rsplit("/", 1)[0])
import experiments_expect as ee  # noqa: E402

H_TAB = 6.62607015


def shape(t, l, kind):
    if t <= l:
        return 0.0
    return (t - l) if kind == "linear" else (t - l) * (l / t) ** 2


def blurred(x, l, s, kind):
    s = abs(s)
    if kind == "linear":
        z = (x - l) / s
        return (x - l) * norm.cdf(z) + s * norm.pdf(z)
    lo = max(l, x - 10 * s)
    hi = x + 10 * s
    if hi <= lo:
        return 0.0
    return quad(lambda t: shape(t, l, kind) * norm.pdf(x, t, s), lo, hi,
                epsabs=1e-12, epsrel=1e-10)[0]


def fit_onset(lam, R, dt, kind="kramers", window=0.6):
    flank, why = ee.short_wavelength_limit_parts(lam, R, dt)
    if flank is None:
        return None
    bg, M, rise, l_flank = flank
    level = bg + window * (M - bg)
    end = 0
    while end < len(R) and R[end] <= level:
        end += 1
    if end < 6:
        return None
    x = np.array(lam[:end])
    y = np.array(R[:end])
    sig = np.sqrt(np.maximum(y, 1 / dt) / dt)
    l0 = l_flank if l_flank is not None else lam[max(rise - 1, 0)]
    a0 = (y[-1] - bg) / (x[-1] - l0) if x[-1] > l0 else (M - bg) / abs(x[1] - x[0])

    def f(X, B, A, l, s):
        return np.array([B + A * blurred(t, l, s, kind) for t in X])

    p, cov = curve_fit(f, x, y, p0=[bg, a0, l0, 0.5 * abs(x[1] - x[0])], sigma=sig,
                       absolute_sigma=True, maxfev=20000)
    chi2 = float(np.sum(((y - f(x, *p)) / sig) ** 2))
    ndf = end - 4
    if ndf > 0 and chi2 / ndf > 1:
        cov = cov * chi2 / ndf
    if not p[1] > 0 or not x[0] < p[2] < x[-1]:
        return None
    return p[2], math.sqrt(cov[2][2]), abs(p[3])


def planck(U, L, S):
    if len(U) < 2:
        return None
    x, w = [1 / u for u in U], [1 / s ** 2 for s in S]
    k, l0, cov, chi2 = ee.weighted_line(x, L, w)
    ndf = len(x) - 2
    scale = max(1.0, chi2 / ndf) if ndf > 0 else 1.0
    h = ee.E * k * 1e-9 / ee.C * 1e34
    return h, ee.E * math.sqrt(cov[0][0] * scale) * 1e-9 / ee.C * 1e34, chi2 / ndf if ndf else 0


def series_of(paths, anode="Mo"):
    cut = 0.97 * ee.k_beta1(anode)
    out = []
    for path in paths:
        two_d, series = ee.read_xry(path)
        for k, (p, angle, R) in enumerate(series):
            if len(R) == 0 or not p or float(p[0]) <= 0:
                continue
            lam = [two_d * math.sin(math.radians(a)) for a in angle]
            keep = [i for i in range(len(lam)) if lam[i] < cut]
            out.append((f"{path}:{k + 1}", float(p[0]), float(p[3]),
                        [lam[i] for i in keep], [R[i] for i in keep]))
    return out


def onset_h(rows, kind, window, show=False):
    U, L, S = [], [], []
    for name, u, dt, lam, R in rows:
        r = fit_onset(lam, R, dt, kind, window)
        if show:
            print(f"{name}\t{u:g}\t" + (f"{r[0]:.3f}\t{r[1]:.3f}\t{r[2]:.3f}" if r else "\t\t"))
        if r:
            U.append(u)
            L.append(r[0])
            S.append(r[1])
    return planck(U, L, S)


def flank_h(rows, lo, hi):
    U, L, S = [], [], []
    for _, u, dt, lam, R in rows:
        r, _ = ee.short_wavelength_limit(lam, R, dt, lo, hi)
        if r:
            U.append(u)
            L.append(r[0])
            S.append(r[1])
    return planck(U, L, S)


def file_zero(path, anode="Mo"):
    """The goniometer's zero of one file from its K alpha and K beta in first
    order (tools/experiments_expect.py's peaks and assignment), the
    tabulated wavelengths held: delta = the weighted mean of angle -
    asin(n lambda / 2d), its sigma scaled by sqrt(chi2/ndf) when > 1; the
    series with the smallest sigma."""
    lines = ee.mo_lines() or ee.MO_C
    two_d, series = ee.read_xry(path)
    best = None
    for p, angle, R in series:
        if len(R) == 0:
            continue
        x, y = np.array(angle), np.array(R)
        peaks = ee.find_peaks(x, y, float(p[3]) if len(p) > 3 else 0)
        rows = ee.assign(peaks, two_d, lines)
        first = {L for _, n, L in rows if n == 1}
        if "Kb" not in first or not first & {"Ka", "Ka1", "Ka2"}:
            continue
        d = np.array([peaks[i][0] - math.degrees(math.asin(n * lines[L] / two_d))
                      for i, n, L in rows])
        w = np.array([1 / peaks[i][1] ** 2 for i, _, _ in rows])
        delta = float(np.sum(w * d) / np.sum(w))
        chi2 = float(np.sum(w * (d - delta) ** 2))
        ndf = len(d) - 1
        sigma = math.sqrt(1 / np.sum(w) * max(1.0, chi2 / ndf if ndf else 1.0))
        if best is None or sigma < best[1]:
            best = (delta, sigma)
    return best


def synthetic():
    """lambda_min 40 pm, B 5, A 20 /pm, s 0.8 pm, Kramers, 0.5 pm steps, no noise."""
    lam = [30 + 0.5 * i for i in range(60)]
    R = [5 + 20 * blurred(t, 40.0, 0.8, "kramers") for t in lam]
    print("synthetic\t" + "\t".join(f"{v:.6f}" for v in lam[:0]))
    r = fit_onset(lam, R, 1e6)
    print(f"lambda_min_pm\t{r[0]:.4f}\nblur_pm\t{r[2]:.4f}")
    for t in (38.0, 40.0, 41.5, 44.0):
        print(f"model\t{t}\t{5 + 20 * blurred(t, 40.0, 0.8, 'kramers'):.9f}")


def main(argv):
    if argv and argv[0] == "--synthetic":
        synthetic()
        return
    kind, window, paths = "kramers", 0.6, []
    while argv:
        a = argv.pop(0)
        if a == "--shape":
            kind = argv.pop(0)
        elif a == "--window":
            window = float(argv.pop(0))
        else:
            paths.append(a)
    if not paths:
        sys.exit(__doc__)
    rows = series_of(paths)
    print("series\tU_kV\tlambda_min_onset_pm\tsigma_pm\tblur_pm")
    h = onset_h(rows, kind, window, show=True)
    hs = [v[0] for v in (flank_h(rows, lo, hi) for lo, hi in
                         ((0.05, 0.50), (0.15, 0.65), (0.30, 0.90))) if v]
    hs += [v[0] for v in (onset_h(rows, kd, w) for kd in ("linear", "kramers")
                          for w in (0.4, 0.6, 0.8)) if v]
    if h:
        print(f"h_onset_1e-34Js\t{h[0]:.4f}\t{h[1]:.4f}\nchi2_per_ndf\t{h[2]:.2f}")
    print(f"variants\t" + "\t".join(f"{v:.4f}" for v in hs))
    zeros = {}
    for path in paths:
        zeros[path] = file_zero(path)
        z = zeros[path]
        print(f"zero\t{path}\t" + (f"{z[0]:.4f}\t{z[1]:.4f}" if z else "none"))
    if any(zeros.values()):
        U, L, S = [], [], []
        for name, u, dt, lam, R in rows:
            r = fit_onset(lam, R, dt, kind, window)
            if not r:
                continue
            path = name.rsplit(":", 1)[0]
            two_d = ee.read_xry(path)[0]
            z = zeros[path]
            lm = two_d * math.sin(math.asin(r[0] / two_d) - math.radians(z[0])) if z else r[0]
            U.append(u)
            L.append(lm)
            S.append(r[1])
        c = planck(U, L, S)
        if c:
            print(f"h_onset_line_corrected_1e-34Js\t{c[0]:.4f}\t{c[1]:.4f}")
    if len(hs) >= 2:
        print(f"h_method_sigma_1e-34Js\t{np.std(hs, ddof=1):.4f}")


if __name__ == "__main__":
    main(sys.argv[1:])
