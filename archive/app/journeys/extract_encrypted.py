"""A fresh profile: the association question comes with the first window
and is declined. An archive opened from the command line is extracted whole
through Edit > Extract; its encrypted entries ask for their password (a
wrong one first). What lands on disk is compared with unzip's extraction."""
import filecmp
import os
import re
import subprocess

import journey
from journey import JourneyFailure

SECRET = "Tr0ub4dor&3x"


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs"), exist_ok=True)
    files = {"readme.txt": "plain text\n", "docs/one.txt": "first secret\n" * 200, "docs/two.txt": "second\n"}
    for name, text in files.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    archive = os.path.join(j.folder("in"), "mixed.zip")
    zipcli = j.program("zipcli")
    j.run([zipcli, "add", archive, "--dirnames", "readme.txt"], cwd=src, timeout=60)
    j.run([zipcli, "add", archive, "--dirnames", "--password", SECRET, "docs/one.txt", "docs/two.txt"], cwd=src,
          timeout=60)

    # The classic encryption checks a password by one byte, so about one
    # wrong password in 256 passes that check (the data is then reported
    # damaged, and no second box comes). Our reader takes either of the two
    # check bytes writers use, which doubles those chances; the wrong one
    # typed is one that both unzip and our own engine reject at the check,
    # for both entries.
    wrong = None
    for k in range(200):
        cand = "wrong%d" % k
        t = subprocess.run(["unzip", "-t", "-P", cand, archive], capture_output=True, text=True,
                           stdin=subprocess.DEVNULL, timeout=60)
        if len(re.findall(r"skipping: .*incorrect password", t.stdout)) != 2:
            continue
        ours = subprocess.run([zipcli, "extract", archive, j.folder("probe%d" % k), "--dirnames", "--password", cand],
                              capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
        if len(re.findall(r"(?m)^message \d+: docs/\w+\.txt: wrong password$", ours.stdout + ours.stderr)) == 2:
            wrong = cand
            break
    if wrong is None:
        raise JourneyFailure("no wrong password found that the check rejects")

    app = j.start([archive])
    # A fresh profile: the question comes once the window is shown, every time.
    text = app.answer("No", title="Arvok")
    if "not currently associated with ZIP files" not in text:
        raise JourneyFailure("unexpected first box: %r" % text)
    main = app.window(re.compile(r"(?i)mixed\.zip - Arvok"))
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    out = j.folder("out")
    dlg.find("text", "Extract To").set_text(out)
    dlg.find("radio button", "All Files").check()
    dlg.find("check box", "Use Directory Names").check()
    dlg.button("Extract").press()

    ask = app.window("Password")
    ask.entry("Password").type(wrong)
    ask.button("OK").press()
    app.wait_closed(ask)
    again = app.window("Password")
    prompt = " ".join(l.text or l.name for l in again.find_all("label"))
    if "wrong" not in prompt:
        raise JourneyFailure("the second box does not say the password was wrong: %r" % prompt)
    again.entry("Password").type(SECRET)
    again.button("OK").press()
    app.wait_closed(again)
    app.window(re.compile(r"(?i)mixed\.zip - Arvok"))
    app.check()
    app.quit()

    want = j.folder("unzip")
    got = subprocess.run(["unzip", "-q", "-P", SECRET, archive, "-d", want], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60)
    if got.returncode != 0:
        raise JourneyFailure("unzip failed: %s" % got.stderr)
    if not same_tree(out, want):
        raise JourneyFailure("extraction differs from unzip's: %s %s" % (sorted(os.listdir(out)), sorted(os.listdir(want))))
    with open(os.path.join(out, "docs/one.txt")) as f:
        if f.read() != files["docs/one.txt"]:
            raise JourneyFailure("docs/one.txt differs from its source")
