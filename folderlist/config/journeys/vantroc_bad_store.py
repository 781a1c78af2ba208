"""Configure Vantro started on a settings file it cannot use: a file that is
no database at all, and another program's database. Each time one box names
the file and the cause, no folder list is offered (the main window never
opens), the program ends with status 1, and the file is byte for byte as it
was, with no log beside it."""
import os
import sqlite3

import journey
from journey import JourneyFailure, wait_for

with journey.Journey() as j:
    folder = j.folder("stores")
    notes = os.path.join(folder, "notes.db")
    with open(notes, "w") as f:
        f.write("shopping: bread, milk\n")
    theirs = os.path.join(folder, "theirs.db")
    db = sqlite3.connect(theirs)
    db.execute("CREATE TABLE contacts(name TEXT, phone TEXT)")
    db.execute("INSERT INTO contacts VALUES('Ada', '555-0100')")
    db.commit()
    db.close()

    for path, cause in ((notes, "file is not a database"), (theirs, "another program's database")):
        with open(path, "rb") as f:
            before = f.read()
        app = j.start(env={"SUITE_REGISTRY": path})
        box = app.window("Error")
        if any(w.name == "Configure Vantro" for w in app.windows()):
            raise JourneyFailure("the main window opened over a store it cannot read")
        text = app.answer("OK", title="Error")
        want = "the settings file %s is not a settings store (%s)" % (path, cause)
        if want not in text:
            raise JourneyFailure("the box does not say %r: %r" % (want, text))
        rc = app.wait_exit()
        if rc != 1:
            raise JourneyFailure("the program ended with status %d, not 1" % rc)
        with open(path, "rb") as f:
            if f.read() != before:
                raise JourneyFailure("%s was changed" % path)
        for suffix in ("-wal", "-shm", "-journal"):
            if os.path.exists(path + suffix):
                raise JourneyFailure("%s%s was made" % (path, suffix))
