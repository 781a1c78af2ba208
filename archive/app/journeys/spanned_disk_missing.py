"""A set on removable disks (a simulated drive) whose first disk has lost
the set's file: Extract asks for volume 1, the user puts disks in with OK
until the disk labelled for volume 1 is in; the box that follows names the
volume, the disk's label and the file looked for, and the prompt comes
back. Cancel there says that nothing was extracted; the window stays
usable and nothing lands in the folder extracted into."""
import os
import re

import journey
from journey import JourneyFailure, wait_for
from arvokui import pick_file

CAPACITY = 100000
DISKS = 5

with journey.Journey() as j:
    src = j.folder("src")
    for i in range(3):
        with open(os.path.join(src, "part%d.bin" % i), "wb") as f:
            f.write(os.urandom(60000))
    drive = os.path.join(j.root, "floppy")
    store = drive + ".disks"
    env = {"SUITE_SIMULATED_DRIVE": drive, "SUITE_SIMULATED_DISKS": ",".join([str(CAPACITY)] * DISKS)}

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start(env=env)
    app.window("Arvok")
    pick_file(app, "New Archive", "New Archive", os.path.join(drive, "set.zip"))
    add = app.window("Add files")
    add.find("combo box", "Multiple Disk Spanning").choose("Automatic")
    add.find("combo box", "Compression").choose("None")
    name = add.entry(re.compile("^File name"))
    name.focus()
    name.type(src)  # the folder, typed: its files are added
    app.key("Return")
    app.wait_closed(add)

    caption = re.compile(r"(?i)^set\.zip - Arvok$")

    def box(words):
        """The first box whose text holds words: (window, text)."""
        for w in app.windows():
            if w.role == "frame":
                continue
            try:
                text = "\n".join(l.text for l in w.find_all("label") if l.text)
            except Exception:
                continue  # closed meanwhile
            if words in text:
                return w, text
        return None

    def listed():
        for w in app.windows():
            if w.role == "frame" and caption.match(w.name or "") and w.active:
                return True
        return False

    # Writing: every prompt answered with OK until the set is listed.
    written = 0
    while True:
        wait_for(app, "a disk prompt or the set listed", lambda: box("Please insert") or listed(), limit=60)
        got = box("Please insert")
        if got is None:
            break
        written += 1
        if written > DISKS:
            raise JourneyFailure("more prompts than disks while writing")
        got[0].button("OK").press()
        app.wait_closed(got[0])
    app.check()
    gone = os.path.join(store, "disk0", "set.zip")
    if not os.path.exists(gone):
        raise JourneyFailure("the first disk holds %r" % os.listdir(os.path.dirname(gone)))
    os.remove(gone)

    # Extract: OK at each prompt until the disk of volume 1 is in.
    out = j.folder("out")
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    dlg.entry("Extract To").type(out)
    dlg.find("radio button", "All Files").check()
    dlg.button("Extract").press()
    prompts = 0
    while True:
        wait_for(app, "a disk prompt or the missing file named",
                 lambda: box("does not hold") or box("Please insert"), limit=60)
        named = box("does not hold")
        if named:
            break
        prompts += 1
        if prompts > DISKS + 1:
            raise JourneyFailure("the disk of volume 1 never came")
        got = box("Please insert")
        got[0].button("OK").press()
        app.wait_closed(got[0])
    w, text = named
    m = re.search(r"Volume 1 of (\d+) \(the disk labelled PKBACK# 001\) does not hold the file (\S+?)\.\n", text)
    if not m or m.group(2) != os.path.join(drive, "set.zip"):
        raise JourneyFailure("the missing file is said as %r" % text)
    volumes = m.group(1)
    w.button("OK").press()
    app.wait_closed(w)

    # The prompt comes back; Cancel says what was not done.
    wait_for(app, "the prompt again", lambda: box("Please insert disk volume 1"), limit=60)
    w, _ = box("Please insert disk volume 1")
    w.button("Cancel").press()
    app.wait_closed(w)
    wait_for(app, "the cancel said", lambda: box("Cancelled"), limit=60)
    w, text = box("Cancelled")
    want = "Cancelled at the prompt for volume 1 of %s: nothing was extracted from %s" % (
        volumes, os.path.join(drive, "set.zip"))
    if want not in text:
        raise JourneyFailure("the cancel says %r, not %r" % (text, want))
    w.button("OK").press()
    app.wait_closed(w)
    app.window(caption)
    app.check()
    if os.listdir(out):
        raise JourneyFailure("the cancelled extract left %r" % os.listdir(out))
    app.quit()
    print(text)
