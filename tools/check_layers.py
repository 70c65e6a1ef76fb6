#!/usr/bin/env python3
"""Checks that no folder includes a header of a folder above it.

Layers, bottom up: vga; platform; toolkit; core; graphs and files (side
by side); analysis (the Calcular commands and the experiments' pipelines);
app. science/ stands apart: it includes nothing of the program, and every
layer from core up may use it. setup/ (talmiron) may use vga and platform
only. tests/, bench/ and tools/ may use everything.
"""
import pathlib
import re
import sys

RANK = {"vga": 0, "platform": 1, "toolkit": 2, "core": 3, "graphs": 4,
        "files": 4, "analysis": 5, "app": 6}
# science/ is below core but beside the drawing layers, and uses none.
SCIENCE_USERS = {"core", "graphs", "files", "analysis", "app"}
ALLOWED = {"setup": {"vga", "platform", "setup"}, "science": {"science"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def main(root: pathlib.Path) -> int:
    faults = []
    for folder in list(RANK) + list(ALLOWED):
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                if folder in ALLOWED:
                    bad = target not in ALLOWED[folder]
                elif target == "science":
                    bad = folder not in SCIENCE_USERS
                elif target not in RANK:
                    bad = True
                else:
                    bad = RANK[target] > RANK[folder] or (
                        RANK[target] == RANK[folder] and target != folder)
                if bad:
                    faults.append(f"{path.relative_to(root)}:{number}: {folder}/ includes {target}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")))
