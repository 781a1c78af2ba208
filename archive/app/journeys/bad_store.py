"""The archive manager started on a settings file that is another
program's database: one box names the file and the cause, then the main
window opens an archive as usual with its default settings; a verb run
from the command line says it once on stderr. The file is byte for byte as
it was."""
import os
import re
import sqlite3
import subprocess
import zipfile

import journey
from journey import JourneyFailure

with journey.Journey() as j:
    store = os.path.join(j.folder("stores"), "theirs.db")
    db = sqlite3.connect(store)
    db.execute("CREATE TABLE contacts(name TEXT, phone TEXT)")
    db.execute("INSERT INTO contacts VALUES('Ada', '555-0100')")
    db.commit()
    db.close()
    with open(store, "rb") as f:
        before = f.read()
    archive = os.path.join(j.folder("out"), "a.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("one.txt", "one\n")
    said = "the settings file %s is not a settings store (another program's database)" % store

    app = j.start([archive], env={"SUITE_REGISTRY": store})
    text = app.answer("OK", title="Arvok")
    if said not in text:
        raise JourneyFailure("the box does not say %r: %r" % (said, text))
    # The association is not in the store it could read: it is asked as on
    # a first start.
    asked = app.answer("No", title="Arvok")
    if "associate" not in asked:
        raise JourneyFailure("an unexpected box: %r" % asked)
    main = app.window(re.compile(r"(?i)^a\.zip - Arvok$"))
    main.find("table", "File List").find("table cell", re.compile(r"(?i)^one\.txt$"))
    app.quit()

    got = subprocess.run([j.program(), "-t", archive], env=dict(os.environ, SUITE_REGISTRY=store),
                         capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=60)
    if got.stderr.count(said) != 1:
        raise JourneyFailure("a verb's run does not say it once on stderr: %r" % got.stderr)

    with open(store, "rb") as f:
        if f.read() != before:
            raise JourneyFailure("%s was changed" % store)
    for suffix in ("-wal", "-shm", "-journal"):
        if os.path.exists(store + suffix):
            raise JourneyFailure("%s%s was made" % (store, suffix))
