"""Edit > Add to an archive that exists: a folder's path put into the
name box and Return adds that folder, with Include
Folders at the fastest level (its files stored without the folder's
name); a second Add takes a file's path typed, with the Add button. The
archive keeps its entry and gains the new ones (read back with unzip)."""
import os
import re
import zipfile

import journey
from journey import JourneyFailure

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "sub", "deep"), exist_ok=True)
    files = {"new.txt": "new\n" * 500, "sub/one.txt": "one\n" * 400, "sub/deep/two.txt": "two\n" * 300}
    for name, text in files.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    archive = os.path.join(j.folder("out"), "old.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("kept.txt", "kept\n" * 10)

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([archive])
    main = app.window(re.compile(r"(?i)^old\.zip - Arvok$"))
    app.menu("Edit", "Add")
    add = app.window("Add files")
    add.find("combo box", "Compression").choose(re.compile("(?i)fast"))
    add.find("check box", "Include Folders").check()
    name = add.entry(re.compile("^File name"))
    # The whole path put in at once, then Return: the folder is added, the
    # dialog closes. Typed key by key, the box's completion list comes up
    # from a file system walk of its own; on a busy machine it came after
    # the keys meant for it, and what was left of the path was submitted.
    name.set_text(os.path.join(src, "sub"))
    name.focus()
    app.key("End", "Return")
    app.wait_closed(add)
    main = app.window(re.compile(r"(?i)^old\.zip - Arvok$"))
    app.check()
    # The next Add: a file's path typed, and the Add button.
    app.menu("Edit", "Add")
    add = app.window("Add files")
    add.entry(re.compile("^File name")).type(os.path.join(src, "new.txt"))
    add.button("Add").press()
    app.wait_closed(add)
    main = app.window(re.compile(r"(?i)^old\.zip - Arvok$"))
    app.check()
    app.quit()

    with zipfile.ZipFile(archive) as z:
        names = sorted(n for n in z.namelist() if not n.endswith("/"))
        if z.testzip() is not None:
            raise JourneyFailure("the archive is damaged")
        for i in z.infolist():
            if i.filename == "new.txt" and i.compress_type != zipfile.ZIP_DEFLATED:
                raise JourneyFailure("new.txt is not deflated: %d" % i.compress_type)
        got = {n: z.read(n).decode() for n in names}
    want = ["deep/two.txt", "kept.txt", "new.txt", "one.txt"]
    if names != want:
        raise JourneyFailure("the archive holds %r, not %r" % (names, want))
    for n, text in files.items():
        if got[n[4:] if n.startswith("sub/") else n] != text:
            raise JourneyFailure("%s differs from its source" % n)
    j.run(["unzip", "-t", archive], timeout=60)
