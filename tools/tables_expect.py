#!/usr/bin/python3
"""Expected values for the tests of --dead-time, --voltage-scan and
--beer-lambert, worked out on their own from the formulas (numpy and scipy),
without the program.

  tools/tables_expect.py dead-time FILE
  tools/tables_expect.py voltage-scan FILE ANGLE_DEG TWO_D_PM
  tools/tables_expect.py beer-lambert-xry RATE,RATE,... ANGLE0 STEP_DEG MM_PER_DEG TIME_S
  tools/tables_expect.py beer-lambert FILE
  tools/tables_expect.py mu-over-rho MU_PER_CM SIGMA ELEMENT

Tables: lines whose first word is a number are rows; others are headings.

Dead time: N = a I / (1 + a I tau) and N = a I exp(-a I tau) by scipy's
curve_fit over the points with I > 0 and N > 0, unweighted (sigmas from the
residual variance) and weighted with sigma_N^2 = N (a rate N counts N in
one second), the weighted sigmas times sqrt(chi2/ndf) when that is above 1.

Voltage scan: the background is the mean of the first points (ascending U)
up to the last before the rate exceeds twice the lowest; the line is fitted
(weights 1/N) over the points after them whose rate exceeds the background
by more than 10 % of (highest - background); U0 = (bg - p0) / p1, its
sigma from the covariance (background held) times sqrt(chi2/ndf) when > 1;
h = e U0 lambda / c, lambda = 2d sin(angle).

Beer-Lambert: ln(N / I) = p0 - mu d by weighted least squares, weight N t
(t: the counting time, 1 s in a table), sigma times sqrt(chi2/ndf) when
> 1; for a series also N0 = exp(p0), the rate at d = 0, its sigma N0
sigma(p0) scaled alike. A table of 3 columns is d, N, I; of 4, d, N, N2, I.

mu/rho: mu over the element's density (xraylib's C library through
ctypes), and the wavelength at which xraylib's CS_Total gives it, by
scipy's brentq between 10 and 300 pm (one root for an element without an
edge there, such as Al); its sigma half the spread of the wavelengths of
mu/rho -+ sigma.
"""
import ctypes
import ctypes.util
import math
import sys

import numpy as np
from scipy.optimize import brentq, curve_fit

E = 1.602176634e-19
C = 299792458.0


def table(path):
    rows = []
    for line in open(path, encoding="latin-1"):
        line = line.split("#")[0].split()
        if line and line[0][0] in "0123456789+-.":
            rows.append([float(w) for w in line])
    return np.array(rows)


def wline(x, y, w):
    a = np.vstack([np.ones_like(x), x]).T
    cov = np.linalg.inv(a.T @ (w[:, None] * a))
    p = cov @ a.T @ (w * y)
    r = y - a @ p
    chi2 = float(np.sum(w * r * r))
    ndf = len(x) - 2
    return p, cov, chi2, ndf, max(1.0, math.sqrt(chi2 / ndf))


def dead_time(path):
    t = table(path)
    keep = (t[:, 0] > 0) & (t[:, 1] > 0)
    i, n = t[keep, 0], t[keep, 1]
    models = {
        "nonparalysable": lambda x, a, tau: a * x / (1 + a * x * tau),
        "paralysable": lambda x, a, tau: a * x * np.exp(-a * x * tau),
    }
    for name, f in models.items():
        p, cov = curve_fit(f, i, n, p0=(max(n / i), 0.0))
        rms = math.sqrt(np.sum((n - f(i, *p)) ** 2) / (len(i) - 2))
        pw, covw = curve_fit(f, i, n, p0=(max(n / i), 0.0), sigma=np.sqrt(n), absolute_sigma=True)
        chi2 = float(np.sum((n - f(i, *pw)) ** 2 / n)) / (len(i) - 2)
        scale = max(1.0, math.sqrt(chi2))
        print(f"a_{name}_per_s_mA {p[0]:.0f} {math.sqrt(cov[0, 0]):.0f}")
        print(f"tau_{name}_us {p[1] * 1e6:.3f} {math.sqrt(cov[1, 1]) * 1e6:.3f}")
        print(f"rms_{name}_per_s {rms:.2f}")
        print(f"tau_{name}_weighted_us {pw[1] * 1e6:.3f} {math.sqrt(covw[1, 1]) * 1e6 * scale:.3f}")
        print(f"chi2_per_ndf_{name} {chi2:.3f}")


def voltage_scan(path, angle, two_d):
    t = table(path)
    t = t[np.argsort(t[:, 0], kind="stable")]
    u, n = t[:, 0], t[:, 1]
    k = 0
    while n[k] <= 2 * n.min():
        k += 1
    bg = n[:k].mean()
    thr = bg + 0.1 * (n.max() - bg)
    while n[k] <= thr:
        k += 1
    p, cov, chi2, ndf, scale = wline(u[k:], n[k:], 1 / n[k:])
    u0 = (bg - p[0]) / p[1]
    g = np.array([-1 / p[1], -(bg - p[0]) / p[1] ** 2])
    s0 = math.sqrt(g @ cov @ g) * scale
    lam = two_d * math.sin(math.radians(angle))
    h = E * u0 * 1e3 * lam * 1e-12 / C
    print(f"background_per_s {bg:.4f}  line from {u[k]} kV  chi2_per_ndf {chi2 / ndf:.3f}")
    print(f"lambda_pm {lam:.4f}")
    print(f"U0_kV {u0:.4f} {s0:.4f}")
    print(f"h_1e-34Js {h * 1e34:.5f} {h * 1e34 * s0 / u0:.5f}")


def attenuation(d_cm, n, current, time):
    y = np.log(n / current)
    p, cov, chi2, ndf, scale = wline(d_cm, y, n * time)
    return -p[1], math.sqrt(cov[1, 1]) * scale, chi2 / ndf


def beer_lambert_xry(rates, angle0, step, per_degree, time):
    n = np.array([float(r) for r in rates.split(",")])
    d_cm = (angle0 + step * np.arange(len(n))) * per_degree / 10
    mu, s, c = attenuation(d_cm, n, np.ones_like(n), time)
    # The rate at d = 0: exp of the intercept, its sigma scaled as mu's.
    p, cov, chi2, ndf, scale = wline(d_cm, np.log(n), n * time)
    n0 = math.exp(p[0])
    print(f"mu_1_per_cm {mu:.4f} {s:.4f}  chi2_per_ndf {c:.3f}  "
          f"N0_per_s {n0:.3f} {n0 * math.sqrt(cov[0, 0]) * scale:.3f}")


def beer_lambert(path):
    t = table(path)
    d_cm = t[:, 0] / 10
    current = t[:, -1] if t.shape[1] >= 3 else np.ones(len(t))
    cols = [1, 2] if t.shape[1] == 4 else [1]
    for c, name in zip(cols, ["mu", "mu_2"]):
        mu, s, chi = attenuation(d_cm, t[:, c], current, 1.0)
        print(f"{name}_1_per_cm {mu:.4f} {s:.4f}  chi2_per_ndf {chi:.3f}")


def mu_over_rho(mu, sigma, element):
    xrl = ctypes.CDLL(ctypes.util.find_library("xrl") or "libxrl.so.11")
    xrl.CS_Total.restype = ctypes.c_double
    xrl.CS_Total.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_void_p]
    xrl.ElementDensity.restype = ctypes.c_double
    xrl.ElementDensity.argtypes = [ctypes.c_int, ctypes.c_void_p]
    xrl.SymbolToAtomicNumber.restype = ctypes.c_int
    xrl.SymbolToAtomicNumber.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    z = xrl.SymbolToAtomicNumber(element.encode(), None)
    rho = xrl.ElementDensity(z, None)
    m, sm = mu / rho, sigma / rho

    def at(target):
        return brentq(lambda lam: xrl.CS_Total(z, 1239.84198 / lam, None) - target, 10, 300)

    lam = at(m)
    print(f"density {rho:.4f}  mu_over_rho_cm2_per_g {m:.5f} {sm:.5f}")
    print(f"lambda_tabulated_pm {lam:.3f} {abs(at(m + sm) - at(m - sm)) / 2:.3f}")


if __name__ == "__main__":
    what, args = sys.argv[1], sys.argv[2:]
    if what == "dead-time":
        dead_time(args[0])
    elif what == "voltage-scan":
        voltage_scan(args[0], float(args[1]), float(args[2]))
    elif what == "beer-lambert-xry":
        beer_lambert_xry(args[0], *map(float, args[1:]))
    elif what == "beer-lambert":
        beer_lambert(args[0])
    elif what == "mu-over-rho":
        mu_over_rho(float(args[0]), float(args[1]), args[2])
    else:
        sys.exit(__doc__)
