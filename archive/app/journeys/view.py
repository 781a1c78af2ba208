"""Edit > View of a selected entry: first in the internal viewer (its text
shown, the window closed again), then, after Customize has set an outside
viewer (a stand-in program of the journey's own, chosen with Browse), with
that viewer: it is handed the extracted entry, whose contents must equal
unzip's extraction of it."""
import filecmp
import os
import re
import stat
import zipfile

import journey
from journey import JourneyFailure

MAIN = re.compile(r"(?i)^notes\.zip - Arvok$")
TEXT = "".join("note %d\n" % i for i in range(300))


def view_entry(app, main):
    main.find(("table", "tree", "list", "tree table"), "File List").find(
        ("table cell", "tree item", "list item"), re.compile(r"(?i)^todo\.txt$")).click()
    journey.wait_for(app, "View is enabled for the selected file",
                     lambda: main.find_all("menu item", "View", showing_only=False)[0].sensitive)
    app.menu("Edit", "View", window=main)


with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "notes.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("todo.txt", TEXT)
        z.writestr("other.txt", "other\n")
    want = j.folder("unzip")
    j.run(["unzip", "-q", archive, "-d", want], timeout=60)

    # The stand-in viewer keeps a copy of what it is given.
    seen = j.folder("seen")
    viewer = os.path.join(j.folder("bin"), "viewer")
    with open(viewer, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/args"\ncp "$1" "%s/got"\n' % (seen, seen))
    os.chmod(viewer, stat.S_IRWXU)

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(MAIN)
    app.menu("View", "Details", window=main)
    main = app.window(MAIN)

    view_entry(app, main)
    inner = app.window(re.compile(r"(?i)^todo\.txt$"))
    journey.wait_for(app, "the internal viewer shows the entry's text",
                     lambda: any("note 299" in (t.text or "") for t in inner.find_all("text")))
    app.close(inner, then=main)

    app.menu("Tools", "Customize")
    cust = app.window("Customize")
    cust.find("page tab", "Applications").click()
    cust.find("radio button", re.compile("^Viewer")).check()
    cust.find("panel", "File Viewers").button("Browse").press()
    pick = app.window("Locate File Viewer")
    # The whole name put in at once and Open pressed: typed key by key, the
    # name box's completion list comes up between the keys and, on a busy
    # machine, takes some of them (and the Return) for itself.
    pick.entry(re.compile("^File name")).set_text(viewer)
    pick.button("Open").press()
    app.wait_closed(pick)
    cust = app.window("Customize")
    app.close(cust, "OK")
    main = app.window(MAIN)

    view_entry(app, main)
    got = os.path.join(seen, "got")
    journey.wait_for(app, "the outside viewer is handed the entry", lambda: os.path.isfile(got)
                     and os.path.getsize(got) == len(TEXT))
    if not filecmp.cmp(got, os.path.join(want, "todo.txt"), shallow=False):
        raise JourneyFailure("the viewer was given a file that differs from unzip's todo.txt")
    args = open(os.path.join(seen, "args")).read().split("\n")
    if os.path.basename(args[0]) != "todo.txt":
        raise JourneyFailure("the viewer was handed %r" % args)
    main = app.window(MAIN)
    app.check()
    app.quit()
