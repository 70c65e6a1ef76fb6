#!/usr/bin/env python3
"""Expected results of kelvano's Calcular commands, worked out from the
formulas alone, for the tests: the transmission curve, the attenuation
coefficient, the lambda-cube fit, the absorption edge and the peak intensity
of a stretch, each value rounded to single precision where the program
stores it, and the result texts as the result boxes show them (rounded down
to two decimals by the number text rules written out below).

    python3 tools/analysis_expect.py demo [folder]    the demo spectra
    python3 tools/analysis_expect.py small            the small hand-made pair

Standard library only.
"""

import math
import os
import struct
import sys

F_DEFAULT = 1.00068
D_DEFAULT = 0.005


def f32(v):
    """v rounded to single precision."""
    return struct.unpack("<f", struct.pack("<f", v))[0]


def read_spectrum(path):
    """(angle, rate, lambda) of every data line after the two heading lines."""
    rows = []
    with open(path, encoding="cp437") as f:
        for line in f.read().splitlines()[2:]:
            parts = line.split()
            if len(parts) == 3:
                rows.append(tuple(f32(float(p)) for p in parts))
    return rows


def corrected(rate, F):
    return rate * F**rate


def transmission(att, unatt, F, f1=0.0, f2=0.0, zero=0.0, shift=0.0):
    """(lambda, T) of the accepted points."""
    ul = [r[2] for r in unatt]
    ur = [r[1] for r in unatt]
    curve = []
    for _, r, lam in att:
        lp = f32(lam - shift)
        j = next((j for j in range(1, len(ul)) if ul[j - 1] <= lp <= ul[j]), None)
        if j is None:
            continue
        slope = f32((ur[j] - ur[j - 1]) / (ul[j] - ul[j - 1]))
        R = f32((lp - ul[j - 1]) * slope + ur[j - 1])
        T = f32((corrected(r, F) - f2) / (corrected(R, F) - f1))
        if 0 <= T < 1:
            curve.append((f32(lam - zero - shift), T))
    return curve


def fit(points):
    n = len(points)
    sx = sum(x for x, _ in points)
    sy = sum(y for _, y in points)
    sxx = sum(x * x for x, _ in points)
    sxy = sum(x * y for x, y in points)
    den = sx * sx - n * sxx
    return f32((sx * sy - n * sxy) / den), f32((sx * sxy - sxx * sy) / den)


def single_to_text(v):
    """The number text: blank or "-", up to 7 significant digits."""
    if v == 0:
        return " 0"
    sign = "-" if v < 0 else " "
    digits, exp = ("%.6e" % abs(v)).split("e")
    mant = digits.replace(".", "").rstrip("0") or "0"
    E = int(exp) + 1  # v = 0.d1d2... x 10^E
    n = len(mant)
    if E <= 7 and n - E <= 7:
        if E <= 0:
            body = "." + "0" * (-E) + mant
        else:
            body = (mant + "0" * max(0, E - n))[:E]
            if n > E:
                body += "." + mant[E:]
    else:
        body = mant[0] + ("." + mant[1:] if n > 1 else "") + "E"
        body += ("-" if E - 1 < 0 else "+") + "%02d" % abs(E - 1)
    return sign + body


def round_down_text(v, width, digits):
    """The result text of a box: the value rounded down (mode "D")."""
    sign = -1 if v < 0 else 1
    t = single_to_text(f32(v))
    if v >= 0:
        t = t[1:]
    if abs(v) < 1:
        t = "0" + single_to_text(f32(abs(v)))[1:]
    k = max(len(t) - 3, 1)
    if t[k - 1] == "E":
        d = width - 6 if sign == 1 else width - 7
        d = max(0, min(d, digits))
        f = 10**d
        m = float(t[: k - 1]) * (1 if v >= 0 else -1)
        e = round(float(t[k:]))
        o = math.floor(m * f) / f
        if abs(o) == 10:
            o, e = o / 10, e + 1
        et = ("+" if e >= 0 else "-") + str(abs(e))
        return single_to_text(f32(o)).lstrip(" ") + "E" + et
    if abs(v) >= 1:
        A = t.find(".") + 1
        d = width - A if width > A else 0
        d = min(d, digits)
        f = 10**d
    else:
        A = t.find(".") + 1
        count, last = 0, 0
        for pos, ch in enumerate(t, start=1):
            if count == 0 and ch in "123456789":
                count, last = 1, pos
            elif count > 0 and ch.isdigit():
                count, last = count + 1, pos
            if count == digits:
                break
        if count < digits:
            last += digits - count
        last = min(last, width)
        f = 10 ** (last - A) if A < last else 1
    o = math.floor(v * f) / f
    return single_to_text(f32(o)).lstrip(" ")


def lambda_law(curve, d, lo, hi):
    """S and Ck fitted over the points with lo <= lambda <= hi."""
    pts = []
    for lam, T in curve:
        mu = f32(-math.log(T) / d) if T > 0 else None
        if mu is None or mu <= 0 or not lo <= lam <= hi:
            continue
        pts.append((f32(math.log(lam)), f32(math.log(mu))))
    S, c = fit(pts)
    return S, f32(math.exp(c)), len(pts)


def peak(points, F):
    """Intensity of (x, y) points above the line through the first and last."""
    (xa, ya), (xb, yb) = points[0], points[-1]
    m = f32((ya - yb) / (xa - xb))
    c = f32(ya - m * xa)
    total = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        b0, b1 = f32(m * x0 + c), f32(m * x1 + c)
        ym, bm = f32((y1 + y0) / 2), f32((b0 + b1) / 2)
        if ym > bm:
            total = f32(total + (corrected(ym, F) - corrected(bm, F)) * (x1 - x0))
    return total


def demo(folder):
    att = read_spectrum(os.path.join(folder, "MO_ZR.DAT"))
    unatt = read_spectrum(os.path.join(folder, "MO_SIN.DAT"))
    curve = transmission(att, unatt, f32(F_DEFAULT))
    print("transmission points:", len(curve))
    d = f32(D_DEFAULT)
    # The attenuation coefficient at K-alpha (71.07 pm): the nearest points.
    for lam, T in curve:
        if 70 <= lam <= 72.5:
            print("  mu(%.2f pm) = %.1f 1/cm" % (lam, -math.log(T) / d))
    S, Ck, n = lambda_law(curve, d, 40, 60)
    print("lambda law 40..60 pm (%d points): S = %r, Ck = %r" % (n, S, Ck))
    print('  box: " S : %s", " Ck: %s"' % (round_down_text(S, 10, 2), round_down_text(Ck, 10, 2)))
    # The steepest rise of T between 60 and 80 pm.
    best = max(
        (k for k in range(len(curve) - 1) if 60 <= curve[k][0] <= 80),
        key=lambda k: curve[k + 1][1] - curve[k][1],
    )
    (l0, t0), (l1, t1) = curve[best], curve[best + 1]
    edge = f32((l0 + l1) / 2)
    print("steepest rise between curve points %d and %d (%.2f, %.2f pm): edge %r" % (best + 1, best + 2, l0, l1, edge))
    print('  box: " lambda(K): %s (pm)"' % round_down_text(edge, 7, 2))
    # K-alpha peak of the unattenuated spectrum, 66 to 76 pm.
    pts = [(lam, r) for _, r, lam in unatt if 66 <= lam <= 76]
    first = next(i for i, r in enumerate(unatt) if 66 <= r[2])
    I = peak(pts, f32(F_DEFAULT))
    print("K-alpha peak, unattenuated points %d..%d: I = %r" % (first + 1, first + len(pts), I))
    print('  box: " Intensidad: %s (1/s*pm)"' % round_down_text(I, 10, 2))


def small():
    """The hand-made pair of the scenario tests, F = 1, d = 0.005 cm."""
    unatt = [(5, 100, 50), (6, 200, 60), (7, 400, 70), (8, 800, 80)]
    att = [(5, 50, 50), (6, 50, 60), (7, 100, 70), (8, 400, 80)]
    unatt = [tuple(f32(v) for v in r) for r in unatt]
    att = [tuple(f32(v) for v in r) for r in att]
    curve = transmission(att, unatt, 1.0)
    d = f32(D_DEFAULT)
    for lam, T in curve:
        mu = f32(-math.log(T) / d)
        print(repr(lam), repr(T), "|" + single_to_text(lam) + "  " + single_to_text(T) + " |",
              "|" + single_to_text(lam) + "  " + single_to_text(mu) + " |",
              "|" + single_to_text(f32(math.log(lam))) + "  " + single_to_text(f32(math.log(mu))) + " |")


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "small":
        small()
    else:
        here = os.path.dirname(os.path.abspath(__file__))
        demo(sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "demo"))
