"""Edit > Extract into a folder that cannot be entered (mode 0600, the
program without root's rights), right after an extract into another folder:
a box names the folder and the reason, and nothing is written, neither
into the folder extracted into before (where the user had since edited a
file of the archive's name) nor into the folder the program started in."""
import os
import re
import stat
import zipfile

import journey
from journey import JourneyFailure
from arvokui import pick_file

MAIN = re.compile(r"(?i)^notes\.zip - Arvok$")


def extract(app, folder):
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    dlg.entry("Extract To").type(folder)
    dlg.find("radio button", "All Files").check()
    dlg.find("check box", "Overwrite Existing Files").check()
    dlg.button("Extract").press()
    app.wait_closed(dlg)


def files_below(folder):
    out = {}
    for d, _, fs in os.walk(folder):
        for f in fs:
            with open(os.path.join(d, f), "rb") as h:
                out[os.path.relpath(os.path.join(d, f), folder)] = h.read()
    return out


def files_in(folder):
    """The files right in folder (the program's settings live below it)."""
    return sorted(f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f)))


def without_rights(j):
    """The program as a plain user meets a folder of mode 0600: as root,
    started without the rights that pass over a folder's mode bits."""
    if os.geteuid() != 0:
        return j.program()
    wrapper = os.path.join(j.folder("bin"), "arvok")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec setpriv --bounding-set=-dac_override,-dac_read_search -- "%s" "$@"\n' % j.program())
    os.chmod(wrapper, 0o755)
    return wrapper


with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "notes.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("notes.txt", "the archive's notes\n", zipfile.ZIP_DEFLATED)
        z.writestr("b.txt", "b\n", zipfile.ZIP_STORED)
    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start(program=without_rights(j))
    app.window("Arvok")
    pick_file(app, "Open Archive", "Open Archive", archive)
    app.window(MAIN)

    first = j.folder("first")
    extract(app, first)
    app.window(MAIN)
    with open(os.path.join(first, "notes.txt"), "w") as f:
        f.write("MY OWN NOTES\n")
    before = (files_below(first), files_in(j.root))

    locked = j.folder("locked")
    os.chmod(locked, stat.S_IRUSR | stat.S_IWUSR)
    extract(app, locked)
    text = app.answer("OK")
    want = "Cannot extract into the folder %s: Permission denied" % locked
    if want not in text:
        raise JourneyFailure("the box says %r, not %r" % (text, want))
    app.window(MAIN)
    os.chmod(locked, stat.S_IRWXU)
    if os.listdir(locked):
        raise JourneyFailure("the locked folder holds %r" % os.listdir(locked))
    # Neither the folder extracted into before nor the one the program
    # started in gets a file.
    now = (files_below(first), files_in(j.root))
    if now != before:
        raise JourneyFailure("files changed outside the folder: %r, not %r" % (now, before))
    app.check()
    app.quit()
