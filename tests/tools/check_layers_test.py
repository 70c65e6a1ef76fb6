#!/usr/bin/env python3
"""tools/check_layers.py on small source trees: a tree that keeps the layers
passes, and each fault planted in it (an include or a link that points up,
science or web using what they may not) is reported with its place.

usage: check_layers_test.py SOURCE_DIR   exit status 0 passed, 1 failed
"""
import pathlib
import subprocess
import sys
import tempfile

CMAKE = """\
# A layer library per folder, as the real build has them.
file(GLOB VGA_SRC CONFIGURE_DEPENDS vga/*.cpp)
add_library(kv_vga STATIC ${VGA_SRC} ${GEN}/font.cpp)
file(GLOB PLATFORM_SRC CONFIGURE_DEPENDS platform/*.cpp)
list(FILTER PLATFORM_SRC EXCLUDE REGEX "(window|web)\\\\.cpp$")
add_library(kv_platform STATIC ${PLATFORM_SRC})
target_link_libraries(kv_platform PUBLIC kv_vga)
file(GLOB SCIENCE_SRC CONFIGURE_DEPENDS science/*.cpp)
add_library(kv_science STATIC ${SCIENCE_SRC})
target_link_libraries(kv_science PRIVATE External::lib)
file(GLOB CORE_SRC CONFIGURE_DEPENDS core/*.cpp)
add_library(kv_core STATIC ${CORE_SRC})
target_link_libraries(kv_core
  PUBLIC kv_science kv_platform)  # links (kv_app) in a comment are no links
add_library(kv_graphs STATIC graphs/g.cpp)
target_link_libraries(kv_graphs PUBLIC kv_core)
add_library(kv_files STATIC files/f.cpp)
target_link_libraries(kv_files PUBLIC kv_core)
add_executable(kelvano app/main.cpp)
target_link_libraries(kelvano PRIVATE kv_files kv_graphs)
add_executable(tool tools/tool.cpp)
target_link_libraries(tool PRIVATE kelvano)
"""

FILES = {
    "vga/screen.h": "#pragma once\n",
    "vga/screen.cpp": '#include "vga/screen.h"\n',
    "platform/disk.cpp": '#include <cstdio>\n#include "vga/screen.h"\n',
    "science/fit.cpp": '#include "science/fit.h"\n',
    "core/state.cpp": '#include "platform/disk.h"\n#include "science/fit.h"\n',
    "graphs/g.cpp": '#include "core/state.h"\n',
    "files/f.cpp": '#include "core/state.h"\n',
    "app/main.cpp": '#include "files/f.h"\n#include "graphs/g.h"\n',
    "web/source.cpp": '#include "science/fit.h"\n#include "platform/disk.h"\n',
    "tools/tool.cpp": '#include "app/app.h"\n',
}

# (what, file, text put in its place or appended, the line reported)
PLANTED = [
    ("a lower layer includes a higher one", "vga/screen.cpp",
     '#include "vga/screen.h"\n#include "platform/disk.h"\n',
     "vga/screen.cpp:2: vga/ includes platform/"),
    ("side by side folders include each other", "files/f.cpp",
     '#include "graphs/g.h"\n', "files/f.cpp:1: files/ includes graphs/"),
    ("science includes the program", "science/fit.cpp",
     '#include "core/state.h"\n', "science/fit.cpp:1: science/ includes core/"),
    ("web includes a layer above platform", "web/source.cpp",
     '#include "science/fit.h"\n#include "toolkit/menu.h"\n',
     "web/source.cpp:2: web/ includes toolkit/"),
    ("a lower library links a higher one", "CMakeLists.txt",
     CMAKE + "target_link_libraries(kv_platform PRIVATE kv_core)\n",
     "CMakeLists.txt:23: kv_platform (platform/) links kv_core (core/)"),
    ("side by side libraries link each other", "CMakeLists.txt",
     CMAKE.replace("target_link_libraries(kv_files PUBLIC kv_core)",
                   "target_link_libraries(kv_files PUBLIC kv_graphs)"),
     "CMakeLists.txt:18: kv_files (files/) links kv_graphs (graphs/)"),
    ("science links the program", "CMakeLists.txt",
     CMAKE + "target_link_libraries(kv_science PUBLIC kv_vga)\n",
     "CMakeLists.txt:23: kv_science (science/) links kv_vga (vga/)"),
]


def make_tree(root: pathlib.Path, change=None):
    files = dict(FILES, **{"CMakeLists.txt": CMAKE})
    if change:
        files[change[0]] = change[1]
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")


def run(checker: pathlib.Path, root: pathlib.Path):
    r = subprocess.run([sys.executable, str(checker), str(root)], capture_output=True, text=True)
    return r.returncode, r.stdout.splitlines()


def main(source: pathlib.Path) -> int:
    checker = source / "tools" / "check_layers.py"
    failed = 0
    with tempfile.TemporaryDirectory(prefix="kv-layers-") as tmp:
        clean = pathlib.Path(tmp) / "clean"
        make_tree(clean)
        status, lines = run(checker, clean)
        if (status, lines) != (0, []):
            print(f"FAIL: a tree that keeps the layers: status {status}, {lines}")
            failed += 1
        for i, (what, name, text, want) in enumerate(PLANTED):
            root = pathlib.Path(tmp) / f"planted{i}"
            make_tree(root, (name, text))
            status, lines = run(checker, root)
            if (status, lines) != (1, [want]):
                print(f"FAIL: {what}: status {status}, {lines}, wanted 1 and [{want!r}]")
                failed += 1
            else:
                print(f"ok: {what}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))
