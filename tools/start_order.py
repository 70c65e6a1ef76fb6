#!/usr/bin/env python3
"""Writes tools/start-order.txt: the functions of kelvano that a start runs,
in the order they are first run, for the linker to lay out first and
together (lld's --symbol-ordering-file; CMakeLists.txt, KELVANO_START_ORDER).

A start maps the program's code a few pages at a time as it first runs it;
with the start's functions side by side it maps a few stretches of pages
instead of one in every part of the program.

Usage: tools/start_order.py [BUILD_DIR] [OUT]
  BUILD_DIR  the build folder holding kelvano and demo/ (default: build)
  OUT        the list to write (default: tools/start-order.txt)

Runs the program under valgrind's callgrind, headless with an empty key
script on a copy of the demo folder, once with its title font and once
without (the program's own copy then), and keeps the mangled names of the
functions callgrind saw run in the program's own file. Run it again when the
start changes much: a name the program no longer has is passed over, and a
function new to the start is only laid out elsewhere, so a stale list costs
a little time and nothing else.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def start_functions(program, demo, font):
    with tempfile.TemporaryDirectory() as work:
        drive = os.path.join(work, "drive")
        shutil.copytree(demo, drive)
        if not font:
            for name in os.listdir(drive):
                if name.lower() == "f1s16x32.bin":
                    os.remove(os.path.join(drive, name))
        keys = os.path.join(work, "empty.keys")
        open(keys, "w").close()
        out = os.path.join(work, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--demangle=no",
             "--callgrind-out-file=" + out, program, "--keys", keys, "--drive-c", drive],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return functions_of(out, os.path.realpath(program))


def functions_of(callgrind_out, program):
    """The functions of `program` in a callgrind file, in the order of their
    numbers (callgrind numbers a function when it is first seen)."""
    objects, names, object_of = {}, {}, {}
    current = callee = None
    with open(callgrind_out) as f:
        for line in f:
            line = line.rstrip("\n")
            m = re.match(r"^(ob|cob)=\((\d+)\)(?: (.*))?$", line)
            if m:
                kind, number, name = m.groups()
                if name:
                    objects[number] = name
                if kind == "ob":
                    current, callee = objects.get(number), None
                else:
                    callee = objects.get(number)
                continue
            m = re.match(r"^(fn|cfn)=\((\d+)\)(?: (.*))?$", line)
            if m:
                kind, number, name = m.groups()
                if name:
                    names[number] = name
                owner = current if kind == "fn" else (callee or current)
                if owner:
                    object_of.setdefault(number, owner)
                if kind == "cfn":
                    callee = None
    ours = [n for n, o in object_of.items()
            if n in names and os.path.realpath(o) == program
            and re.match(r"^[A-Za-z_][\w.$]*$", names[n])
            and not names[n].startswith("0x")]
    return [names[n] for n in sorted(ours, key=int)]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "start-order.txt")
    program = os.path.join(build, "kelvano")
    # The C library's entry and the start files' own, run before anything
    # callgrind counts.
    names = ["_start", "frame_dummy", "register_tm_clones"]
    for font in (True, False):
        for name in start_functions(program, os.path.join(build, "demo"), font):
            if name not in names:
                names.append(name)
    if not names:
        sys.exit("start_order.py: callgrind saw no function of " + program)
    with open(out, "w") as f:
        f.write("\n".join(names) + "\n")
    print(f"{len(names)} functions written to {out}")


if __name__ == "__main__":
    main()
