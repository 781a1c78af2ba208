"""File > New Archive, then the Add dialog: a file and a folder (Include
Folders on) stored without compression. The archive is read back with
unzip -l and unzip -t."""
import os
import re
import subprocess

import journey
from journey import JourneyFailure
from arvokui import pick_file, start_registered

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs", "deep"), exist_ok=True)
    files = {"readme.txt": "read me\n" * 40, "docs/a.txt": "alpha\n" * 300, "docs/deep/b.txt": "beta\n" * 300,
             "left.txt": "not chosen\n"}
    for name, text in files.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    archive = os.path.join(j.folder("out"), "new.zip")

    app = start_registered(j)
    pick_file(app, "New Archive", "New Archive", archive)

    add = app.window("Add files")
    add.find("combo box", "Compression").choose("None")
    add.find("check box", "Include Folders").check()
    name = add.entry(re.compile("^File name"))
    name.focus()
    name.type('"%s" "%s"' % (os.path.join(src, "docs"), os.path.join(src, "readme.txt")))
    app.key("Return")
    app.wait_closed(add)
    app.window(re.compile(r"(?i)new\.zip - Arvok"))
    app.check()
    app.quit()

    listing = j.run(["unzip", "-v", archive], timeout=60)
    names = set()
    for line in listing.splitlines():
        m = re.match(r"\s*(\d+)\s+(\w+)\s+(\d+)\s+\S+\s+\S+\s+\S+\s+\S+\s+(.+)$", line)
        if m and m.group(2) in ("Stored", "Defl:N", "Defl:X", "Defl:F", "Defl:S"):
            names.add(m.group(4))
            if m.group(2) != "Stored":
                raise JourneyFailure("%s is not stored: %s" % (m.group(4), line))
    for want in ("readme.txt", "docs/a.txt", "docs/deep/b.txt"):
        if not any(n.endswith(want) for n in names):
            raise JourneyFailure("%s is missing from the archive: %s" % (want, listing))
    if any(n.endswith("left.txt") for n in names):
        raise JourneyFailure("a file not chosen was added: %s" % listing)
    j.run(["unzip", "-t", archive], timeout=60)
