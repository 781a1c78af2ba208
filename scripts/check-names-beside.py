#!/usr/bin/env python3
"""Checks that no program code makes the name of a work file beside a target
by hand.

A temporary or work file written beside a target is named by
plat::io::HiddenNameBeside (platform/TempNames.h), which cuts the target's
name so that the whole fits the folder's limit on a name's length. A name
made by adding an ending to a path (`target + ".XXXXXX"`, `path + ".tmp"`)
fails for the longest names the disk takes, and a writer that then falls
back to writing the target itself leaves a partial file on a failure.

Every C++ file of the tree is read, except tests, the test helpers and the
benchmarks (their scratch names are made in folders of their own). A string
literal that is added to something (`+ "..."`), starts with "." or "~", and
ends as a work file's name does (a mkstemp template, .tmp, .part, .work,
.new, .bak, .swp, "~") is reported, unless it is the suffix given to
HiddenNameBeside on that line. A fixed name inside a folder
(`dir + "/.ndxrun.XXXXXX"`) is not: its literal holds the "/".

Usage: check-names-beside.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when no such name is made, 1 with one line per place.
"""
import os
import re
import sys

SKIP_DIRS = {".git", ".ci", "tests", "testsupport", "bench"}
LITERAL = re.compile(r'\+\s*"([.~][^"/\\]*)"')
WORK_END = re.compile(r"(X{6}|\.tmp|\.part|\.work|\.new|\.bak|\.swp|~)$", re.IGNORECASE)


def places(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = line.split("//", 1)[0]
                    if "HiddenNameBeside(" in code:
                        continue  # a suffix given to the one function that makes such names
                    for m in LITERAL.finditer(code):
                        if WORK_END.search(m.group(1)):
                            yield os.path.relpath(path, root), number, m.group(1)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(places(root))
    for path, number, literal in found:
        print('%s:%d: the work file name "...%s" is made by hand; use plat::io::HiddenNameBeside' % (path, number, literal))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
