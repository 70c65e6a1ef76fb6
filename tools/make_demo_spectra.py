#!/usr/bin/env python3
"""Generates the demo spectra of kelvano: demo/MO_SIN.DAT and demo/MO_ZR.DAT.

What is simulated
-----------------
A Bragg spectrometer with a molybdenum-anode X-ray tube (35 kV, 1 mA) and a
NaCl crystal (lattice plane spacing 2d = 564.0 pm), scanned from 3.0 to 30.0
degrees glancing angle in 0.1 degree steps (271 points), 10 s counting time
per step. MO_SIN.DAT is measured without absorber, MO_ZR.DAT through a
zirconium foil 0.05 mm thick. Each file holds two heading lines and then one
line "angle rate lambda" per step (degrees, 1/s, pm) with CR LF line ends;
the wavelength column is the first-order value lambda = 2d sin(angle).

The true counting rate at a glancing angle theta is the sum, over the
diffraction orders n = 1, 2, 3 (relative reflectivities 1, 0.20, 0.07, about
what NaCl gives in teaching-lab spectra), of what the crystal reflects of
wavelength lambda_n = 2d sin(theta) / n:

* the bremsstrahlung continuum, Kramers' law I(lambda) ~ (lambda/lambda_min
  - 1) / lambda^2 starting at the short-wavelength limit lambda_min =
  1239.84 pm keV / 35 keV = 35.4 pm, times exp(-(lambda / 95 pm)^3) for the
  absorption of the long wavelengths in the tube window, the air path and
  the counter window (mu ~ lambda^3);
* the characteristic lines K-alpha (71.07 pm, the K-alpha1/K-alpha2 doublet,
  unresolved in first order) and K-beta (63.1 pm), about 4 : 1 in height.

Everything is seen through the instrument function of the spectrometer, a
Gaussian of 0.40 degrees FWHM in angle (collimator and counter slit): the
lines are Gaussians of that width, the continuum is convolved with it
numerically (which rounds off its onset at lambda_min). A constant counter
background of 0.5 1/s is added.

The foil transmits T(lambda) = exp(-(mu/rho)(lambda) * rho * d) of every order
at its own wavelength, with rho = 6.506 g/cm3 and d = 0.005 cm. The mass
attenuation coefficient of Zr, published values (NIST FFAST and XCOM
tables): K edge at 68.9 pm; 15.65 cm2/g at 71.07 pm, 75.41 cm2/g at 63.1 pm,
about 94 cm2/g just short of the edge and 15 cm2/g just beyond it. Between
these points mu/rho is interpolated log-log within each side of the edge,
and outside them it is extended as lambda^2.7 (the lambda-cube law as it is
measured for Zr between 40 and 110 pm).

The counter loses counts at high rates. kelvano corrects a measured rate R
to R * F^R with the dead-time constant F = 1.00068 (its default), so the
registered rate n is made the exact inverse of that: n * F^n = N for the
true rate N. With the default parameters (F = 1.00068, absorber thickness
0.005 cm, no backgrounds) the program then gives the true transmission and
attenuation coefficient. Finally the registered counts n * 10 s are drawn
from a Poisson distribution (fixed seed, so every run writes the same
bytes) and written as a rate with one decimal.

Rates as written (no absorber): K-alpha about 1000 1/s at the top, K-beta
about 240 1/s, the continuum about 130 1/s at its top. The foil transmits
about 60 % of the true K-alpha rate and about 9 % of the true K-beta rate
(about 70 % and 10 % of the registered ones).

How to run
----------
    python3 tools/make_demo_spectra.py [output folder]

The output folder defaults to demo/ next to this tools/ folder. Standard
library only. The script also writes demo/kelvano.cnf.
"""

import math
import os
import random
import sys

TWO_D = 564.0  # pm, NaCl
KV = 35.0
LAMBDA_MIN = 1239.84 / KV  # pm
K_ALPHA = 71.07  # pm
K_BETA = 63.1  # pm
FWHM_DEG = 0.40
SIGMA_DEG = FWHM_DEG / (2.0 * math.sqrt(2.0 * math.log(2.0)))
ORDERS = ((1, 1.0), (2, 0.20), (3, 0.07))
ABSORB_CUTOFF = 95.0  # pm, long-wavelength fall-off of the continuum
BACKGROUND = 0.5  # 1/s
COUNT_TIME = 10.0  # s per step
DEAD_TIME_F = 1.00068

# True peak rates (1/s): chosen so that the registered rates come out about
# 1000 (K-alpha) and 240 (K-beta) including the continuum beneath.
CONTINUUM_SCALE = 1.0  # set by normalise_continuum()
CONTINUUM_PEAK = 110.0  # true rate at the top of the first-order continuum
K_ALPHA_PEAK = 1850.0
K_BETA_PEAK = 190.0

# Zirconium foil.
ZR_DENSITY = 6.506  # g/cm3
ZR_THICKNESS = 0.005  # cm
ZR_EDGE = 68.9  # pm
# (wavelength pm, mu/rho cm2/g) on each side of the edge, ascending.
ZR_SHORT_SIDE = ((63.1, 75.41), (ZR_EDGE, 94.0))
ZR_LONG_SIDE = ((ZR_EDGE, 15.0), (71.07, 15.65))
ZR_EXPONENT = 2.7

ANGLE_FIRST, ANGLE_STEPS, ANGLE_STEP = 3.0, 271, 0.1
SEED = 19950406


def zr_mass_attenuation(lam):
    """mu/rho of Zr in cm2/g at wavelength lam (pm)."""
    side = ZR_SHORT_SIDE if lam < ZR_EDGE else ZR_LONG_SIDE
    (l1, m1), (l2, m2) = side
    if lam < l1:
        return m1 * (lam / l1) ** ZR_EXPONENT
    if lam > l2:
        return m2 * (lam / l2) ** ZR_EXPONENT
    slope = math.log(m2 / m1) / math.log(l2 / l1)
    return m1 * (lam / l1) ** slope


def zr_transmission(lam):
    return math.exp(-zr_mass_attenuation(lam) * ZR_DENSITY * ZR_THICKNESS)


def kramers(lam):
    """Continuum density before the instrument function (arbitrary units)."""
    if lam <= LAMBDA_MIN:
        return 0.0
    return (lam / LAMBDA_MIN - 1.0) / lam**2 * math.exp(-((lam / ABSORB_CUTOFF) ** 3))


def gaussian(x):
    return math.exp(-0.5 * (x / SIGMA_DEG) ** 2)


def line_angle(lam, order):
    s = order * lam / TWO_D
    return math.degrees(math.asin(s)) if s < 1.0 else None


def true_rate(theta, absorber):
    """True counting rate (1/s) at glancing angle theta (degrees)."""
    rate = 0.0
    # Continuum, convolved with the instrument function on a fine grid.
    half = 3.0 * SIGMA_DEG
    steps = 60
    weight_sum = 0.0
    cont = 0.0
    for i in range(-steps, steps + 1):
        t = theta + half * i / steps
        w = gaussian(t - theta)
        weight_sum += w
        lam1 = TWO_D * math.sin(math.radians(t))
        for order, refl in ORDERS:
            lam = lam1 / order
            c = refl * kramers(lam)
            if absorber:
                c *= zr_transmission(lam)
            cont += w * c
    rate += CONTINUUM_SCALE * cont / weight_sum
    # Characteristic lines.
    for lam, peak in ((K_ALPHA, K_ALPHA_PEAK), (K_BETA, K_BETA_PEAK)):
        for order, refl in ORDERS:
            centre = line_angle(lam, order)
            if centre is None:
                continue
            h = peak * refl * gaussian(theta - centre)
            if absorber:
                h *= zr_transmission(lam)
            rate += h
    return rate


def normalise_continuum():
    """Scales the continuum so that its first-order top is CONTINUUM_PEAK."""
    global CONTINUUM_SCALE
    top = max(kramers(LAMBDA_MIN + 0.1 * i) for i in range(1, 3000))
    CONTINUUM_SCALE = CONTINUUM_PEAK / top


def registered_rate(true):
    """The rate n the counter registers: n * F^n = true (Newton's method)."""
    ln_f = math.log(DEAD_TIME_F)
    n = true
    for _ in range(50):
        g = n * math.exp(n * ln_f) - true
        dg = math.exp(n * ln_f) * (1.0 + n * ln_f)
        step = g / dg
        n -= step
        if abs(step) < 1e-9:
            break
    return n


def poisson(rng, mean):
    """Poisson-distributed integer (Knuth's method, in chunks of at most 100)."""
    total = 0
    while mean > 0.0:
        part = min(mean, 100.0)
        mean -= part
        limit = math.exp(-part)
        k, p = 0, rng.random()
        while p > limit:
            k += 1
            p *= rng.random()
        total += k
    return total


def spectrum(rng, absorber):
    rows = []
    for i in range(ANGLE_STEPS):
        theta = round(ANGLE_FIRST + ANGLE_STEP * i, 1)
        lam = TWO_D * math.sin(math.radians(theta))
        n = registered_rate(true_rate(theta, absorber) + BACKGROUND)
        counts = poisson(rng, n * COUNT_TIME)
        rows.append((theta, counts / COUNT_TIME, lam))
    return rows


def write_spectrum(path, headings, rows):
    lines = list(headings)
    lines += ["%5.1f %7.1f %7.2f" % row for row in rows]
    data = "".join(line + "\r\n" for line in lines)
    with open(path, "wb") as f:
        f.write(data.encode("cp437"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "demo")
    os.makedirs(out, exist_ok=True)
    normalise_continuum()
    rng = random.Random(SEED)
    columns = "angle(deg)  rate(1/s)  lambda(pm)"
    common = "Mo anode, NaCl (2d = 564.0 pm), 35 kV, 1 mA, 10 s per step"
    write_spectrum(
        os.path.join(out, "MO_SIN.DAT"),
        [common + ", sin absorbente", columns],
        spectrum(rng, absorber=False),
    )
    write_spectrum(
        os.path.join(out, "MO_ZR.DAT"),
        [common + ", absorbente Zr 0.05 mm", columns],
        spectrum(rng, absorber=True),
    )
    with open(os.path.join(out, "kelvano.cnf"), "wb") as f:
        f.write(b"c:\r\nc:\r\n1\r\n0\r\n0\r\n")


if __name__ == "__main__":
    main()
