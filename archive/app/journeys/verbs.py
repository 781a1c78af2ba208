"""The command-line verbs on good and bad input: -t and -h extract (compared
with unzip's output) and never replace a file the user has, -d adds to a new archive beside its file, and a
missing path, a damaged archive, a folder named like an archive and a
verb without its path are refused with a box and a non-zero exit status."""
import os
import re
import subprocess
import zipfile

import journey
from journey import JourneyFailure
from zipcheck import damage, same_tree


def verb(j, args, status=0, box=None):
    """Runs a verb; a box it shows is answered with OK (its text must match
    box) and the exit status must be status (0, or anything but 0)."""
    if box is None:
        got = subprocess.run([j.program()] + args, capture_output=True, text=True, timeout=60,
                             stdin=subprocess.DEVNULL)
        if got.returncode != 0:
            raise JourneyFailure("%s ended with %d: %s" % (args, got.returncode, got.stderr))
        return
    app = j.start(args)
    text = app.answer("OK")
    if not re.search(box, text):
        raise JourneyFailure("%s: the box says %r" % (args, text))
    rc = app.wait_exit()
    if (rc == 0) != (status == 0):
        raise JourneyFailure("%s ended with %d" % (args, rc))


with journey.Journey() as j:
    inbox = j.folder("in")
    tools = os.path.join(inbox, "tools.zip")
    with zipfile.ZipFile(tools, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("readme.txt", "read me\n" * 50)
        z.writestr("bin/run.sh", "#!/bin/sh\necho run\n")
        z.writestr("docs/deep/note.txt", "".join("note %d\n" % i for i in range(3000)))
    want = j.folder("unzip")
    j.run(["unzip", "-q", tools, "-d", want], timeout=60)
    j.run([j.program(), "-s", "register"], timeout=60)

    # -t: into the archive's name less its extension, made when missing.
    verb(j, ["-t", tools])
    same_tree(want, os.path.join(inbox, "tools"))
    # -h: beside the archive.
    here = j.folder("here")
    os.link(tools, os.path.join(here, "tools.zip"))
    verb(j, ["-h", os.path.join(here, "tools.zip")])
    os.unlink(os.path.join(here, "tools.zip"))
    same_tree(want, here)

    # Neither asks, so neither replaces a file the user has: -t run again
    # after the user edited a file there keeps the edit, -h beside the
    # user's own readme.txt keeps it; the box lists each file kept, the
    # others are extracted, and the run fails.
    def read(path):
        with open(path) as f:
            return f.read()

    edited = os.path.join(inbox, "tools", "readme.txt")
    with open(edited, "w") as f:
        f.write("MY OWN NOTES\n")
    verb(j, ["-t", tools], 1, r"(?s)could not be extracted:\n.*readme\.txt: exists, not overwritten")
    if read(edited) != "MY OWN NOTES\n":
        raise JourneyFailure("-t run again replaced the user's edit of %s" % edited)
    mine = j.folder("mine")
    with open(os.path.join(mine, "readme.txt"), "w") as f:
        f.write("MY OWN NOTES\n")
    os.link(tools, os.path.join(mine, "tools.zip"))
    verb(j, ["-h", os.path.join(mine, "tools.zip")], 1,
         r"^Some files could not be extracted:\nreadme\.txt: exists, not overwritten$")
    if read(os.path.join(mine, "readme.txt")) != "MY OWN NOTES\n":
        raise JourneyFailure("-h replaced the user's own readme.txt")
    if read(os.path.join(mine, "docs", "deep", "note.txt")) != read(os.path.join(want, "docs", "deep", "note.txt")):
        raise JourneyFailure("-h did not extract the files that were not in the way")

    # -d: a new archive beside the file, report[2].zip when report.zip exists.
    docs = j.folder("docs")
    with open(os.path.join(docs, "report.doc"), "w") as f:
        f.write("the report\n" * 100)
    verb(j, ["-d", os.path.join(docs, "report.doc")])
    verb(j, ["-d", os.path.join(docs, "report.doc")])
    for name in ("report.zip", "report[2].zip"):
        with zipfile.ZipFile(os.path.join(docs, name)) as z:
            if z.namelist() != ["report.doc"] or z.testzip() is not None:
                raise JourneyFailure("%s holds %r" % (name, z.namelist()))

    # Bad input: a missing path, a damaged archive, a folder named .zip.
    verb(j, ["-t", os.path.join(inbox, "missing.zip")], 1, r"does not exist")
    damaged = os.path.join(inbox, "damaged.zip")
    damage(tools, "docs/deep/note.txt", damaged)
    verb(j, ["-t", damaged], 1, r"(?s)could not be extracted.*note\.txt")
    os.makedirs(os.path.join(inbox, "dir.zip"))
    verb(j, ["-t", os.path.join(inbox, "dir.zip")], 1, r"not a (regular )?file|is a folder")

    # A file that is not an archive: refused, and no folder is left behind.
    notes = os.path.join(inbox, "notes.zip")
    with open(notes, "w") as f:
        f.write("these are notes, not an archive\n")
    verb(j, ["-t", notes], 1, r".")
    if os.path.exists(os.path.join(inbox, "notes")):
        raise JourneyFailure("-t of a file that is no archive left the folder %s" % os.path.join(inbox, "notes"))

    # A verb alone names what is missing in a box and fails.
    for v in ("-e", "-x", "-t", "-a", "-d", "-h"):
        verb(j, [v], 1, r"The parameter is incorrect: no (archive|file or folder) was named\.")

    # "-s" alone does nothing: no box and status 0, whether or not a window
    # runs; the running window is not handed "-s" as a path. The archive
    # handed over after it shows that nothing came before it.
    verb(j, ["-s"])
    app = j.start([])
    app.window("Arvok")
    verb(j, ["-s"])
    verb(j, ["-t"], 1, r"no archive was named")
    verb(j, [tools])
    app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))
    boxes = [w.name for w in app.windows() if w.role != "frame"]
    if boxes:
        raise JourneyFailure("the running window shows %r after \"-s\"" % boxes)
    app.quit()
