"""What the archive manager's journeys check on disk: a folder against
unzip's extraction, and an archive with one entry's data damaged; and the
extraction of a whole archive that the checks look at."""
import filecmp
import os
import struct
import zipfile

from journey import JourneyFailure


def same_tree(a, b):
    """Fails unless folders a and b hold the same names and contents."""
    cmp = filecmp.dircmp(a, b)
    # Byte by byte: files of the same size and time are not taken as equal.
    _, diff, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if cmp.left_only or cmp.right_only or diff or errors or cmp.funny_files:
        raise JourneyFailure("%s and %s differ: %s %s %s" % (a, b, cmp.left_only, cmp.right_only, diff + errors))
    for d in cmp.common_dirs:
        same_tree(os.path.join(a, d), os.path.join(b, d))


def damage(archive, entry, out):
    """Writes to out a copy of archive whose entry has eight bytes in the
    middle of its data flipped (its CRC no longer matches)."""
    data = bytearray(open(archive, "rb").read())
    with zipfile.ZipFile(archive) as z:
        info = z.getinfo(entry)
    n, m = struct.unpack("<HH", data[info.header_offset + 26:info.header_offset + 30])
    start = info.header_offset + 30 + n + m
    for k in range(8):
        data[start + info.compress_size // 2 + k] ^= 0x5A
    with open(out, "wb") as f:
        f.write(data)


def unzipped(j, archive):
    """A folder of the journey's own with unzip's extraction of archive."""
    want = j.folder("unzip")
    j.run(["unzip", "-q", archive, "-d", want], timeout=60)
    return want


def extract_all(app, folder):
    """Edit > Extract of all files, with their folders, into folder; returns
    once Extract is pressed (a password may be asked before it closes)."""
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    dlg.find("text", "Extract To").set_text(folder)
    dlg.find("radio button", "All Files").check()
    dlg.find("check box", "Use Directory Names").check()
    dlg.button("Extract").press()
    return dlg
