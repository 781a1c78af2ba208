#!/usr/bin/env python3
"""The test-hooks check on a small tree of its own: each way a hook or a
test variable reaches what ships is reported, and the places allowed to
hold them are not."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checks  # noqa: E402

hooks = checks.load("check-test-hooks")

# (file, text, whether it is reported)
CASES = [
    # Who includes a testing header.
    ("m/include/m/HookTesting.h", "#pragma once\nvoid FailWriteAt(int n);", False),
    ("m/src/Hook.cpp", '#include "m/HookTesting.h"', False),
    ("m/src/HookPages.h", '#include "m/HookTesting.h"', False),  # a private header of the module
    ("m/include/m/Hook.h", '#include "m/HookTesting.h"', True),  # its public header hands them on
    # Test variables read by program code.
    ("a/src/Env.cpp", 'const char* v = std::getenv("APP_TEST_MODE");', True),
    ("a/src/QEnv.cpp", 'const QByteArray v = qgetenv("APP_TEST_MODE");', True),
    ("a/src/QSet.cpp", 'if (qEnvironmentVariableIsSet("APP_TEST_SLOW")) Slow();', True),
    ("a/src/Held.cpp", 'constexpr char kVar[] = "APP_TEST_MODE";\nconst char* v = std::getenv(kVar);', True),
    ("a/src/Home.cpp", 'constexpr char kHome[] = "HOME";\nconst char* v = std::getenv(kHome);', False),
    ("a/tests/env_test.cpp", 'const char* v = std::getenv("APP_TEST_MODE");', False),
    # Hooks declared in a header programs include.
    ("b/include/b/Inline.h", "inline void FailWriteAt(int n) { g_at = n; }", True),
    ("b/include/b/Attr.h", "[[nodiscard]] bool FailNextOpen();", True),
    ("b/include/b/Lines.h", "void FailReadAt(\n    int n,\n    int err);", True),
    ("b/include/b/Variable.h", "struct Table {\n  std::function<int(const std::string&, int)> openHook;\n};", True),
    ("b/include/b/Private.h", "class W {\n  std::function<void()> startHook_;\n};", False),
    ("b/include/b/Plain.h", "bool Failed();\nint OpenAt(int n);", False),
]


def run():
    with tempfile.TemporaryDirectory() as root:
        for path, text, _ in CASES:
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text + "\n")
        found = {p for p, _, _ in hooks.places(root)}
    return ["%s %s" % (path, "is not reported" if reported else "is reported")
            for path, _, reported in CASES if (path in found) != reported]


if __name__ == "__main__":
    sys.exit(checks.report("check_test_hooks_test", run()))
