#!/usr/bin/env python3
"""Expected values for the .xry reader tests, computed on their own.

For every .xry file in a folder prints, per series: the number of values
that are not NAN, the angle of the first and the last of them
(start + row * step, the step from the angle axis line or, where that is 0,
from the series parameter line), their rates, and the 2d used
(564.02 pm where the file stores 0). Lines are split naively; the script
only relies on the fixed positions (lines 5 and 18) and on the parameter
and crystal lines following the value rows.

usage: tools/xry_expect.py [FOLDER]   (default tests/data/real/xry)
"""
import pathlib
import sys


def main(folder: pathlib.Path) -> None:
    for path in sorted(folder.glob("*.xry")):
        lines = path.read_bytes().decode("latin-1").split("\r\n")
        beta = [float(w) for w in lines[4].split()]
        s, n = (int(w) for w in lines[17].split())
        rows = [lines[18 + i].split("\t")[:s] for i in range(n)]
        params = [lines[18 + n + k].split() for k in range(s)]
        two_d = float(lines[18 + n + s].split()[0]) or 564.02
        print(f"{path.name}: {s} series x {n} rows, 2d {two_d}")
        for k in range(s):
            step = beta[3] if beta[3] != 0 else float(params[k][4])
            used = [(i, float(r[k])) for i, r in enumerate(rows) if r[k].strip() != "NAN"]
            if not used:
                print(f"  series {k + 1}: 0 values")
                continue
            (i0, r0), (i1, r1) = used[0], used[-1]
            print(f"  series {k + 1}: {len(used)} values, angle {beta[0] + i0 * step:.6g} .. "
                  f"{beta[0] + i1 * step:.6g}, rate {r0:g} .. {r1:g}, params {' '.join(params[k])}")


if __name__ == "__main__":
    main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                      pathlib.Path(__file__).resolve().parent.parent / "tests/data/real/xry"))
