"""Tools > Install on an archive that brings a setup program (a stand-in
script that notes where it runs and what it finds there, then waits for the
journey). OK in the "When ... completes" box while it still runs brings the
"has not completed." question; No shows the box again; once the setup has
ended, OK removes the temporary install folder. What the setup found is
compared with unzip's extraction of the archive."""
import os
import re
import stat
import zipfile

import journey
from journey import JourneyFailure
from arvokui import start_registered
from zipcheck import same_tree, unzipped

CAPTION = re.compile(r"(?i)^app\.zip - Arvok$")


def ended(pid):
    """The process is gone, or waits only to be collected."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X")
    except FileNotFoundError:
        return True


with journey.Journey() as j:
    log = j.folder("log")
    gate = os.path.join(j.root, "gate")
    os.mkfifo(gate)
    script = ("#!/bin/sh\n"
              'pwd > "{log}/cwd"\n'
              'cp -R . "{log}/seen"\n'
              'read line < "{gate}"\n'
              'echo "$line" > "{log}/done"\n'
              'echo $$ > "{log}/pid.tmp" && mv "{log}/pid.tmp" "{log}/pid"\n').format(log=log, gate=gate)
    inbox = j.folder("in")
    archive = os.path.join(inbox, "app.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("payload/data.txt", "data\n" * 500)
        z.writestr("readme.txt", "read me\n")
        setup = zipfile.ZipInfo("disk1/setup.exe")
        setup.external_attr = (stat.S_IFREG | 0o755) << 16
        z.writestr(setup, script)
    want = unzipped(j, archive)

    app = start_registered(j, [archive], CAPTION)
    app.menu("Tools", "Install")
    dlg = app.window("Install")
    if not dlg.find("check box", "Minimize during install").checked:
        raise JourneyFailure("Minimize during install is not checked at first")
    dlg.button("OK").press()
    app.wait_closed(dlg)

    journey.wait_for(app, "the setup program copies its folder", lambda: os.path.exists(os.path.join(log, "cwd")),
                     limit=60)
    text = app.answer("OK")
    if text != "When setup.exe completes,\npress the OK button to return to Arvok":
        raise JourneyFailure("unexpected box: %r" % text)
    text = app.answer("No")
    if not text.startswith("setup.exe has not completed."):
        raise JourneyFailure("unexpected question: %r" % text)
    with open(gate, "w") as f:  # the setup reads its line and ends
        f.write("finished\n")
    journey.wait_for(app, "the setup program ends", lambda: os.path.exists(os.path.join(log, "pid")))
    pid = int(open(os.path.join(log, "pid")).read())
    journey.wait_for(app, "the setup program ends", lambda: ended(pid))
    text = app.answer("OK")
    if not text.startswith("When setup.exe completes"):
        raise JourneyFailure("unexpected box: %r" % text)
    app.window(CAPTION)
    app.check()
    app.quit()

    cwd = open(os.path.join(log, "cwd")).read().strip()
    if not cwd.endswith("/ZipInstall") or not cwd.startswith(os.environ["TMPDIR"]):
        raise JourneyFailure("the setup ran in %s" % cwd)
    if os.path.exists(cwd):
        raise JourneyFailure("the install folder is left behind")
    same_tree(want, os.path.join(log, "seen"))
