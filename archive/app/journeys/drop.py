"""Files dropped onto the archive list are added to the open archive: a
drag source of the journey's own (files dragged as a file manager drags
them) is driven with the X mouse onto the list; the "Add to Archive"
dialog names the dropped files and the open archive, and Add puts them in
it (read back with unzip). A single archive dropped opens it."""
import os
import re
import subprocess
import zipfile

import journey
from journey import JourneyFailure

MAIN = re.compile(r"(?i)^target\.zip - Arvok$")


def middle(app, element):
    x, y, w, h = app._call(lambda: element.acc.queryComponent().getExtents(journey.pyatspi.DESKTOP_COORDS))
    return x + w // 2, y + h // 2


def drag(j, app, files, onto):
    """Starts the drag source with files and drags them onto an element."""
    src = j.start(list(files), program=j.program("arvok_dragsource"))
    win = src.window("Drag Source", active=False)
    sx, sy = middle(src, win)
    tx, ty = middle(app, onto)
    app.xdotool("mousemove", "--sync", str(sx), str(sy))
    app.xdotool("mousedown", "1")
    # Moved in steps, as a hand moves: the source starts its drag, and the
    # target sees the pointer enter and move over it.
    for k in range(1, 11):
        app.xdotool("mousemove", "--sync", str(sx + (tx - sx) * k // 10), str(sy + (ty - sy) * k // 10))
    # Held over the target until it has answered the pointer's moves there
    # (the drop is offered to a target that said it takes it).
    for k in range(6):
        app.xdotool("mousemove", "--sync", str(tx + k % 3), str(ty + k % 2))
        app.ping()
        src.ping()
    app.xdotool("mouseup", "1")
    return src, win


def done(src, win):
    """Closes the drag source; it tells whether the drop was taken."""
    src.keys_to(win)
    src.key("Escape")
    return src.wait_exit()


with journey.Journey() as j:
    here = j.folder("in")
    archive = os.path.join(here, "target.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("kept.txt", "kept\n")
    other = os.path.join(here, "other.zip")
    with zipfile.ZipFile(other, "w") as z:
        z.writestr("other.txt", "other\n")
    files = j.folder("files")
    texts = {"one.txt": "one\n" * 100, "two.csv": "a,b\n" * 50}
    for name, text in texts.items():
        with open(os.path.join(files, name), "w") as f:
            f.write(text)

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(MAIN)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)
    view = main.find(("table", "tree", "list", "tree table"), "File List")

    src, win = drag(j, app, [os.path.join(files, n) for n in sorted(texts)], view)
    dlg = app.window("Add to Archive")
    shown = " ".join(l.text or l.name or "" for l in dlg.find_all("label"))
    if "Adding 2 objects from folder" not in shown:
        raise JourneyFailure("the dialog says %r" % shown)
    if sorted(n.lower() for n in dlg.find("list", None).items() if n) != sorted(texts):
        raise JourneyFailure("the dialog lists %r" % dlg.find("list", None).items())
    dlg.button("Add").press()
    app.wait_closed(dlg)
    main = app.window(MAIN)
    if done(src, win) != 0:
        raise JourneyFailure("the drag source was told the drop was refused")
    journey.wait_for(app, "the dropped files are in the archive", lambda: sorted(
        zipfile.ZipFile(archive).namelist()) == ["kept.txt", "one.txt", "two.csv"])
    with zipfile.ZipFile(archive) as z:
        for name, text in texts.items():
            if z.read(name).decode() != text:
                raise JourneyFailure("%s differs from the dropped file" % name)
    j.run(["unzip", "-t", archive], timeout=60)

    # One archive dropped is opened, not added.
    src, win = drag(j, app, [other], view)
    main = app.window(re.compile(r"(?i)^other\.zip - Arvok$"))
    done(src, win)
    if sorted(zipfile.ZipFile(archive).namelist()) != ["kept.txt", "one.txt", "two.csv"]:
        raise JourneyFailure("the dropped archive changed the first one")
    app.check()
    app.quit()
