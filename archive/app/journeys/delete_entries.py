"""Edit > Delete of two selected files (a click and a Ctrl+click in the
classic style's list): the archive keeps the others, intact. Then the
archive's folder is made read-only (a read-only bind mount, as root): a
Delete says why it failed, and the archive and the list keep the file.
Then, in an archive made by zip, one selected row deletes its own entry
alone: "data*.txt" leaves data1.txt and data2.txt, one of readme.txt and
README.txt (both shown as "Readme.txt") leaves the other."""
import os
import re
import subprocess
import zipfile

import journey
from journey import JourneyFailure
from arvokui import classic_details, start_registered

MAIN = re.compile(r"(?i)^four\.zip - Arvok$")
PICKS = re.compile(r"(?i)^picks\.zip - Arvok$")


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

    # One selected row is its own entry: a name with "*", one of two names
    # that differ only in case.
    folder = j.folder("picks")
    picks = os.path.join(folder, "picks.zip")
    names = ["readme.txt", "README.txt", "other.txt", "data*.txt", "data1.txt", "data2.txt"]
    for n in names:
        with open(os.path.join(folder, n), "w") as f:
            f.write("text of %s\n" % n)
    subprocess.run(["zip", "-q", "-nw", picks] + names, cwd=folder, check=True)
    app = start_registered(j, [picks], PICKS)
    main = classic_details(app, PICKS)
    table = main.find("table", "File List")
    table.find("table cell", re.compile("(?i)^data\\*\\.txt$")).click()
    journey.wait_for(app, "one row selected", lambda: main.find_all("label", "1 object(s) selected"))
    delete_selected(app)
    main = app.window(PICKS)
    journey.wait_for(app, "five rows left", lambda: main.find_all("label", "5 object(s)"))
    table = main.find("table", "File List")
    table.find_all("table cell", re.compile("(?i)^readme\\.txt$"))[0].click()
    journey.wait_for(app, "one readme selected", lambda: main.find_all("label", "1 object(s) selected"))
    delete_selected(app)
    main = app.window(PICKS)
    journey.wait_for(app, "four rows left", lambda: main.find_all("label", "4 object(s)"))
    app.check()
    app.quit()
    with zipfile.ZipFile(picks) as z:
        left = sorted(z.namelist())
        if z.testzip() is not None or len(left) != 4 or "data1.txt" not in left or "data2.txt" not in left:
            raise JourneyFailure("the archive holds %r" % left)
        if len([n for n in left if n.lower() == "readme.txt"]) != 1:
            raise JourneyFailure("one readme should be left: %r" % left)
        for n in left:
            if z.read(n).decode() != "text of %s\n" % n:
                raise JourneyFailure("%s changed" % n)
