"""A spanned set written onto removable disks (a simulated drive: a folder
standing for the drive, a pool of empty disks of 100,000 bytes each): File
> New Archive on the drive, the Add dialog with Multiple Disk Spanning
"Automatic" and no compression, every "Please insert disk" prompt answered with OK as a person
puts the next disk in. The disks then hold one volume each, in order, none
over its capacity, each labelled with its volume's number; copied off as numbered part files they are listed,
tested and extracted by our tools, and the files come back byte for byte."""
import os
import random
import re
import shutil

import journey
from journey import JourneyFailure, wait_for
from arvokui import pick_file, start_registered
from zipcheck import same_tree

CAPACITY = 100000
DISKS = 6
# Stored, the first file ends 10 bytes before the first disk is full (the
# split signature, a local header of 30 bytes and the name before it): the
# next local header does not fit there and starts the second disk whole.
FIRST = CAPACITY - 4 - 30 - len("noise.bin") - 10

with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs"), exist_ok=True)
    rnd = random.Random(11)
    files = {"noise.bin": bytes(rnd.getrandbits(8) for _ in range(FIRST)),
             "docs/text.txt": "".join("line %d of the text\n" % i for i in range(5000)).encode(),
             "small.txt": b"small\n"}
    for name, data in files.items():
        with open(os.path.join(src, name), "wb") as f:
            f.write(data)
    drive = os.path.join(j.root, "floppy")
    store = drive + ".disks"
    env = {"SUITE_SIMULATED_DRIVE": drive, "SUITE_SIMULATED_DISKS": ",".join([str(CAPACITY)] * DISKS)}

    j.run([j.program(), "-s", "register"], timeout=60)
    app = j.start(env=env)
    app.window("Arvok")
    pick_file(app, "New Archive", "New Archive", os.path.join(drive, "set.zip"))
    add = app.window("Add files")
    add.find("combo box", "Multiple Disk Spanning").choose("Automatic")
    add.find("combo box", "Compression").choose("None")
    add.find("check box", "Include Folders").check()
    name = add.entry(re.compile("^File name"))
    name.focus()
    name.type(" ".join('"%s"' % os.path.join(src, n) for n in ("noise.bin", "docs", "small.txt")))
    app.key("Return")
    app.wait_closed(add)

    # The prompts, one per disk, until the set is written and listed.
    caption = re.compile(r"(?i)^set\.zip - Arvok$")
    prompts = []

    def prompt():
        for w in app.windows():
            if w.role == "frame":
                continue
            try:
                text = "\n".join(l.text for l in w.find_all("label") if l.text)
            except Exception:
                continue  # closed meanwhile
            if "Please insert" in text:
                return w, text
        return None

    def listed():
        for w in app.windows():
            if w.role == "frame" and caption.match(w.name or "") and w.active:
                try:
                    cells = w.find(("tree", "table", "list", "tree table"), "File List").find_all("table cell")
                except Exception:
                    return False
                return any((c.name or "").lower() == "small.txt" for c in cells)
        return False

    while True:
        wait_for(app, "a disk prompt or the set listed", lambda: prompt() is not None or listed(), limit=60)
        got = prompt()
        if got is None:
            break
        box, text = got
        prompts.append(text)
        if len(prompts) > DISKS:
            raise JourneyFailure("more prompts than disks: %r" % prompts)
        box.button("OK").press()
        app.wait_closed(box)
    app.check()
    app.quit()

    # Volume n was asked for as the n-th disk, in this drive; from the
    # second on the prompt also names the set's estimated size in disks (for
    # the first the drive was empty, its size unknown).
    if not prompts:
        raise JourneyFailure("no disk was asked for")
    for n, text in enumerate(prompts, 1):
        m = re.search(r"Please insert disk volume (\d+)( of (\d+))?\s+in drive: (.+)$", text, re.S)
        if not m or int(m.group(1)) != n or m.group(4).rstrip("/") != drive or (n > 1 and not m.group(3)):
            raise JourneyFailure("prompt %d says %r" % (n, text))

    # The disks that went out hold the first volumes, the one in the drive
    # the last; no disk holds anything else, none more than it can.
    volumes = [os.path.join(store, "disk%d" % i, "set.zip") for i in range(len(prompts) - 1)]
    volumes.append(os.path.join(drive, "set.zip"))
    # Each used disk is labelled with its volume's number.
    for i in range(DISKS):
        held = sorted(os.listdir(os.path.join(store, "disk%d" % i)))
        want = ["set.zip"] if i < len(prompts) - 1 else []
        if held != want:
            raise JourneyFailure("disk %d holds %r" % (i, held))
        with open(os.path.join(store, "disk%d.label" % i)) as f:
            label = f.read()
        if label != ("PKBACK# %03d" % (i + 1) if i < len(prompts) else ""):
            raise JourneyFailure("disk %d is labelled %r" % (i, label))
    if sorted(os.listdir(drive)) != ["set.zip"]:
        raise JourneyFailure("the drive holds %r" % sorted(os.listdir(drive)))
    sizes = [os.path.getsize(v) for v in volumes]
    if len(volumes) < 3 or any(s > CAPACITY for s in sizes):
        raise JourneyFailure("volumes of %r bytes" % sizes)
    with open(volumes[0], "rb") as f:
        if f.read(4) != b"PK\x07\x08":
            raise JourneyFailure("the first disk does not begin with the split signature")
    with open(volumes[1], "rb") as f:
        if sizes[0] != CAPACITY - 10 or f.read(4) != b"PK\x03\x04":
            raise JourneyFailure("a local header was split between the first two disks (sizes %r)" % sizes)

    # Copied off the disks as part files, the set reads back with our tools.
    parts = j.folder("parts")
    for n, v in enumerate(volumes, 1):
        shutil.copyfile(v, os.path.join(parts, "set%03d.zip" % n))
    last = os.path.join(parts, "set%03d.zip" % len(volumes))
    listing = j.run([j.program("ziplist"), last], timeout=60)
    names = sorted(line.split("\t")[0] for line in listing.splitlines()
                   if line.count("\t") >= 8 and not line.startswith("message"))
    if names != sorted(files):
        raise JourneyFailure("ziplist lists %r:\n%s" % (names, listing))
    if "\nIsSpanned\t1\n" not in listing:
        raise JourneyFailure("ziplist does not take it for a set:\n%s" % listing)
    tested = j.run([j.program("zipcli"), "test", last], timeout=60)
    if "No errors detected" not in tested or "3 file(s) processed" not in tested:
        raise JourneyFailure("zipcli's test of the set says:\n%s" % tested)
    out = j.folder("out")
    j.run([j.program("zipcli"), "extract", last, out, "--dirnames"], timeout=60)
    same_tree(src, out)
    print("\n".join(prompts), sizes, tested, sep="\n")
