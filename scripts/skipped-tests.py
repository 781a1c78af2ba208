#!/usr/bin/python3
"""Lists the tests a ctest run skipped, each with its reason.

    skipped-tests.py RUN_NAME JUNIT_FILE

JUNIT_FILE is what `ctest --output-junit` wrote. The reason is the skip's
own words: the line a journey prints ("journey skipped: ..."), the message
of a GoogleTest skip, else what ctest noted. Prints nothing when nothing
was skipped. Exit status: 1 when a test was skipped for a reason that a
package could supply (what CI must not let through), else 0; 2 when the
file cannot be read.
"""
import re
import sys
import xml.etree.ElementTree as ET

# Causes no package can supply: the machine itself lacks them.
UNSUPPLIABLE = (
    re.compile(r"\bno audio (output|device)\b", re.IGNORECASE),
)


def reason(case):
    out = case.findtext("system-out") or ""
    lines = out.splitlines()
    for line in lines:
        if line.startswith("journey skipped: "):
            return line[len("journey skipped: "):].strip()
    # GoogleTest: "file.cpp:57: Skipped", the message, "[  SKIPPED ] ..."
    for i, line in enumerate(lines):
        if line.rstrip().endswith(": Skipped"):
            words = []
            for more in lines[i + 1:]:
                if more.startswith("[  SKIPPED ]"):
                    break
                if more.strip():
                    words.append(more.strip())
            if words:
                return " ".join(words)
    skipped = case.find("skipped")
    why = skipped.get("message", "") if skipped is not None else ""
    return why or "no reason given"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    run, path = sys.argv[1], sys.argv[2]
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as e:
        print("skipped-tests: %s: %s" % (path, e), file=sys.stderr)
        return 2
    cases = root.iter("testcase")
    skipped = [(c.get("name"), reason(c)) for c in cases if c.find("skipped") is not None]
    if not skipped:
        return 0
    print("Skipped in %s (%d):" % (run, len(skipped)))
    blocking = 0
    for name, why in sorted(skipped):
        allowed = any(p.search(why) for p in UNSUPPLIABLE)
        blocking += not allowed
        print("  %s: %s%s" % (name, why, " (no package supplies this)" if allowed else ""))
    return 1 if blocking else 0


if __name__ == "__main__":
    sys.exit(main())
