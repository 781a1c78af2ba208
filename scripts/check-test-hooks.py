#!/usr/bin/env python3
"""Checks that test hooks stay out of what ships.

Hooks for tests (fault injection, state inspection, replaced services, a
point where a test tool may stop the program) are declared in a testing
header, `<Name>Testing.h`, beside the public one. It may be included by:

- tests and the test helpers (any `tests/` folder, `testsupport/`),
  the developer tools and benchmarks (`tools/`, `bench/`): never shipped;
- another testing header (one builds on the other);
- the sources of the module the header belongs to (the folder that holds
  its `include/` folder, or its own folder): they define the hooks; but
  not a header of that module, which would hand the hooks on to every
  program that includes it.

Anything else that includes one is reported. So is program code that
reads a test variable from its environment (getenv, secure_getenv,
qgetenv, qEnvironmentVariable, qEnvironmentVariableIsSet and their kin,
of a name holding "TEST", written there or held in a constant of the
file), and a header outside the test places that declares a hook: a
function named Fail...At/Nth/Next/After or ...ForTests (inline, static,
with an attribute, over several lines), or a public variable named
...Hook or so (`std::function<...> openHook;`). A program behaves the
same under a test as for a user, and a test tool sets a hook instead
(storage/SaveMarkTesting.h's SetKillPointHook).

Usage: check-test-hooks.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when all is well, 1 with one line per place.
"""
import os
import re
import sys

SKIP_DIRS = {".git", ".ci"}
TEST_PLACES = ("tests", "testsupport", "tools", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]*Testing\.h)[">]')
ENV_READ = re.compile(r"\b(?:(?:std::)?(?:secure_)?getenv|qgetenv|qEnvironmentVariable\w*)\s*\(\s*([^,)]*)")
# A hook declared in a public header: a function that makes later calls fail
# (FailNthCall, FailAssociationWriteAt) or says it is there for tests, or a
# public variable a test sets (openHook).
HOOK_NAME = r"(Fail\w*(?:At|Nth\w*|Next\w*|After\w*)|\w*For(?:Tests?|Testing))"
HOOK_DECLARATION = re.compile(r"(?:^|[;{}])\s*(?:\[\[[^\]]*\]\]\s*)*(?:(?:static|inline|extern|virtual|constexpr)\s+)*"
                              r"[\w:<>,*&\s]+?[\s*&]" + HOOK_NAME + r"\s*\([^;{]*\)[^;{]*[;{]", re.S)
HOOK_VARIABLE = re.compile(r"(?:^|[;{}])\s*(?:(?:static|inline|extern)\s+)*(?:std::function\s*<[^;]*>|[\w:]+\s*\(\s*\*)"
                           r"\s*\(?\s*(\w*(?:[Hh]ook|ForTests?)\w*)\b(?!_)[^;(]*;", re.S)


def strip(text):
    """Comments blanked, lines kept; literals kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def test_variable(arg, code):
    """The name of the variable read, when it holds TEST: written there or
    held in a constant of the file (`constexpr char kVar[] = "..."`)."""
    arg = arg.strip()
    m = re.fullmatch(r'"([^"]*)"', arg)
    if m:
        return m.group(1) if "TEST" in m.group(1) else None
    if re.fullmatch(r"\w+", arg):
        held = re.search(r"\b" + arg + r'\b\s*(?:\[\s*\])?\s*(?:=\s*|[({]\s*)"([^"]*)"', code)
        if held and "TEST" in held.group(1):
            return held.group(1)
    return None


def in_public_header(path):
    """A header other modules include: one in an include/ folder."""
    return path.endswith((".h", ".hpp")) and not path.endswith("Testing.h") and "include" in path.split(os.sep)


def in_header(path):
    return path.endswith((".h", ".hpp")) and not path.endswith("Testing.h")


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
            code = strip(f.read())
        yield from includes(path, code, headers)
        yield from hooks(path, code)
        for v in ENV_READ.finditer(code):
            name = test_variable(v.group(1), code)
            if name:
                yield path, line_of(code, v.start()), (
                    "reads the test variable %s; the program must not: let the test tool set a hook declared in a "
                    "*Testing.h (as SetKillPointHook)" % name)


def line_of(code, pos):
    return code.count("\n", 0, pos) + 1


def includes(path, code, headers):
    if path.endswith("Testing.h"):
        return
    for number, line in enumerate(code.split("\n"), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        found = [h for h in headers.get(os.path.basename(m.group(1)), []) if h.endswith(m.group(1))]
        if in_public_header(path) or not any(path.startswith(module_of(h) + os.sep) for h in found):
            yield path, number, ("includes the test hooks of %s; only tests, test tools and the sources of the "
                                 "module that defines them may (not its headers): move what it needs into a public "
                                 "header, or this code into a test" % m.group(1))


def hooks(path, code):
    if not in_header(path):
        return
    for pattern in (HOOK_DECLARATION, HOOK_VARIABLE):
        for d in pattern.finditer(code):
            if d.group(1).endswith("_"):
                continue  # a private member: only the class and its testing header reach it
            yield path, line_of(code, d.start(1)), ("declares the test hook %s in a header programs include; "
                                                    "declare it in a *Testing.h beside it" % d.group(1))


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
