#!/usr/bin/env python3
"""Checks that no folder includes a header of a folder above it, and that no
library of a layer links a library of a layer above it.

Layers, bottom up: vga; platform; toolkit; core; graphs and files (side
by side); analysis (the Calcular commands and the experiments' pipelines);
app. science/ stands apart: it includes nothing of the program, and every
layer from core up may use it. setup/ (talmiron) may use vga and platform
only. web/ holds the web page's own sources of the program, at the level
of platform and science: it may use vga, platform and science. tests/,
bench/ and tools/ may use everything.

The links are read from the top CMakeLists.txt: a library or program whose
sources all lie in one of these folders belongs to it (sources named
directly or through a file(GLOB) variable), and each target_link_libraries
of it may name only libraries of folders it may include.

usage: tools/check_layers.py [SOURCE_DIR]   exit status 0, or 1 with one
line per fault
       tools/check_layers.py --house [SOURCE_DIR]   the house: each folder
from the top down, its files and lines, its share of the program, and the
folders it includes with how many includes of each
"""
import collections
import pathlib
import re
import sys

RANK = {"vga": 0, "platform": 1, "toolkit": 2, "core": 3, "graphs": 4,
        "files": 4, "analysis": 5, "app": 6}
# science/ is below core but beside the drawing layers, and uses none.
SCIENCE_USERS = {"core", "graphs", "files", "analysis", "app"}
ALLOWED = {"setup": {"vga", "platform", "setup"}, "science": {"science"},
           "web": {"vga", "platform", "science", "web"}}
FOLDERS = list(RANK) + list(ALLOWED)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')
COMMAND = re.compile(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(([^()]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE",
                 "LINK_INTERFACE_LIBRARIES"}


def may_use(folder: str, target: str) -> bool:
    """Whether code of `folder` may use code of `target`."""
    if folder in ALLOWED:
        return target in ALLOWED[folder]
    if target == "science":
        return folder in SCIENCE_USERS
    if target not in RANK:
        return False
    return RANK[target] < RANK[folder] or target == folder


def include_faults(root: pathlib.Path) -> list:
    faults = []
    for folder in FOLDERS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                m = INCLUDE.match(line)
                if m and not may_use(folder, m.group(1)):
                    faults.append(f"{path.relative_to(root)}:{number}: "
                                  f"{folder}/ includes {m.group(1)}/")
    return faults


def without_comments(text: str) -> str:
    """The CMake text with its comments blanked (line numbers kept)."""
    out = []
    for line in text.splitlines():
        quoted = False
        for i, c in enumerate(line):
            if c == '"' and (i == 0 or line[i - 1] != "\\"):
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        out.append(line)
    return "\n".join(out)


def source_folder(item: str, globs: dict):
    """The layer folder of one source argument, or None."""
    m = re.fullmatch(r"\$\{(\w+)\}", item)
    if m:
        return globs.get(m.group(1))
    first = item.split("/", 1)[0]
    return first if "/" in item and first in FOLDERS else None


def link_faults(root: pathlib.Path) -> list:
    cmake = root / "CMakeLists.txt"
    if not cmake.is_file():
        return []
    text = without_comments(cmake.read_text(encoding="utf-8"))
    commands = []
    for m in COMMAND.finditer(text):
        line = text.count("\n", 0, m.start()) + 1
        commands.append((m.group(1).lower(), m.group(2).split(), line))

    globs = {}  # variable -> folder
    owner = {}  # target -> folder
    for name, args, _ in commands:
        if name == "file" and len(args) >= 3 and args[0] in ("GLOB", "GLOB_RECURSE"):
            folders = {p.split("/", 1)[0] for p in args[2:] if "/" in p}
            if len(folders) == 1 and folders <= set(FOLDERS):
                globs[args[1]] = folders.pop()
        elif name in ("add_library", "add_executable") and args:
            folders = {source_folder(a, globs) for a in args[1:]}
            folders.discard(None)
            if len(folders) == 1:
                owner[args[0]] = folders.pop()

    faults = []
    for name, args, line in commands:
        if name != "target_link_libraries" or not args or args[0] not in owner:
            continue
        folder = owner[args[0]]
        for lib in args[1:]:
            if lib in LINK_KEYWORDS or lib not in owner:
                continue
            if not may_use(folder, owner[lib]):
                faults.append(f"CMakeLists.txt:{line}: {args[0]} ({folder}/) links "
                              f"{lib} ({owner[lib]}/)")
    return faults


def house(root: pathlib.Path) -> None:
    """Prints each folder, top down, with what it includes."""
    lines, files = collections.Counter(), collections.Counter()
    uses = collections.defaultdict(collections.Counter)
    for folder in FOLDERS:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            text = path.read_text(encoding="utf-8").splitlines()
            lines[folder] += len(text)
            files[folder] += 1
            for line in text:
                m = INCLUDE.match(line)
                if m and m.group(1) != folder:
                    uses[folder][m.group(1)] += 1
    total = sum(lines.values()) or 1
    order = sorted((f for f in FOLDERS if files[f]),
                   key=lambda f: (-RANK.get(f, {"science": -1}.get(f, 1.5)), f))
    for folder in order:
        used = ", ".join(f"{t} {n}" for t, n in
                         sorted(uses[folder].items(), key=lambda kv: (-kv[1], kv[0])))
        print(f"{folder + '/':11} {files[folder]:3} files {lines[folder]:6} lines "
              f"{100 * lines[folder] / total:3.0f} %  includes: {used or '-'}")


def main(root: pathlib.Path) -> int:
    faults = include_faults(root) + link_faults(root)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--house":
        house(pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else "."))
        sys.exit(0)
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".")))
