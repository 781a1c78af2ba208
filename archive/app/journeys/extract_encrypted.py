"""An archive opened from the command line, extracted whole through
Edit > Extract; its encrypted entries ask for their password (a wrong one
first). What lands on disk is compared with unzip's extraction."""
import filecmp
import os
import re
import shutil
import subprocess

import journey
from journey import JourneyFailure

SECRET = "Tr0ub4dor&3x"

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs"), exist_ok=True)
    files = {"readme.txt": "plain text\n", "docs/one.txt": "first secret\n" * 200, "docs/two.txt": "second\n"}
    for name, text in files.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    archive = os.path.join(j.folder("in"), "mixed.zip")
    zipcli = j.program("zipcli")
    j.run([zipcli, "add", archive, "--dirnames", "readme.txt"], cwd=src)
    j.run([zipcli, "add", archive, "--dirnames", "--password", SECRET, "docs/one.txt", "docs/two.txt"], cwd=src)

    # Registered first (the -s verb), so the start offers no association.
    j.run([j.program(), "-s", "register"])
    app = j.start([archive])
    main = app.window(re.compile(r"Mixed\.zip - Arvok"))
    app.menu("Edit", "Extract")
    dlg = app.window("Extract")
    out = j.folder("out")
    dlg.find("text", "Extract To").set_text(out)
    dlg.find("radio button", "All Files").check()
    dlg.button("Extract").press()

    ask = app.window("Password")
    ask.entry("Password").type("wrong")
    ask.button("OK").press()
    app.wait_closed(ask)
    again = app.window("Password")
    prompt = " ".join(l.name for l in again.find_all("label", re.compile(".*")))
    if "wrong" not in prompt:
        raise JourneyFailure("the second box does not say the password was wrong: %r" % prompt)
    again.entry("Password").type(SECRET)
    again.button("OK").press()
    app.wait_closed(again)
    app.check()
    app.quit()

    want = j.folder("unzip")
    got = subprocess.run(["unzip", "-q", "-P", SECRET, archive, "-d", want], capture_output=True, text=True)
    if got.returncode != 0:
        raise JourneyFailure("unzip failed: %s" % got.stderr)
    cmp = filecmp.dircmp(out, want)
    if cmp.left_only or cmp.right_only or cmp.diff_files or cmp.subdirs.get("docs") is None or \
            cmp.subdirs["docs"].diff_files or cmp.subdirs["docs"].left_only or cmp.subdirs["docs"].right_only:
        raise JourneyFailure("extraction differs from unzip's: %s" % cmp.report())
    with open(os.path.join(out, "docs/one.txt")) as f:
        if f.read() != files["docs/one.txt"]:
            raise JourneyFailure("docs/one.txt differs from its source")
