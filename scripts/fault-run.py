#!/usr/bin/env python3
"""Puts each fault of a list into the code, one at a time, builds the given
test targets, runs them, and prints which test failed first (or SURVIVED).
The file is restored after each fault. Usage:
  scripts/fault-run.py FAULTS.py BUILD_DIR
FAULTS.py defines FAULTS = [(name, file, old, new, [targets]), ...].
FAULT_RUN_JOBS sets the build's jobs (4 when not set)."""
import os
import re
import subprocess
import sys

faults_file, build = sys.argv[1], sys.argv[2]
plan = {}
exec(open(faults_file).read(), plan)
root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
for name, path, old, new, targets in plan["FAULTS"]:
    full = os.path.join(root, path)
    text = open(full).read()
    if text.count(old) != 1:
        print("%-40s %-50s NOT APPLIED (%d matches)" % (name, path, text.count(old)), flush=True)
        continue
    open(full, "w").write(text.replace(old, new))
    try:
        b = subprocess.run(["cmake", "--build", build, "-j" + os.environ.get("FAULT_RUN_JOBS", "4"), "--target"] + targets,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if b.returncode != 0:
            print("%-40s %-50s BUILD FAILED" % (name, path), flush=True)
            continue
        killed = []
        for t in targets:
            if not os.path.exists(os.path.join(build, "bin", t)):
                continue
            r = subprocess.run([os.path.join(build, "bin", t)], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace", timeout=900)
            if r.returncode != 0:
                failed = sorted(set(re.findall(r"^\[  FAILED  \] (\S+) \(", r.stdout, re.M)))
                killed += failed or [t + " (exit %d)" % r.returncode]
        print("%-40s %-50s %s" % (name, path, ", ".join(killed) if killed else "SURVIVED"), flush=True)
    finally:
        open(full, "w").write(text)
