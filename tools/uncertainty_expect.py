#!/usr/bin/env python3
"""Expected uncertainties and fitted edges, worked out from the formulas
alone with numpy and scipy (independently of kelvano's own fitting code),
for the tests of the uncertainty features:

  * the transmission of a pair with the counting sigma of every point
    (sigma R = sqrt(R / dt), through the dead-time correction, the
    interpolation of the unattenuated rate and the quotient);
  * the edge fitted as a blurred step over a stretch,
    T = (a0 + a1 x)(1 - H) + (b0 + b1 x) H, H = Phi((lambda - K) / s),
    x = lambda - K, by scipy's curve_fit weighted with sigma T
    (absolute sigmas);
  * the lambda-cube law fitted by weighted least squares (numpy), with
    mu at the weighted mean of ln lambda.

    python3 tools/uncertainty_expect.py demo [folder]      demo pair, dt = 10 s
    python3 tools/uncertainty_expect.py real [folder]      Cu/LiF + Zr pair, dt = 1 s,
                                                           zero error -1.04 pm
    python3 tools/uncertainty_expect.py cufilter [file]    the 30 kV Cu-filter .xry pair
                                                           (series 2 over series 1), its
                                                           own dt, lambda law 45..80 pm

Needs python3-numpy and python3-scipy (Debian's, run with /usr/bin/python3
when another python3 comes first on the PATH).
"""

import math
import os
import sys

import numpy as np
from scipy.optimize import curve_fit
from scipy.special import ndtr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from analysis_expect import D_DEFAULT, F_DEFAULT, f32, read_spectrum  # noqa: E402


def g(R, F):
    return R * F**R


def dg(R, F):
    return F**R * (1 + R * math.log(F))


def transmission(att, unatt, F, dt_att, dt_unatt, f1=0.0, f2=0.0, zero=0.0, shift=0.0):
    """(lambda, T, sigma T) of the accepted points, as the program keeps them."""
    ul = [r[2] for r in unatt]
    ur = [r[1] for r in unatt]
    out = []
    for _, r, lam in att:
        lp = f32(lam - shift)
        j = next((j for j in range(1, len(ul)) if ul[j - 1] <= lp <= ul[j]), None)
        if j is None:
            continue
        slope = f32((ur[j] - ur[j - 1]) / (ul[j] - ul[j - 1]))
        R = f32((lp - ul[j - 1]) * slope + ur[j - 1])
        T = f32((g(r, F) - f2) / (g(R, F) - f1))
        if not 0 <= T < 1:
            continue
        w = (lp - ul[j - 1]) / (ul[j] - ul[j - 1])
        s1, s2 = math.sqrt(ur[j - 1] / dt_unatt), math.sqrt(ur[j] / dt_unatt)
        sR = math.hypot((1 - w) * s1, w * s2)
        sr = math.sqrt(r / dt_att)
        den = g(R, F) - f1
        sT = math.hypot(dg(r, F) * sr, T * dg(R, F) * sR) / abs(den)
        out.append((f32(lam - zero - shift), T, sT))
    return out


def edge_model(lam, K, s, a0, a1, b0, b1):
    x = lam - K
    H = ndtr(x / s)
    return (a0 + a1 * x) * (1 - H) + (b0 + b1 * x) * H


def fit_edge(curve, lo, hi):
    pts = [(l, T, s) for l, T, s in curve if lo <= l <= hi and s > 0]
    lam = np.array([p[0] for p in pts])
    T = np.array([p[1] for p in pts])
    sT = np.array([p[2] for p in pts])
    # Start: the edge at the largest rise of T between neighbours, the
    # lines flat at the mean of each side.
    k = int(np.argmax(np.diff(T)))
    K0 = (lam[k] + lam[k + 1]) / 2
    p0 = [K0, 1.0, T[lam < K0].mean(), 0.0, T[lam > K0].mean(), 0.0]
    p, cov = curve_fit(edge_model, lam, T, p0=p0, sigma=sT, absolute_sigma=True, maxfev=20000)
    chi2 = float((((T - edge_model(lam, *p)) / sT) ** 2).sum())
    return p, np.sqrt(np.diag(cov)), chi2 / (len(pts) - 6), len(pts)


def lambda_law(curve, d, lo, hi):
    pts = []
    for lam, T, sT in curve:
        if not lo <= lam <= hi or T <= 0:
            continue
        mu = -math.log(T) / d
        if mu <= 0:
            continue
        pts.append((math.log(lam), math.log(mu), sT / (T * abs(math.log(T)))))
    x = np.array([p[0] for p in pts])
    y = np.array([p[1] for p in pts])
    w = 1 / np.array([p[2] for p in pts]) ** 2
    X = np.vstack([x, np.ones_like(x)]).T
    cov = np.linalg.inv(X.T @ (w[:, None] * X))
    S, c = cov @ (X.T @ (w * y))
    chi2 = float((w * (y - S * x - c) ** 2).sum())
    xm = float((w * x).sum() / w.sum())
    # Unweighted, with the sigmas from the scatter of the residuals.
    ucov = np.linalg.inv(X.T @ X)
    uS, uc = ucov @ (X.T @ y)
    s2 = float(((y - uS * x - uc) ** 2).sum()) / (len(pts) - 2)
    return {
        "points": len(pts),
        "S": S, "sigma_S": math.sqrt(cov[0, 0]),
        "lnCk": c, "sigma_lnCk": math.sqrt(cov[1, 1]),
        "Ck": math.exp(c), "sigma_Ck": math.exp(c) * math.sqrt(cov[1, 1]),
        "correlation": cov[0, 1] / math.sqrt(cov[0, 0] * cov[1, 1]),
        "chi2_ndf": chi2 / (len(pts) - 2),
        "lambda_mean": math.exp(xm),
        "mu_mean": math.exp(S * xm + c),
        "sigma_mu_mean": math.exp(S * xm + c) / math.sqrt(w.sum()),
        "unweighted_S": uS, "unweighted_sigma_S": math.sqrt(s2 * ucov[0, 0]),
        "unweighted_Ck": math.exp(uc),
        "unweighted_sigma_Ck": math.exp(uc) * math.sqrt(s2 * ucov[1, 1]),
    }


def show_edge(curve, lo, hi):
    p, s, chi2, n = fit_edge(curve, lo, hi)
    print("  edge fit %.2f..%.2f pm (%d points): lambda K = %.4f +- %.4f pm, s = %.3f +- %.3f pm,"
          " chi2/ndf = %.2f" % (lo, hi, n, p[0], s[0], p[1], s[1], chi2))


def demo(folder):
    att = read_spectrum(os.path.join(folder, "MO_ZR.DAT"))
    unatt = read_spectrum(os.path.join(folder, "MO_SIN.DAT"))
    curve = transmission(att, unatt, f32(F_DEFAULT), 10, 10)
    print("demo pair, dt = 10 s: %d transmission points" % len(curve))
    for lo, hi in [(58, 80), (57.5, 80.5), (59, 79), (60, 78)]:
        show_edge(curve, lo, hi)
    law = lambda_law(curve, f32(D_DEFAULT), 45, 65)
    print("  lambda law 45..65 pm: " + ", ".join("%s = %.6g" % kv for kv in law.items()))


def real(folder):
    att = read_spectrum(os.path.join(folder, "cu-lif-35kv-zr-absorber.dat"))
    unatt = read_spectrum(os.path.join(folder, "cu-lif-35kv-nofilter.dat"))
    curve = transmission(att, unatt, f32(F_DEFAULT), 1, 1, zero=f32(-1.04))
    print("real Cu/LiF + Zr pair, dt = 1 s, zero error -1.04 pm: %d transmission points"
          % len(curve))
    zero_sigma = [(l, T) for l, T, s in curve if not s > 0]
    print("  points with sigma 0 (left out of the fit):", zero_sigma)
    for lo, hi in [(58, 80), (60, 78), (62, 76), (64, 74), (66, 72)]:
        show_edge(curve, lo, hi)


def read_xry_series(path, k):
    """(angle, rate, lambda) rows of series k (1-based) with a value, and the
    series' counting time: angle = start + row * step, lambda = 2d sin(angle)
    with the 2d of the crystal line."""
    lines = open(path, "rb").read().decode("latin-1").split("\r\n")
    beta = [float(w) for w in lines[4].split()]
    s, n = (int(w) for w in lines[17].split())
    params = [lines[18 + n + j].split() for j in range(s)]
    two_d = float(lines[18 + n + s].split()[0]) or 564.02
    step = beta[3] if beta[3] != 0 else float(params[k - 1][4])
    rows = []
    for i in range(n):
        field = lines[18 + i].split("\t")[k - 1].strip()
        if field == "NAN":
            continue
        angle = beta[0] + i * step
        rows.append((f32(angle), f32(float(field)),
                     f32(two_d * math.sin(math.radians(angle)))))
    return rows, float(params[k - 1][3])


def cufilter(path):
    att, dt_att = read_xry_series(path, 2)
    unatt, dt_unatt = read_xry_series(path, 1)
    curve = transmission(att, unatt, f32(F_DEFAULT), dt_att, dt_unatt)
    print("%s: series 2 over 1, dt = %g s and %g s: %d transmission points"
          % (os.path.basename(path), dt_att, dt_unatt, len(curve)))
    law = lambda_law(curve, f32(D_DEFAULT), 45, 80)
    for key, value in law.items():
        print("  %-14s %.6g" % (key, value))


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    which = sys.argv[1] if len(sys.argv) > 1 else "demo"
    if which == "cufilter":
        cufilter(sys.argv[2] if len(sys.argv) > 2 else os.path.join(
            here, "..", "tests", "data", "real", "xry", "mo-nacl-30kv-cu-filter-2series.xry"))
    elif which == "real":
        real(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "tests", "data",
                                                                "real"))
    else:
        demo(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "demo"))
