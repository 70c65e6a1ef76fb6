#!/usr/bin/env python3
"""The counter's dead time from a foil pair, worked out from the formula
alone (not by kelvano), to check Tiempo muerto:

  1. the anode's K lines in the spectrum without the foil, found as
     tools/calibration_expect.py finds them (the whole set shifted at once,
     then a Gaussian on a straight background at each), each line's centre
     and width (the Gaussian sigma) in degrees;
  2. every point of the pair whose wavelength, less the zero error E, lies
     within 4 line widths (2d cos(theta) sigma) of a line's
     2d sin(centre) - E, in the window of the line it lies nearest; the
     rate without the foil interpolated linearly at the foil's wavelength;
  3. a non-paralysable counter, n = m / (1 - tau m) for a measured rate m,
     and the foil's smooth transmission T = exp(-mu d), mu = rho mu/rho of
     the tables at the radiation's wavelength (lambda / n in order n, from
     xraylib's C library through ctypes): n(r) - f2 = T (n(R) - f1), so the
     counter shows through the foil
         r = X / (1 + tau X),  X = f2 + T (n(R) - f1),
     fitted for tau and one d per order by least squares on the measured r,
     weighted by 1 / (sigma_r^2 + (T' sigma_R)^2), sigma_r = sqrt(r / dt),
     T' = (r - f2) / (R - f1) as measured (unweighted without dt);
  4. sigma tau from (J'WJ)^-1, scaled by sqrt(chi2/ndf) when that is above
     1; F = exp(tau), tau in s.

    python3 tools/dead_time_expect.py ATT UNATT ABSORBER DT E [2D] [ANODE]

ATT and UNATT are FILE.xry:SERIES or spectrum text files (.dat), ABSORBER
an element symbol, DT the counting time per point (s, 0: unknown), E the
zero error (pm), 2D the crystal's 2d (pm, default 564), ANODE Mo or Cu
(default Mo). Standard library and libxrl only (numpy is not needed for a
fit of two or three parameters).
"""

import ctypes
import ctypes.util
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from calibration_expect import (  # noqa: E402
    LINES,
    MAX_HALF_WINDOW,
    fit_gaussian,
    inverse,
    rate_at,
    read_dat,
    read_xry,
    solve,
)

HC = 1239.84198  # keV pm
WINDOW_WIDTHS = 4

xrl = ctypes.CDLL(ctypes.util.find_library("xrl") or "libxrl.so.11")
xrl.CS_Total.restype = ctypes.c_double
xrl.CS_Total.argtypes = [ctypes.c_int, ctypes.c_double, ctypes.c_void_p]
xrl.ElementDensity.restype = ctypes.c_double
xrl.ElementDensity.argtypes = [ctypes.c_int, ctypes.c_void_p]
xrl.SymbolToAtomicNumber.restype = ctypes.c_int
xrl.SymbolToAtomicNumber.argtypes = [ctypes.c_char_p, ctypes.c_void_p]


def rows_of(src):
    if ".xry" in src:
        path, _, series = src.partition(":")
        return read_xry(path, int(series or 1))
    return read_dat(src)


def find_lines(rows, two_d, anode, dt):
    """(order, name, centre, width) of each line found, degrees."""
    lo, hi = rows[0][0], rows[-1][0]
    wanted = []
    for n in range(1, 10):
        for name, lam in LINES[anode].items():
            s = n * lam / two_d
            if s < 1:
                wanted.append((n, name, math.degrees(math.asin(s))))
    shift = max((sum(rate_at(rows, t + d / 100) for *_, t in wanted), d / 100)
                for d in range(-200, 201))[1]
    found = []
    for n, name, theta in wanted:
        c = theta + shift
        others = [abs(t - theta) for *_, t in wanted if t != theta]
        half = min([MAX_HALF_WINDOW] + [0.45 * o for o in others])
        if not (lo + half <= c <= hi - half):
            continue
        peak = fit_gaussian([(x, y) for x, y in rows if abs(x - c) <= half], dt)
        if peak is not None:
            found.append((n, name, peak[0], peak[2]))
    return found


def fit(points, f1, f2, weighted, groups):
    """tau and the d of each group; points are (r, sr, R, sR, mu, group)."""
    if weighted:
        kept = []
        for q in points:
            r, sr, R, sR, _, _ = q
            T = max(0.0, (r - f2) / (R - f1))
            s2 = sr * sr + T * T * sR * sR
            if s2 > 0:
                kept.append((q, 1 / s2))
    else:
        kept = [(q, 1.0) for q in points]
    P = 1 + groups
    p = [0.0] * P
    for k in range(groups):
        sxx = sxy = 0.0
        for (r, _, R, _, mu, g), _ in kept:
            T = (r - f2) / (R - f1)
            if g == k and 0 < T < 1:
                sxx += mu * mu
                sxy += -mu * math.log(T)
        p[1 + k] = sxy / sxx

    def normal(p):
        A = [[0.0] * P for _ in range(P)]
        g = [0.0] * P
        chi2 = 0.0
        for (r, _, R, _, mu, k), w in kept:
            tau, d = p[0], p[1 + k]
            uR = 1 - tau * R
            T = math.exp(-mu * d)
            nR = R / uR - f1
            X = f2 + T * nR
            den = 1 + tau * X
            e = r - X / den
            J = [0.0] * P
            J[0] = (T * R * R / uR**2 - X * X) / den**2
            J[1 + k] = -mu * T * nR / den**2
            chi2 += w * e * e
            for i in range(P):
                g[i] += w * J[i] * e
                for j in range(P):
                    A[i][j] += w * J[i] * J[j]
        return chi2, A, g

    def allowed(p):
        return all(abs(p[0]) * max(q[0], q[2]) < 0.9 for q, _ in kept)

    chi2, A, g = normal(p)
    for _ in range(200):
        step = solve(A, g)
        for _ in range(40):
            trial = [pi + si for pi, si in zip(p, step)]
            if allowed(trial) and normal(trial)[0] <= chi2 * (1 + 1e-12):
                break
            step = [s / 2 for s in step]
        else:
            raise RuntimeError("no step lowers chi2")
        p = trial
        chi2, A, g = normal(p)
        if abs(step[0]) < 1e-13 and all(abs(step[i]) <= 1e-11 * abs(p[i]) for i in range(1, P)):
            break
    cov = inverse(A)
    ndf = len(kept) - P
    scale = 1.0 if weighted else chi2 / ndf
    return p, [math.sqrt(scale * cov[i][i]) for i in range(P)], chi2, ndf, len(kept)


def main(argv):
    if len(argv) < 6:
        print(__doc__)
        return 2
    att, unatt = rows_of(argv[1]), rows_of(argv[2])
    Z = xrl.SymbolToAtomicNumber(argv[3].encode(), None)
    rho = xrl.ElementDensity(Z, None)
    dt, E = float(argv[4]), float(argv[5])
    two_d = float(argv[6]) if len(argv) > 6 else 564.0
    anode = argv[7] if len(argv) > 7 else "Mo"
    f1 = f2 = 0.0

    found = find_lines(unatt, two_d, anode, dt)
    windows = []
    for n, name, centre, width in found:
        c = math.radians(centre)
        windows.append((n, name, two_d * math.sin(c) - E,
                        WINDOW_WIDTHS * two_d * math.cos(c) * math.radians(width)))
    orders = sorted({w[0] for w in windows})
    ul = [two_d * math.sin(math.radians(a)) for a, _ in unatt]
    points = []
    for a, r in att:
        lam = two_d * math.sin(math.radians(a))
        j = next((j for j in range(1, len(ul)) if ul[j - 1] <= lam <= ul[j]), None)
        if j is None:
            continue
        t = (lam - ul[j - 1]) / (ul[j] - ul[j - 1])
        R = (1 - t) * unatt[j - 1][1] + t * unatt[j][1]
        x = lam - E
        near = [(abs(x - c) / h, n) for n, _, c, h in windows if abs(x - c) <= h]
        if not near:
            continue
        n = min(near)[1]
        sr = math.sqrt(r / dt) if dt > 0 else 0.0
        sR = math.hypot((1 - t) * math.sqrt(unatt[j - 1][1] / dt),
                        t * math.sqrt(unatt[j][1] / dt)) if dt > 0 else 0.0
        mu = rho * xrl.CS_Total(Z, HC / (x / n), None)
        points.append((r, sr, R, sR, mu, orders.index(n)))
    weighted = dt > 0
    p, sig, chi2, ndf, used = fit(points, f1, f2, weighted, len(orders))
    tau, sigma = p[0], sig[0]
    print("line\torder\tcentre(pm)\thalf(pm)")
    for n, name, c, h in windows:
        print(f"{name}\t{n}\t{c:.3f}\t{h:.3f}")
    print(f"points\t{used}")
    if weighted:
        per = chi2 / ndf
        scaled = sigma * math.sqrt(per) if per > 1 else sigma
        print(f"tau\t{tau * 1e6:.4f}\t+-\t{sigma * 1e6:.4f}\tus (formal)\tchi2/ndf {per:.4f}")
        print(f"tau_sigma\t{scaled * 1e6:.4f}\tus (scaled when chi2/ndf > 1)")
    else:
        print(f"tau\t{tau * 1e6:.4f}\t+-\t{sigma * 1e6:.4f}\tus (unweighted)")
    print(f"F\t{math.exp(tau):.8f}")
    for k, n in enumerate(orders):
        print(f"d\t{n}\t{p[1 + k] * 1e4:.4f}\t+-\t{sig[1 + k] * 1e4:.4f}\tum")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
