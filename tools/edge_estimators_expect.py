#!/usr/bin/python3
"""Where the K edge of an absorber scan lies, by several estimators, worked
out with numpy/scipy alone (no part of the program).

  tools/edge_estimators_expect.py [--runs N]

1. The spectrometer's resolution, from the Cu K beta line of the emission
   scan of the same set-up (cu-lif-35kv-emission-8to25deg.dat, background
   150 1/s taken off): its width at half maximum, its mean, median and
   mode. The line is a flat-topped box some 0.45 deg wide, higher on its
   low-angle side, not a narrow peak.
2. Each Dortmund absorber scan (20 s per step) by
   - the steepest rise: the midpoint of the neighbours with the largest
     rise within 1 deg of the tabulated edge;
   - the half height: where the rate, interpolated linearly, crosses the
     mean of the plateau levels (the mean of the three lowest and of the
     three highest points within 0.6 deg of the steepest rise);
   - the blurred step a + b x + c Phi(x / w) (one trend for both sides),
     weighted by sigma^2 = rate / dt, over the points within F deg of the
     steepest rise, F = 0.5, 0.6, 0.7, 0.8;
   - a blurred step with a straight trend of its own on each side,
     (a1 + b1 x) (1 - Phi) + (a2 + b2 x) Phi, F = 0.6;
   - a sharp step seen through a box of width W blurred by a normal
     density of width s (W, s fitted), F = 0.6;
   each fit started from a grid of edge angles and widths, the lowest
   chi2 kept (no local minimum taken for the fit); beside them the
   tabulated edge, and the tabulated edge moved by the emission scan's
   offset (+0.09 deg).
3. A Monte Carlo: a sharp step seen through the K beta profile of 1.,
   sampled at 0.1 deg from a random phase, Poisson counts over 20 s,
   rates rounded to integers as stored, plateaus of each Dortmund scan's
   levels; the bias and the spread of the steepest-rise midpoint and of
   the step fit (F = 0.6, started from the steepest rise with w = 0.05 deg
   as the program starts it) against the true edge.
"""
import math
import sys

import numpy as np
from scipy.optimize import least_squares
from scipy.special import erf
from scipy.stats import norm

HC = 1239.84198  # keV pm
TWO_D = 402.8
DT = 20.0
DATA = "tests/data/real/labs/"
OFFSET = 0.09  # the emission scan's lines, degrees
# name, symbol, tabulated K edge (keV, xraylib's EdgeEnergy)
FILES = [("cu-lif-35kv-zn-absorber.dat", "Zn", 9.6586),
         ("cu-lif-35kv-ga-absorber.dat", "Ga", 10.3671),
         ("cu-lif-35kv-br-absorber.dat", "Br", 13.4737),
         ("cu-lif-35kv-rb-absorber.dat", "Rb", 15.1997),
         ("cu-lif-35kv-sr-absorber.dat", "Sr", 16.1046),
         ("cu-lif-35kv-zr-absorber-2.dat", "Zr", 17.9976)]


def load(name):
    rows = [l.split() for l in open(DATA + name).read().splitlines()[1:] if l.strip()]
    return np.array([[float(r[0]), float(r[1])] for r in rows]).T


def phi(u):
    return 0.5 * (1 + erf(u / math.sqrt(2)))


def common(p, t):
    a, b, c, t0, w = p
    x = t - t0
    return a + b * x + c * phi(x / (abs(w) + 1e-9))


def two_trends(p, t):
    a1, b1, a2, b2, t0, w = p
    x = t - t0
    P = phi(x / (abs(w) + 1e-9))
    return (a1 + b1 * x) * (1 - P) + (a2 + b2 * x) * P


def boxed(p, t):
    a, b, c, t0, W, s = p
    W, s = abs(W) + 1e-6, abs(s) + 1e-6
    x = t - t0

    def F(u):
        return u * norm.cdf(u / s) + s * norm.pdf(u / s)
    return a + b * x + c * (F(x + W / 2) - F(x - W / 2)) / W


def steepest(theta, rate, centre, reach=1.0):
    near = np.abs(theta - centre) <= reach + 1e-9
    idx = [i for i in range(len(theta) - 1) if near[i] and near[i + 1]]
    i = max(idx, key=lambda i: rate[i + 1] - rate[i])
    return 0.5 * (theta[i] + theta[i + 1])


def half_height(theta, rate, start):
    sel = np.abs(theta - start) <= 0.6 + 1e-9
    r = np.sort(rate[sel])
    level = 0.5 * (r[:3].mean() + r[-3:].mean())
    for i in range(len(theta) - 1):
        if abs(theta[i] - start) <= 0.6 and rate[i] < level <= rate[i + 1]:
            return theta[i] + (level - rate[i]) / (rate[i + 1] - rate[i]) * (theta[i + 1] - theta[i])
    return float("nan")


def fit(theta, rate, start, window, kind="common", grid=True):
    sel = np.abs(theta - start) <= window + 1e-9
    t, r = theta[sel], rate[sel]
    s = np.sqrt(np.maximum(r, 1) / DT)
    lo, hi = r[t < start].mean(), r[t > start].mean()
    best = None
    starts = np.arange(start - 0.3, start + 0.301, 0.05) if grid else [start]
    for t0 in starts:
        for w in (0.02, 0.06, 0.12, 0.25) if grid else (0.05,):
            if kind == "common":
                model, p0 = common, [lo, 0, hi - lo, t0, w]
            elif kind == "two":
                model, p0 = two_trends, [lo, 0, hi, 0, t0, w]
            else:
                model, p0 = boxed, [lo, 0, hi - lo, t0, 4 * w, w / 2]
            f = least_squares(lambda p: (model(p, t) - r) / s, p0, method="lm",
                              xtol=1e-12, ftol=1e-12, max_nfev=5000)
            chi2 = float(np.sum(f.fun ** 2))
            if best is None or chi2 < best[0]:
                best = (chi2, f)
    chi2, f = best
    ndf = len(t) - len(f.x)
    k = 3 if kind != "two" else 4
    cov = np.linalg.pinv(f.jac.T @ f.jac)
    sigma = math.sqrt(cov[k, k]) * max(1.0, math.sqrt(chi2 / ndf))
    return f.x[k], sigma, chi2 / ndf


def resolution():
    th, r = load("cu-lif-35kv-emission-8to25deg.dat")
    sel = (th >= 19.85) & (th <= 20.75)
    t, g = th[sel], np.maximum(r[sel] - 150, 0)
    fine = np.linspace(t[0] - 0.05, t[-1] + 0.05, 2001)
    gf = np.interp(fine, t, g)
    cum = np.cumsum(gf) / gf.sum()
    mean = (fine * gf).sum() / gf.sum()
    median = fine[np.searchsorted(cum, 0.5)]
    above = fine[gf >= 0.5 * gf.max()]
    return t, g, fine, gf, mean, median, t[np.argmax(g)], above[-1] - above[0]


def main():
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 300
    t, g, fine, gf, mean, median, mode, fwhm = resolution()
    print("Cu K beta through the spectrometer: FWHM %.3f deg, mean %.3f, median %.3f, mode %.3f"
          % (fwhm, mean, median, mode))
    print("\nelement\tsteepest\thalf_height\tstep_0.5\tstep_0.6\tsigma\tchi2_ndf\tstep_0.7\tstep_0.8"
          "\ttwo_trends\tsigma\tboxed\tsigma\ttable\ttable+offset")
    for name, sym, e in FILES:
        th, r = load(name)
        tab = math.degrees(math.asin(HC / e / TWO_D))
        start = steepest(th, r, tab)
        fits = {w: fit(th, r, start, w) for w in (0.5, 0.6, 0.7, 0.8)}
        two = fit(th, r, start, 0.6, "two")
        box = fit(th, r, start, 0.6, "box")
        print(f"{sym}\t{start:.3f}\t{half_height(th, r, start):.3f}\t{fits[0.5][0]:.4f}\t"
              f"{fits[0.6][0]:.4f}\t{fits[0.6][1]:.4f}\t{fits[0.6][2]:.2f}\t{fits[0.7][0]:.4f}\t"
              f"{fits[0.8][0]:.4f}\t{two[0]:.4f}\t{two[1]:.4f}\t{box[0]:.4f}\t{box[1]:.4f}\t"
              f"{tab:.3f}\t{tab + OFFSET:.3f}")

    # The Monte Carlo: the resolution as offsets from its mean (the zero
    # the lines' offset stands for).
    rng = np.random.default_rng(24)
    kernel_x, kernel = fine - mean, gf / gf.sum()
    print("\nMonte Carlo (%d scans each): bias and spread against the true edge, degrees" % runs)
    print("levels\tsteepest_bias\tsteepest_sd\tfit_bias\tfit_sd\tfit_robust_sd")
    for name, sym, e in FILES:
        _, r = load(name)
        low, high = np.sort(r)[:3].mean(), np.sort(r)[-3:].mean()
        mids, fits = [], []
        for _ in range(runs):
            edge = 11.0 + rng.uniform(0, 0.1)
            theta = np.round(np.arange(10.3, 11.8, 0.1), 3)
            rate = np.array([(np.where(x - kernel_x < edge, low, high) * kernel).sum()
                             for x in theta])
            rate = np.round(rng.poisson(rate * DT) / DT)
            start = steepest(theta, rate, 11.05)
            mids.append(start - edge)
            try:
                fits.append(fit(theta, rate, start, 0.6, grid=False)[0] - edge)
            except (ValueError, np.linalg.LinAlgError):
                pass
        mids, fits = np.array(mids), np.array(fits)
        robust = 1.4826 * np.median(np.abs(fits - np.median(fits)))
        print(f"{sym} {low:.0f}-{high:.0f}\t{mids.mean():+.3f}\t{mids.std():.3f}\t"
              f"{fits.mean():+.3f}\t{fits.std():.3f}\t{robust:.3f}")


if __name__ == "__main__":
    main()
