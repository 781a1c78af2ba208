"""A spanned set written by our own writer (parts of at most 64 KiB),
opened through its last part: the list shows every entry, Edit > Extract of
all files gives the source back, and Tools > Test names the set's last part
and lists no copying of its entries."""
import os
import random
import re

import journey
from journey import JourneyFailure
from zipcheck import extract_all, same_tree

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs"), exist_ok=True)
    rnd = random.Random(7)
    files = {"noise.bin": bytes(rnd.getrandbits(8) for _ in range(150000)),
             "docs/text.txt": "".join("line %d of the text\n" % i for i in range(5000)).encode(),
             "small.txt": b"small\n"}
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    inbox = j.folder("in")
    said = j.run([j.program("zipcli"), "add", os.path.join(inbox, "set.zip"), "--dirnames", "--span", "64k",
                  "noise.bin", "docs/text.txt", "small.txt"], cwd=src, timeout=60)
    m = re.search(r"spanned set, last part (.+)$", said, re.M)
    if not m:
        raise JourneyFailure("no spanned set written: %r" % said)
    last = m.group(1)
    parts = sorted(os.listdir(inbox))
    if len(parts) < 3 or any(os.path.getsize(os.path.join(inbox, p)) > 65536 for p in parts):
        raise JourneyFailure("not a set of small parts: %r" % parts)
    caption = re.compile(r"(?i)^%s - Arvok$" % re.escape(os.path.basename(last)))

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start([last])
    main = app.window(caption)
    listed = {c.name for c in main.find(("tree", "table", "list", "tree table"), "File List").find_all("table cell")}
    for name in ("noise.bin", "docs", "small.txt"):  # docs/text.txt lies in its folder
        if not any(n and n.lower() == name for n in listed):
            raise JourneyFailure("%s is not listed: %r" % (name, sorted(n for n in listed if n)))

    out = j.folder("out")
    app.wait_closed(extract_all(app, out))
    main = app.window(caption)
    app.check()
    same_tree(src, out)

    app.menu("Tools", "Test")
    result = app.window("Test Results")
    text = result.find("text", "Text").text
    app.close(result)
    app.window(caption)
    if "Testing %s" % os.path.basename(last) not in text or "No errors detected" not in text:
        raise JourneyFailure("the test does not name the set: %r" % text)
    if "Copying" in text or ".zip" in text.replace(os.path.basename(last), ""):
        raise JourneyFailure("the test shows more than the set: %r" % text)
    app.quit()
