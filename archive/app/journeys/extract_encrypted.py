"""A fresh profile: the association question comes with the first window
and is declined. An archive opened from the command line is extracted whole
through Edit > Extract; its encrypted entries ask for their password (a
wrong one first). What lands on disk is compared with unzip's extraction."""
import filecmp
import os
import re
import struct
import subprocess
import zipfile

import journey
from journey import JourneyFailure

SECRET = "Tr0ub4dor&3x"


def _crc_table():
    table = []
    for n in range(256):
        c = n
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    return table


CRC = _crc_table()


def check_byte(password, head):
    """The last byte of an encryption header deciphered with password."""
    k0, k1, k2 = 0x12345678, 0x23456789, 0x34567890

    def update(b):
        nonlocal k0, k1, k2
        k0 = CRC[(k0 ^ b) & 0xFF] ^ (k0 >> 8)
        k1 = ((k1 + (k0 & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k2 = CRC[(k2 ^ (k1 >> 24)) & 0xFF] ^ (k2 >> 8)

    for b in password.encode():
        update(b)
    for c in head:
        t = (k2 | 2) & 0xFFFF
        p = c ^ (((t * (t ^ 1)) >> 8) & 0xFF)
        update(p)
    return p


def rejected_by_check(archive, password):
    """Whether the header check turns password away for every encrypted
    entry, by the CRC's and by the time's high byte alike."""
    data = open(archive, "rb").read()
    with zipfile.ZipFile(archive) as z:
        for i in z.infolist():
            if not i.flag_bits & 1:
                continue
            n, m = struct.unpack("<HH", data[i.header_offset + 26:i.header_offset + 30])
            dos_time = struct.unpack("<H", data[i.header_offset + 10:i.header_offset + 12])[0]
            start = i.header_offset + 30 + n + m
            got = check_byte(password, data[start:start + 12])
            if got in (i.CRC >> 24, dos_time >> 8):
                return False
    return True


def same_tree(a, b):
    cmp = filecmp.dircmp(a, b)
    if cmp.left_only or cmp.right_only or cmp.funny_files:
        return False
    _, mismatch, errors = filecmp.cmpfiles(a, b, cmp.common_files, shallow=False)
    if mismatch or errors:
        return False
    return all(same_tree(os.path.join(a, d), os.path.join(b, d)) for d in cmp.common_dirs)


with journey.Journey() as j:
    src = j.folder("src")
    os.makedirs(os.path.join(src, "docs"), exist_ok=True)
    files = {"readme.txt": "plain text\n", "docs/one.txt": "first secret\n" * 200, "docs/two.txt": "second\n"}
    for name, text in files.items():
        with open(os.path.join(src, name), "w") as f:
            f.write(text)
    archive = os.path.join(j.folder("in"), "mixed.zip")
    zipcli = j.program("zipcli")
    j.run([zipcli, "add", archive, "--dirnames", "readme.txt"], cwd=src, timeout=60)
    j.run([zipcli, "add", archive, "--dirnames", "--password", SECRET, "docs/one.txt", "docs/two.txt"], cwd=src,
          timeout=60)

    # The classic encryption checks a password by one byte of its 12-byte
    # header; the reader takes either the CRC's or the time's high byte
    # (writers differ), so about one wrong password in 128 passes that check
    # and the entry is then reported damaged. The wrong one typed is one the
    # check rejects for both entries by either byte.
    wrong = next((c for c in ("wrong%d" % k for k in range(200)) if rejected_by_check(archive, c)), None)
    if wrong is None:
        raise JourneyFailure("no wrong password found that the check rejects")

    app = j.start([archive])
    # A fresh profile: the question comes once the window is shown, every time.
    text = app.answer("No", title="Arvok")
    if "not currently associated with ZIP files" not in text:
        raise JourneyFailure("unexpected first box: %r" % text)
    main = app.window(re.compile(r"(?i)mixed\.zip - Arvok"))
    app.menu("Edit", "Extract")
    dlg = app.window("Extract Files")
    out = j.folder("out")
    dlg.find("text", "Extract To").set_text(out)
    dlg.find("radio button", "All Files").check()
    dlg.find("check box", "Use Directory Names").check()
    dlg.button("Extract").press()

    ask = app.window("Password")
    ask.entry("Password").type(wrong)
    ask.button("OK").press()
    app.wait_closed(ask)
    again = app.window("Password")
    prompt = " ".join(l.text or l.name for l in again.find_all("label"))
    if "wrong" not in prompt:
        raise JourneyFailure("the second box does not say the password was wrong: %r" % prompt)
    again.entry("Password").type(SECRET)
    again.button("OK").press()
    app.wait_closed(again)
    app.window(re.compile(r"(?i)mixed\.zip - Arvok"))
    app.check()
    app.quit()

    want = j.folder("unzip")
    got = subprocess.run(["unzip", "-q", "-P", SECRET, archive, "-d", want], capture_output=True, text=True,
                         stdin=subprocess.DEVNULL, timeout=60)
    if got.returncode != 0:
        raise JourneyFailure("unzip failed: %s" % got.stderr)
    if not same_tree(out, want):
        raise JourneyFailure("extraction differs from unzip's: %s %s" % (sorted(os.listdir(out)), sorted(os.listdir(want))))
    with open(os.path.join(out, "docs/one.txt")) as f:
        if f.read() != files["docs/one.txt"]:
            raise JourneyFailure("docs/one.txt differs from its source")
