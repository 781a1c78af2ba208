"""A self-extracting program opened from the command line and turned back
into a Zip archive with Tools > Convert to Zip File: the question names the
program, an older archive of the same name is replaced after a question
that names it as it is (letter case kept), the outcome box says where the
archive came from, the window shows the new
archive, and the archive is read by python's zipfile and by unzip -t with
the source's contents."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

with journey.Journey() as j:
    src = j.folder("src")
    files = {"readme.txt": b"read me\n" * 40, "data.bin": bytes(range(256)) * 300}
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    inbox = j.folder("Downloads")
    zipcli = j.program("zipcli")
    archive = os.path.join(j.folder("made"), "tools.zip")
    j.run([zipcli, "add", archive, "readme.txt", "data.bin"], cwd=src, timeout=60)
    j.run([zipcli, "sfx", archive, j.program("ARVOK.SFX")], timeout=60)
    exe = os.path.join(inbox, "tools.exe")
    os.rename(os.path.join(os.path.dirname(archive), "tools.exe"), exe)
    made = os.path.join(inbox, "tools.zip")
    with zipfile.ZipFile(made, "w") as z:
        z.writestr("old.txt", "an older archive\n")

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([exe])
    main = app.window(re.compile(r"(?i)^tools\.exe - Arvok$"))
    app.menu("Tools", "Convert to Zip File")
    text = app.answer("Yes")
    if text.strip() != "Create a .ZIP archive from %s ?" % exe:
        raise JourneyFailure("unexpected question: %r" % text)
    text = app.answer("Yes")
    if text.strip() != made + "\n\nThis file already exists.\nReplace existing file?":
        raise JourneyFailure("unexpected replace question: %r" % text)
    text = app.answer("OK")
    if text.strip() != "Archive successfully created from %s." % exe:
        raise JourneyFailure("unexpected outcome: %r" % text)
    app.window(re.compile(r"(?i)^tools\.zip - Arvok$"))
    app.check()
    app.quit()

    with zipfile.ZipFile(made) as z:
        if z.testzip() is not None:
            raise JourneyFailure("zipfile finds a bad entry in %s" % made)
        got = {i.filename: z.read(i) for i in z.infolist()}
    if got != files:
        raise JourneyFailure("the archive holds %r" % sorted(got))
    j.run(["unzip", "-t", made], timeout=60)
    if os.path.exists(exe):
        raise JourneyFailure("the program is still there")
