#!/usr/bin/python3
"""The figures the Moseley tests expect, worked out from the formulas
with numpy/scipy, independently of the program.

Each absorber scan: rate(theta) = a + b x + c Phi(x / w), x = theta -
theta0, Phi the normal distribution function (a blurred step on a straight
trend), weighted by counting statistics (sigma^2 = rate / dt)
over the points within 0.6 deg of the steepest rise found within 1 deg of the
tabulated edge. The edge's sigma is scaled by sqrt(chi2/ndf) above 1.
lambda = 2d sin(theta0 - offset), E = hc / lambda, sigma_K = Z - sqrt(E/R),
R = 13.6057 eV. Moseley: sqrt(E) = sqrt(R_inf) (Z - s), weighted straight
line, sigmas scaled by sqrt(chi2/ndf) above 1.

The foil pair (--foil): the Y3Lab Zr foil and no-filter scans on Mo/NaCl
(2d 564.02 pm). The offset: a Gaussian on a straight background fitted to
each Mo line of the no-filter scan (K beta1 63.23 pm, K alpha 71.073 pm,
the 2:1 mean of K alpha1 and K alpha2, in orders 1 and 2) within 0.35 deg
of its tabulated angle less 0.2 deg, less the tabulated angle, weighted
mean. The edge: the same blurred step, unweighted, on T = R_Zr / R_none at
the angles both hold, within 1 deg of the Zr K edge (17.9976 keV) moved by
the offset; lambda = 2d sin(theta0 - offset).

A scan with a point of no counts (--zero): tests/data/real/
cu-lif-35kv-zr-absorber.dat, whose rate is 0 at 9.40 deg: that point left
out, the same step, unweighted (the heading gives no counting time).

usage: tools/moseley_expect.py [OFFSET_DEG]
       tools/moseley_expect.py --foil
       tools/moseley_expect.py --zero
"""
import sys, math
import numpy as np
from scipy.optimize import least_squares
from scipy.special import erf

HC = 1239.84198  # keV pm
TWO_D = 402.8
DATA = "tests/data/real/labs/"
# Tabulated K edges, keV (xraylib's EdgeEnergy, K shell).
FILES = [("cu-lif-35kv-zn-absorber.dat", "Zn", 30, 9.6586),
         ("cu-lif-35kv-ga-absorber.dat", "Ga", 31, 10.3671),
         ("cu-lif-35kv-br-absorber.dat", "Br", 35, 13.4737),
         ("cu-lif-35kv-rb-absorber.dat", "Rb", 37, 15.1997),
         ("cu-lif-35kv-sr-absorber.dat", "Sr", 38, 16.1046),
         ("cu-lif-35kv-zr-absorber-2.dat", "Zr", 40, 17.9976)]
DT = 20.0


def load(name):
    rows = [l.split() for l in open(DATA + name).read().splitlines()[1:] if l.strip()]
    return np.array([[float(r[0]), float(r[1])] for r in rows]).T


def model(p, t):
    a, b, c, t0, w = p
    x = t - t0
    return a + b * x + 0.5 * (1 + erf(x / (math.sqrt(2) * abs(w)))) * c


def edge(theta, rate, tab_theta):
    near = np.abs(theta - tab_theta) <= 1.0
    idx = [i for i in range(len(theta) - 1) if near[i] and near[i + 1]]
    i = max(idx, key=lambda i: rate[i + 1] - rate[i])
    start = 0.5 * (theta[i] + theta[i + 1])
    sel = np.abs(theta - start) <= 0.6
    t, r = theta[sel], rate[sel]
    s = np.sqrt(np.maximum(r, 1) / DT)
    lo, hi = r[t < start].mean(), r[t > start].mean()
    p0 = [lo, 0, hi - lo, start, 0.05]
    f = least_squares(lambda p: (model(p, t) - r) / s, p0, method="lm", xtol=1e-14, ftol=1e-14)
    J = f.jac
    cov = np.linalg.inv(J.T @ J)
    ndf = len(t) - 5
    chi2 = float(np.sum(f.fun ** 2))
    scale = max(1.0, math.sqrt(chi2 / ndf))
    return start, f.x[3], math.sqrt(cov[3, 3]) * scale, chi2 / ndf


def moseley(Z, E, sE=None):
    Z = np.asarray(Z, float)
    y = np.sqrt(np.asarray(E) * 1000)
    w = np.ones_like(y) if sE is None else 1 / (np.asarray(sE) * 1000 / (2 * y)) ** 2
    A = np.vstack([Z, np.ones_like(Z)]).T
    N = A.T @ (A * w[:, None])
    cov = np.linalg.inv(N)
    p = cov @ (A.T @ (w * y))
    chi2 = float(np.sum(w * (y - A @ p) ** 2))
    ndf = len(y) - 2
    if sE is None:
        cov = cov * chi2 / ndf
        scale = 1
    else:
        scale = max(1.0, math.sqrt(chi2 / ndf))
    a, b = p
    R = a * a
    s = -b / a
    g_R = np.array([2 * a, 0])
    g_s = np.array([b / a ** 2, -1 / a])
    return R, math.sqrt(g_R @ cov @ g_R) * scale, s, math.sqrt(g_s @ cov @ g_s) * scale, chi2 / ndf


def main():
    offset = float(sys.argv[1]) if len(sys.argv) > 1 else 0.0
    Zs, Es, sEs, Et = [], [], [], []
    print("element\tZ\tstart_deg\tedge_deg\tsigma_deg\tchi2_ndf\tlambda_pm\tE_keV\tsigma_keV\tE_table\tsigma_K")
    for name, sym, Z, et in FILES:
        th, r = load(name)
        tab = math.degrees(math.asin(HC / et / TWO_D))
        start, t0, st0, c = edge(th, r, tab)
        t = math.radians(t0 - offset)
        lam = TWO_D * math.sin(t)
        slam = TWO_D * math.cos(t) * math.radians(st0)
        E = HC / lam
        sE = E * slam / lam
        sk = Z - math.sqrt(E * 1000 / 13.6057)
        print(f"{sym}\t{Z}\t{start:.3f}\t{t0:.4f}\t{st0:.4f}\t{c:.2f}\t{lam:.3f}\t{E:.4f}\t{sE:.4f}\t{et:.4f}\t{sk:.3f}")
        Zs.append(Z); Es.append(E); sEs.append(sE); Et.append(et)
    print("measured R_inf %.3f +- %.3f  s %.3f +- %.3f  chi2/ndf %.2f" % moseley(Zs, Es, sEs))
    print("measured unweighted R_inf %.3f +- %.3f  s %.3f +- %.3f  %.2f" % moseley(Zs, Es))
    print("tabulated R_inf %.4f  s %.4f" % moseley(Zs, Et)[0::2][:2])



def doublet(Z, l2, l3, R=13.6057, alpha=7.2973525693e-3):
    """sigma_L of the L2-L3 doublet (keV): Sommerfeld's formula solved for it."""
    x = (l2 - l3) * 1000 / R
    return Z - math.sqrt((4 / alpha * math.sqrt(x) - 5 * x) * (1 + 19 / 32 * alpha ** 2 * x))


def foil_pair():
    from scipy.optimize import curve_fit
    two_d = 564.02
    zr = load("mo-nacl-2to20deg-zr-filter-y3.dat")
    none = load("mo-nacl-2to20deg-nofilter-y3.dat")

    def gauss(t, A, m, s, b0, b1):
        return A * np.exp(-0.5 * ((t - m) / s) ** 2) + b0 + b1 * (t - m)
    offsets, weights = [], []
    for lam, n in ((63.23, 1), (71.073, 1), (63.23, 2), (71.073, 2)):
        tab = math.degrees(math.asin(n * lam / two_d))
        sel = np.abs(none[0] - (tab - 0.2)) <= 0.35
        t, r = none[0][sel], none[1][sel]
        p, c = curve_fit(gauss, t, r, p0=[r.max() - r.min(), t[np.argmax(r)], 0.06, r.min(), 0])
        offsets.append(p[1] - tab)
        weights.append(1 / c[1, 1])
    offsets, weights = np.array(offsets), np.array(weights)
    offset = float((offsets * weights).sum() / weights.sum())
    print("line offsets " + " ".join("%+.3f" % o for o in offsets) +
          "  weighted mean %+.4f, plain mean %+.4f" % (offset, offsets.mean()))
    both = sorted(set(np.round(zr[0], 3)) & set(np.round(none[0], 3)))
    theta = np.array(both)
    T = np.array([zr[1][np.argmin(abs(zr[0] - a))] / none[1][np.argmin(abs(none[0] - a))]
                  for a in theta])
    expected = math.degrees(math.asin(HC / 17.9976 / two_d)) + offset
    idx = [i for i in range(len(theta) - 1)
           if abs(theta[i] - expected) <= 1 and abs(theta[i + 1] - expected) <= 1]
    i = max(idx, key=lambda i: T[i + 1] - T[i])
    start = 0.5 * (theta[i] + theta[i + 1])
    sel = np.abs(theta - start) <= 0.6 + 1e-9
    t, y = theta[sel], T[sel]
    lo, hi = y[t < start].mean(), y[t > start].mean()
    f = least_squares(lambda p: model(p, t) - y, [lo, 0, hi - lo, start, 0.05], method="lm")
    t0 = f.x[3]
    print("Zr edge on T: steepest rise %.3f, step %.4f deg (width %.3f); lambda %.2f pm, "
          "without the offset %.2f pm"
          % (start, t0, abs(f.x[4]), two_d * math.sin(math.radians(t0 - offset)),
             two_d * math.sin(math.radians(t0))))


def zero_point():
    rows = [l.split() for l in open("tests/data/real/cu-lif-35kv-zr-absorber.dat").read()
            .splitlines()[2:] if l.strip()]
    theta = np.array([float(r[0]) for r in rows])
    rate = np.array([float(r[1]) for r in rows])
    keep = rate > 0
    theta, rate = theta[keep], rate[keep]
    tab = math.degrees(math.asin(HC / 17.9976 / TWO_D))
    idx = [i for i in range(len(theta) - 1)
           if abs(theta[i] - tab) <= 1 and abs(theta[i + 1] - tab) <= 1]
    i = max(idx, key=lambda i: rate[i + 1] - rate[i])
    start = 0.5 * (theta[i] + theta[i + 1])
    sel = np.abs(theta - start) <= 0.6 + 1e-9
    t, r = theta[sel], rate[sel]
    lo, hi = r[t < start].mean(), r[t > start].mean()
    f = least_squares(lambda p: model(p, t) - r, [lo, 0, hi - lo, start, 0.05], method="lm",
                      xtol=1e-14, ftol=1e-14)
    chi2 = float(np.sum(f.fun ** 2))
    cov = np.linalg.inv(f.jac.T @ f.jac) * chi2 / (len(t) - 5)
    print("Zr, the point of rate 0 left out: steepest rise %.3f, edge %.4f +- %.4f deg"
          % (start, f.x[3], math.sqrt(cov[3, 3])))


if __name__ == "__main__":
    if "--zero" in sys.argv:
        zero_point()
        sys.exit(0)
    if "--foil" in sys.argv:
        foil_pair()
        sys.exit(0)
    main()
    print("Bi sigma_L(15.7540, 13.3267) %.4f" % doublet(83, 15.7540, 13.3267))
