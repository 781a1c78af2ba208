#!/usr/bin/env python3
"""Checks that test hooks stay out of what ships.

Hooks for tests (fault injection, state inspection, replaced services, a
point where a test tool may stop the program) are declared in a testing
header, `<Name>Testing.h`, beside the public one. It may be included by:

- tests and the test helpers (any `tests/` folder, `testsupport/`),
  the developer tools and benchmarks (`tools/`, `bench/`): never shipped;
- another testing header (one builds on the other);
- the sources of the module the header belongs to (the folder that holds
  its `include/` folder, or its own folder): they define the hooks.

Anything else that includes one is reported. So is program code that
reads a test variable from its environment (getenv of a name holding
"TEST"), and a header outside the test places that declares a hook (a
function named Fail... or ...ForTests): a program behaves the same under a test as for a user, and a
test tool sets a hook instead (storage/SaveMarkTesting.h's
SetKillPointHook).

Usage: check-test-hooks.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when all is well, 1 with one line per place.
"""
import os
import re
import sys

SKIP_DIRS = {".git", ".ci"}
TEST_PLACES = ("tests", "testsupport", "tools", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]*Testing\.h)[">]')
TEST_VARIABLE = re.compile(r'\bgetenv\s*\(\s*"([^"]*TEST[^"]*)"')
# A hook declared in a public header: a function that makes later calls fail
# (FailNthCall, FailAssociationWriteAt) or says it is there for tests.
HOOK_DECLARATION = re.compile(r"^\s*(?:static\s+)?[\w:<>]+\s+(Fail\w*(?:At|Nth\w*|Next\w*|After\w*)|\w*For(?:Tests?|Testing))\s*\([^;{]*\)\s*;")


def sources(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith((".cpp", ".h", ".hpp", ".cc", ".c")):
                yield os.path.relpath(os.path.join(folder, name), root)


def in_test_place(path):
    return any(part in TEST_PLACES for part in path.split(os.sep)[:-1])


def module_of(header):
    """The folder whose sources may include header: the one that holds its include/."""
    parts = header.split(os.sep)
    if "include" in parts:
        return os.sep.join(parts[:parts.index("include")])
    return os.sep.join(parts[:-1])


def places(root):
    files = list(sources(root))
    headers = {}
    for path in files:
        if path.endswith("Testing.h"):
            headers.setdefault(os.path.basename(path), []).append(path)
    for path in files:
        if in_test_place(path):
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            code = line.split("//", 1)[0]
            m = INCLUDE.match(code)
            if m and not path.endswith("Testing.h"):
                found = [h for h in headers.get(os.path.basename(m.group(1)), []) if h.endswith(m.group(1))]
                if not any(path.startswith(module_of(h) + os.sep) for h in found):
                    yield path, number, ("includes the test hooks of %s; only tests, test tools and the module "
                                         "that defines them may: move what it needs into a public header, or this "
                                         "code into a test" % m.group(1))
            d = HOOK_DECLARATION.match(code)
            if d and path.endswith((".h", ".hpp")) and not path.endswith("Testing.h"):
                yield path, number, ("declares the test hook %s in a header programs include; declare it in a "
                                     "*Testing.h beside it" % d.group(1))
            v = TEST_VARIABLE.search(code)
            if v:
                yield path, number, ("reads the test variable %s; the program must not: let the test tool set a "
                                     "hook declared in a *Testing.h (as SetKillPointHook)" % v.group(1))


def self_test():
    """The rules on a small tree of their own: (file, text, reported)."""
    import tempfile
    cases = [
        ("m/include/m/HookTesting.h", "void FailWriteAt(int n);", False),
        ("m/include/m/Hook.h", "void FailWriteAt(int n);", True),
        ("m/src/Hook.cpp", '#include "m/HookTesting.h"', False),
        ("other/src/Use.cpp", '#include "m/HookTesting.h"', True),
        ("other/tests/use_test.cpp", '#include "m/HookTesting.h"', False),
        ("tools/t/t.cpp", '#include "m/HookTesting.h"', False),
        ("other/src/Env.cpp", 'const char* v = std::getenv("APP_TEST_MODE");', True),
    ]
    with tempfile.TemporaryDirectory() as root:
        for path, text, _ in cases:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text + "\n")
        found = {p for p, _, _ in places(root)}
    wrong = [path for path, _, reported in cases if (path in found) != reported]
    for path in wrong:
        print("check-test-hooks.py: its own case %s was judged wrongly" % path)
    return not wrong


def main():
    if not self_test():
        return 2
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(places(root))
    for path, number, why in found:
        print("%s:%d: %s" % (path, number, why))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
