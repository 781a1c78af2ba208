#!/usr/bin/env python3
"""Checks that every module links only to modules on its own floor or above.

The floors are the module list of docs/ARCHITECTURE.md ("Layers and
modules"), top to bottom: a module may link to a module listed before it,
never to one listed after it. Every CMakeLists.txt of the tree is read; a
target belongs to the module whose folder holds the CMakeLists.txt that
makes it (the longest listed folder that contains it), and each name given
to target_link_libraries, or as LIBS to suite_test and suite_fuzz, that is
one of our own targets is checked. A test may load a program built further
down (add_dependencies), but it links only to what its module may link to,
and to the test helpers (testsupport), which every test links.

Usage: check-module-order.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when the order holds, 1 with one line per arrow that runs
back up, 2 when the module list or a file cannot be read.
"""
import os
import re
import sys

ARCHITECTURE = "docs/ARCHITECTURE.md"
TEST_HELPERS = "testsupport"
SKIP_DIRS = {".git", ".ci"}


def floors(root):
    """The module folders of the architecture's list, in order."""
    with open(os.path.join(root, ARCHITECTURE), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^## Layers and modules\n(.*?)^## ", text, re.S | re.M)
    if not m:
        raise ValueError(ARCHITECTURE + ' has no "Layers and modules" section')
    order = []
    for line in m.group(1).splitlines():
        # A module's line starts the code block's row: four spaces, its folder.
        row = re.match(r"^    ([a-z][\w/]*?)/?\s{2,}\S", line)
        if row:
            order.append(row.group(1))
    if not order:
        raise ValueError(ARCHITECTURE + " lists no module")
    return order


def module_of(folder, order):
    """The listed module whose folder holds folder, longest match; None outside."""
    best = None
    for i, m in enumerate(order):
        if folder == m or folder.startswith(m + "/"):
            if best is None or len(m) > len(order[best]):
                best = i
    return best


def commands(text):
    """(name, [arguments]) of each command in a CMake file, comments dropped."""
    text = re.sub(r"#[^\n]*", "", text)
    for m in re.finditer(r"\b([A-Za-z_]\w*)\s*\(", text):
        depth, i = 1, m.end()
        while i < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        body = text[m.end():i - 1]
        yield m.group(1).lower(), re.findall(r'"[^"]*"|[^\s]+', body)


def linked_names(arg):
    """Our possible target names in one argument ($<...,name> unwrapped)."""
    arg = arg.strip('"')
    for name in re.findall(r"[A-Za-z_][\w.+-]*", re.sub(r"\$\{[^}]*\}", " ", arg.split(",")[-1]
                                                        if arg.startswith("$<") else arg)):
        yield name


def scan(root, order):
    defined = {}  # target -> module index
    tests = set()  # targets that are tests
    links = []    # (file, module index of the linking target, linked name)
    files = []
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith("build"))
        if "CMakeLists.txt" in filenames:
            files.append(os.path.join(dirpath, "CMakeLists.txt"))
    parsed = []
    for path in files:
        folder = os.path.relpath(os.path.dirname(path), root).replace(os.sep, "/")
        mod = module_of(folder, order)
        with open(path, encoding="utf-8") as f:
            cmds = list(commands(f.read()))
        parsed.append((path, mod, cmds))
        for name, args in cmds:
            if name in ("add_library", "add_executable") and args and mod is not None:
                defined.setdefault(args[0], mod)
                if "/tests/" in "/" + folder + "/":
                    tests.add(args[0])
            if name in ("suite_test", "suite_fuzz") and args:
                tests.add(args[0])
    for path, mod, cmds in parsed:
        for name, args in cmds:
            test = args and args[0] in tests
            if name == "target_link_libraries" and args:
                owner = defined.get(args[0], mod)
                items = args[1:]
            elif name in ("suite_test", "suite_fuzz") and "LIBS" in args:
                owner = mod
                rest = args[args.index("LIBS") + 1:]
                stop = [i for i, a in enumerate(rest) if a in ("LABELS", "CORPUS", "SECONDS", "QT")]
                items = rest[:stop[0]] if stop else rest
            else:
                continue
            if owner is None:
                continue
            for item in items:
                for linked in linked_names(item):
                    if linked in defined:
                        links.append((os.path.relpath(path, root), owner, args[0], linked, test))
    return defined, links


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    try:
        order = floors(root)
        defined, links = scan(root, order)
    except (OSError, ValueError) as e:
        print("check-module-order: " + str(e), file=sys.stderr)
        return 2
    wrong = 0
    helpers = order.index(TEST_HELPERS) if TEST_HELPERS in order else None
    for path, owner, target, linked, test in links:
        if test and defined[linked] == helpers:
            continue
        if defined[linked] > owner:
            wrong += 1
            print("check-module-order: %s: %s (%s) links to %s (%s), a module below it"
                  % (path, target, order[owner], linked, order[defined[linked]]))
    if wrong:
        print("check-module-order: a module may link only to modules above it in "
              + ARCHITECTURE + "'s list", file=sys.stderr)
        return 1
    print("check-module-order: %d links of %d targets follow the %d floors" % (len(links), len(defined), len(order)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
