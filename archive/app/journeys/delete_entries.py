"""Edit > Delete of two selected files (a click and a Ctrl+click in the
classic style's list): the archive keeps the others, intact. Then the
archive's folder is made read-only (a read-only bind mount, as root): a
Delete says why it failed, and the archive and the list keep the file."""
import os
import re
import subprocess
import zipfile

import journey
from journey import JourneyFailure
from arvokui import classic_details, start_registered

MAIN = re.compile(r"(?i)^four\.zip - Arvok$")


def delete_selected(app):
    """Edit > Delete of the selected files."""
    app.menu("Edit", "Delete")
    dlg = app.window("Delete")
    dlg.find("radio button", "Selected Files").check()
    dlg.button("Delete").press()
    app.wait_closed(dlg)


with journey.Journey() as j:
    folder = j.folder("in")
    archive = os.path.join(folder, "four.zip")
    texts = {"a.txt": "alpha\n" * 300, "b.txt": "beta\n" * 200, "docs/c.txt": "gamma\n" * 100, "d.txt": "delta\n"}
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for n, t in texts.items():
            z.writestr(n, t)
    app = start_registered(j, [archive], MAIN)
    main = classic_details(app, MAIN)
    table = main.find("table", "File List")
    table.find("table cell", re.compile("(?i)^b\\.txt$")).click()
    c = table.find("table cell", re.compile("(?i)^c\\.txt$"))
    app.xdotool("keydown", "ctrl")
    c.click()
    app.xdotool("keyup", "ctrl")
    journey.wait_for(app, "two files selected", lambda: main.find_all("label", "2 object(s) selected"))
    delete_selected(app)
    main = app.window(MAIN)
    journey.wait_for(app, "two files left", lambda: main.find_all("label", "2 object(s)"))
    app.check()

    # The archive's folder seen through a read-only mount: a Delete of one
    # file says why it cannot be done, and the archive and the list keep it.
    before = open(archive, "rb").read()
    subprocess.run(["mount", "--bind", folder, folder], check=True)
    try:
        subprocess.run(["mount", "-o", "remount,ro,bind", folder], check=True)
        table = main.find("table", "File List")
        table.find("table cell", re.compile("(?i)^a\\.txt$")).click()
        journey.wait_for(app, "one file selected", lambda: main.find_all("label", "1 object(s) selected"))
        delete_selected(app)
        text = app.answer("OK")
        if "Some files could not be deleted" not in text or "Read-only file system" not in text:
            raise JourneyFailure("the failed delete said %r" % text)
        main = app.window(MAIN)
        journey.wait_for(app, "two files still shown", lambda: main.find_all("label", "2 object(s)"))
        app.check()
    finally:
        subprocess.run(["umount", "-l", folder], check=False)
    if open(archive, "rb").read() != before:
        raise JourneyFailure("the failed delete changed the archive")
    app.quit()

    with zipfile.ZipFile(archive) as z:
        if sorted(z.namelist()) != ["a.txt", "d.txt"] or z.testzip() is not None:
            raise JourneyFailure("the archive holds %r" % z.namelist())
        for n in ("a.txt", "d.txt"):
            if z.read(n).decode() != texts[n]:
                raise JourneyFailure("%s changed" % n)
