#!/usr/bin/python3
"""The typical road as a user would script it with numpy and matplotlib.

Reads the attenuated and the unattenuated spectrum (three columns: angle,
rate, wavelength; two heading lines), interpolates the unattenuated rates
at the attenuated wavelengths, computes the transmission with the dead-time
correction and the linear attenuation coefficient, differentiates the
attenuated spectrum, saves the coefficient and the derivative as text and
draws three figures as PNG files.

usage: road_peer.py DIR   (DIR holds MO_ZR.DAT and MO_SIN.DAT; the results go there)
"""
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

F = 1.00068  # dead-time constant
THICKNESS = 0.005  # cm


def read(path):
    angle, rate, lam = np.loadtxt(path, skiprows=2, unpack=True)
    return angle, rate, lam


def figure(x, y, title, ylabel, path):
    fig, ax = plt.subplots(figsize=(6.4, 4.8), dpi=100)
    ax.plot(x, y, "o-", markersize=3)
    ax.set_title(title)
    ax.set_xlabel("lambda (pm)")
    ax.set_ylabel(ylabel)
    fig.savefig(path)
    plt.close(fig)


def main():
    d = Path(sys.argv[1])
    angle, r, lam = read(d / "MO_ZR.DAT")
    _, big_r, big_lam = read(d / "MO_SIN.DAT")
    rr = np.interp(lam, big_lam, big_r)
    with np.errstate(divide="ignore", invalid="ignore"):
        t = (r * F**r) / (rr * F**rr)
        mu = -np.log(t) / THICKNESS
    ok = np.isfinite(mu)
    np.savetxt(d / "MU.DAT", np.column_stack([lam[ok], mu[ok]]), fmt="%.7g", newline="\r\n")
    deriv = np.gradient(r, lam)
    np.savetxt(d / "DZR.DAT", np.column_stack([lam, angle, deriv]), fmt="%.7g", newline="\r\n")
    figure(lam, t, "Curva de transmision", "T", d / "T.PNG")
    figure(lam[ok], mu[ok], "Coeficiente de atenuacion lineal", "mu (1/cm)", d / "MU.PNG")
    figure(lam, deriv, "Derivada - MO_ZR.DAT", "dR/dlambda", d / "D.PNG")


if __name__ == "__main__":
    main()
