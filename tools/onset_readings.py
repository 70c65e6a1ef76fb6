#!/usr/bin/python3
"""Other readings of the Duane-Hunt onset model, each changed alone from
the program's (tools/onset_expect.py: Kramers shape, window from the first
point to 60 % of the first maximum above the background, blur free in
every series, Poisson weights on the data), and the h each gives on the
9-series file, the 2025-06-24 single-voltage set and the 8-series file.
numpy and scipy; not used by the tests.

  tools/onset_readings.py [DATA_DIR]     (default: tests/data/real)

The readings:
  shape n      S(t) = (t - l) (l / t)^n above l: n = 0 the straight line,
               1 the photon number of Kramers' law, 2 (the program) its
               intensity, 3 one power more;
  angle blur   the Gaussian in angle, its width free per series, the
               points' wavelengths 2d sin(angle) (the program's blur is
               one in wavelength);
  no blur      the kinked S alone;
  from bg      the window starts two points before the rise (the points
               at the background level just below it) instead of at the
               first point;
  model w.     Poisson weights on the model (iterated), not on the data;
  bg held      B held at the mean of the points before the rise;
  end incl.    the window ends with the first point above the level;
  window F     the window to F of the first maximum;
  common blur  one blur for every series of the set, fitted with all of
               them at once (each series its own B, A, l);
  common, h    the same with l = k / U + l0 inside the fit, h = e k / c.
Counts and rates give the same fit (a rate R over dt has the variance of
R dt counts), so they are not two readings.

Last, the method sigma with either blur, and the chi2 of the onset fits
with a blur per series and with one (do the series want their own?).

Per reading: h +- sigma (1e-34 J s), the chi2/ndf of the limits' straight
line and the series used; h over the limits as the program fits it
(lambda_min = k / U + l0 weighted, sigma scaled by sqrt(chi2/ndf) above 1).
"""
import itertools
import math
import sys

import numpy as np
from scipy.optimize import least_squares

sys.path.insert(0, __file__.rsplit("/", 1)[0])
import experiments_expect as ee  # noqa: E402

H_TAB = 6.62607015
Z = np.linspace(-8, 8, 641)
PHI = np.exp(-0.5 * Z * Z) / math.sqrt(2 * math.pi)
DZ = Z[1] - Z[0]


def shape(t, l, n):
    return np.where(t > l, (t - l) * (l / np.maximum(t, 1e-9)) ** n, 0.0)


def blurred(x, l, s, n, two_d=None):
    """The shape convolved with a normal density of width s: in wavelength,
    or with two_d in angle (s in degrees)."""
    s = abs(s) + 1e-12
    if two_d is None:
        t = x[:, None] - s * Z[None, :]
    else:
        theta = np.degrees(np.arcsin(x / two_d))[:, None] - s * Z[None, :]
        t = two_d * np.sin(np.radians(theta))
    return (shape(t, l, n) * PHI[None, :]).sum(axis=1) * DZ


def series_of(paths):
    cut = 0.97 * ee.k_beta1("Mo")
    out = []
    for path in paths:
        two_d, series = ee.read_xry(path)
        for p, angle, R in series:
            if len(R) == 0 or not p or float(p[0]) <= 0:
                continue
            lam = [two_d * math.sin(math.radians(a)) for a in angle]
            keep = [i for i in range(len(lam)) if lam[i] < cut]
            out.append((float(p[0]), float(p[3]), np.array([lam[i] for i in keep]),
                        np.array([R[i] for i in keep]), two_d))
    return out


def window(lam, R, dt, frac=0.6, start="first", inclusive=False):
    parts, _ = ee.short_wavelength_limit_parts(list(lam), list(R), dt)
    if parts is None:
        return None
    bg, M, rise, l_flank = parts
    level = bg + frac * (M - bg)
    end = 0
    while end < len(R) and R[end] <= level:
        end += 1
    if inclusive and end < len(R):
        end += 1
    first = max(rise - 2, 0) if start == "bg" else 0
    if end - first < 6:
        return None
    x, y = lam[first:end], R[first:end]
    l0 = l_flank if l_flank is not None else lam[max(rise - 1, 0)]
    a0 = (y[-1] - bg) / (x[-1] - l0) if x[-1] > l0 else (M - bg) / abs(x[1] - x[0])
    return x, y, bg, l0, a0


def fit_one(u, dt, lam, R, two_d, n=2, frac=0.6, blur="free", start="first", weights="data",
            bg_held=False, inclusive=False, chi2_out=None):
    w = window(lam, R, dt, frac, start, inclusive)
    if w is None:
        return None
    x, y, bg, l0, a0 = w
    angle = blur == "angle"

    def model(p):
        B, A, l, s = p
        if bg_held:
            B = bg
        if blur == "none":
            return B + A * shape(x, l, n)
        return B + A * blurred(x, l, s, n, two_d if angle else None)

    p = [bg, a0, l0, 0.05 if angle else 0.5 * abs(x[1] - x[0])]
    sig = np.sqrt(np.maximum(y, 1 / dt) / dt)
    for _ in range(4 if weights == "model" else 1):
        r = least_squares(lambda q: (model(q) - y) / sig, p, method="lm", max_nfev=20000)
        p = r.x
        if weights == "model":
            sig = np.sqrt(np.maximum(model(p), 1 / dt) / dt)
    free = [k for k in range(4) if not (k == 0 and bg_held) and not (k == 3 and blur == "none")]
    J = r.jac[:, free]
    cov = np.linalg.inv(J.T @ J)
    ndf = len(x) - len(free)
    chi2 = float(np.sum(r.fun ** 2))
    if ndf > 0 and chi2 / ndf > 1:
        cov *= chi2 / ndf
    if not p[1] > 0 or not x[0] < p[2] < x[-1]:
        return None
    if chi2_out is not None:
        chi2_out.append((chi2, ndf))
    k = free.index(2)
    return p[2], math.sqrt(cov[k][k])


def planck(U, L, S):
    if len(U) < 2:
        return None
    k, l0, cov, chi2 = ee.weighted_line([1 / u for u in U], L, [1 / s ** 2 for s in S])
    ndf = len(U) - 2
    scale = max(1.0, chi2 / ndf) if ndf > 0 else 1.0
    f = ee.E * 1e-9 / ee.C * 1e34
    return k * f, math.sqrt(cov[0][0] * scale) * f, chi2 / ndf if ndf else 0.0, len(U)


def per_series(rows, **kw):
    U, L, S = [], [], []
    for u, dt, lam, R, two_d in rows:
        r = fit_one(u, dt, lam, R, two_d, **kw)
        if r:
            U.append(u)
            L.append(r[0])
            S.append(r[1])
    return planck(U, L, S)


def common_blur(rows, n=2, frac=0.6, direct=False, chi2_out=None):
    """All series at once, one blur (wavelength); direct: l = k / U + l0."""
    W = []
    for u, dt, lam, R, two_d in rows:
        w = window(lam, R, dt, frac)
        if w and fit_one(u, dt, lam, R, two_d, n=n, frac=frac):
            W.append((u, dt) + w)
    m = len(W)
    if m < 2:
        return None

    def limits(p):
        return [p[2 * m] / w[0] + p[2 * m + 1] for w in W] if direct else p[2 * m:3 * m]

    def residuals(p):
        L, s = limits(p), p[-1]
        return np.concatenate([
            (p[i] + p[m + i] * blurred(x, L[i], s, n) - y) / np.sqrt(np.maximum(y, 1 / dt) / dt)
            for i, (u, dt, x, y, bg, l0, a0) in enumerate(W)])

    p0 = [w[4] for w in W] + [w[6] for w in W]
    p0 += [1230.0, -1.0] if direct else [w[5] for w in W]
    r = least_squares(residuals, p0 + [1.0], method="lm", max_nfev=200000)
    cov = np.linalg.inv(r.jac.T @ r.jac)
    ndf = len(r.fun) - len(r.x)
    cov *= max(1.0, float(np.sum(r.fun ** 2)) / ndf)
    if chi2_out is not None:
        chi2_out.append((float(np.sum(r.fun ** 2)), ndf))
    if direct:
        f = ee.E * 1e-9 / ee.C * 1e34
        return r.x[2 * m] * f, math.sqrt(cov[2 * m][2 * m]) * f, float("nan"), m
    return planck([w[0] for w in W], list(r.x[2 * m:3 * m]),
                  [math.sqrt(cov[2 * m + i][2 * m + i]) for i in range(m)])


def text(h):
    if h is None:
        return "-"
    line = "" if math.isnan(h[2]) else f" line chi2/ndf {h[2]:.2f},"
    return f"{h[0]:.3f} +- {h[1]:.3f} ({100 * (h[0] / H_TAB - 1):+.1f} %,{line} {h[3]} series)"


def main(argv):
    data = argv[0] if argv else __file__.rsplit("/", 2)[0] + "/tests/data/real"
    sets = {
        "9-series": series_of([data + "/xry/mo-nacl-22to35kv-9series-duanehunt.xry"]),
        "2025-06-24": series_of([data + "/xry/mo-nacl-26kv-2to6deg.xry"] + [
            data + f"/labs/mo-nacl-{k}kv-0624-1series.xry" for k in (27, 28, 29, 31, 32, 33, 34, 35)]),
        "8-series": series_of([data + "/xry/mo-nacl-22to35kv-8series-duanehunt.xry"]),
    }
    readings = [("the program's", dict())]
    readings += [(f"shape n={n}", dict(n=n)) for n in (0, 1, 3)]
    readings += [("angle blur", dict(blur="angle")), ("no blur", dict(blur="none")),
                 ("from bg", dict(start="bg")), ("model w.", dict(weights="model")),
                 ("bg held", dict(bg_held=True)), ("end incl.", dict(inclusive=True))]
    readings += [(f"window {f}", dict(frac=f)) for f in (0.4, 0.8)]
    readings += [(f"window {f}, n=0", dict(frac=f, n=0)) for f in (0.4, 0.6, 0.8)]
    print("reading\t" + "\t".join(sets))
    for name, kw in readings:
        print(name + "\t" + "\t".join(text(per_series(rows, **kw)) for rows in sets.values()),
              flush=True)
    for n, frac, direct in itertools.product((2, 0), (0.6, 0.4, 0.8), (False, True)):
        if direct and frac != 0.6:
            continue
        name = f"common blur{', h' if direct else ''}, n={n}, window {frac}"
        print(name + "\t" + "\t".join(text(common_blur(rows, n, frac, direct))
                                      for rows in sets.values()), flush=True)
    flank = {name: [] for name in sets}
    for lo, hi in ((0.05, 0.50), (0.15, 0.65), (0.30, 0.90)):
        out = []
        for set_name, rows in sets.items():
            U, L, S = [], [], []
            for u, dt, lam, R, _ in rows:
                r, _ = ee.short_wavelength_limit(list(lam), list(R), dt, lo, hi)
                if r:
                    U.append(u)
                    L.append(r[0])
                    S.append(r[1])
            h = planck(U, L, S)
            out.append(text(h))
            if h:
                flank[set_name].append(h[0])
        print(f"flank {int(100 * lo)}-{int(100 * hi)} %\t" + "\t".join(out))
    # The method sigma: the sample standard deviation of h over the three
    # bands and both shapes in the three windows, blur per series (the
    # program's) or common.
    for name, fit in (("per series", lambda rows, n, f: per_series(rows, n=n, frac=f)),
                      ("common", lambda rows, n, f: common_blur(rows, n, f))):
        out = []
        for set_name, rows in sets.items():
            hs = flank[set_name] + [h[0] for h in (fit(rows, n, f) for n in (0, 2)
                                                   for f in (0.4, 0.6, 0.8)) if h]
            out.append(f"{np.std(hs, ddof=1):.3f} over {len(hs)}" if len(hs) > 1 else "-")
        print(f"method sigma, blur {name}\t" + "\t".join(out))
    # Do the series want blurs of their own? The chi2 of the onset fits,
    # blur per series against one blur (Kramers, 60 %).
    out = []
    for rows in sets.values():
        own, one = [], []
        for u, dt, lam, R, two_d in rows:
            fit_one(u, dt, lam, R, two_d, chi2_out=own)
        common_blur(rows, chi2_out=one)
        if len(own) < 2 or not one:
            out.append("-")
            continue
        c, d = sum(v for v, _ in own), sum(k for _, k in own)
        out.append(f"{c:.1f}/{d} per series, {one[0][0]:.1f}/{one[0][1]} common: "
                   f"delta {one[0][0] - c:.1f} for {one[0][1] - d} parameters")
    print("chi2 of the onsets\t" + "\t".join(out))


if __name__ == "__main__":
    main(sys.argv[1:])
