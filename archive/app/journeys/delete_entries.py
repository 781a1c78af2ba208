"""Edit > Delete of two selected files (a click and a Ctrl+click in the
classic style's list): the archive keeps the others, intact."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure
from arvokui import classic_details, start_registered

MAIN = re.compile(r"(?i)^four\.zip - Arvok$")

with journey.Journey() as j:
    archive = os.path.join(j.folder("in"), "four.zip")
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
    app.menu("Edit", "Delete")
    dlg = app.window("Delete")
    dlg.find("radio button", "Selected Files").check()
    dlg.button("Delete").press()
    app.wait_closed(dlg)
    main = app.window(MAIN)
    journey.wait_for(app, "two files left", lambda: main.find_all("label", "2 object(s)"))
    app.check()
    app.quit()

    with zipfile.ZipFile(archive) as z:
        if sorted(z.namelist()) != ["a.txt", "d.txt"] or z.testzip() is not None:
            raise JourneyFailure("the archive holds %r" % z.namelist())
        for n in ("a.txt", "d.txt"):
            if z.read(n).decode() != texts[n]:
                raise JourneyFailure("%s changed" % n)
