#!/usr/bin/python3
"""Archives other programs write, read by ziplist and zipcli against unzip
and python's zipfile, entry by entry.

usage: corpus_crosscheck.py ZIPLIST ZIPCLI [--table]

Every archive is made here, at test time, by the writers the system ships
(zip, 7z, bsdtar, python's zipfile). For each one the list (names, CRCs,
sizes), the test and the extract must agree with the peers; an archive we
refuse must be refused with the message that names why, and never
half-read. --table prints one line per archive: writer, options, and list /
test / extract as "same" or "refused: MESSAGE".

Exit status 0 all agree, 1 a disagreement, 77 a writer is missing (a
failure under CI=true).
"""
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

PASSWORD = "s3cret"


def run(argv, cwd=None, stdin=None):
    return subprocess.run(argv, cwd=cwd, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def sh(cmd, cwd):
    r = subprocess.run(["/bin/sh", "-c", cmd], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if r.returncode != 0:
        raise RuntimeError("writer failed: %s\n%s" % (cmd, r.stderr.decode(errors="replace")))


# ---------------------------------------------------------------- sources

def make_sources(root):
    """A small tree: text, a compressible and an incompressible file, a
    nested folder, an empty folder."""
    src = os.path.join(root, "src")
    os.makedirs(os.path.join(src, "docs", "deep"))
    os.makedirs(os.path.join(src, "empty"))
    with open(os.path.join(src, "readme.txt"), "w") as f:
        f.write("hello\n" * 50)
    with open(os.path.join(src, "docs", "guide.txt"), "w") as f:
        f.write("".join("line %d of the guide\n" % i for i in range(3000)))
    with open(os.path.join(src, "docs", "deep", "noise.bin"), "wb") as f:
        f.write(hashlib.sha256(b"seed").digest() * 2000)
    # Incompressible: a split set of 64 KiB parts needs several parts.
    with open(os.path.join(src, "random.bin"), "wb") as f:
        f.write(os.urandom(150000))
    return src


# ---------------------------------------------------------------- writers

class Cp437Info(zipfile.ZipInfo):
    """A name stored in code page 437, without the UTF-8 flag."""
    __slots__ = ()

    def _encodeFilenameFlags(self):
        return self.filename.encode("cp437"), self.flag_bits


def py_write(path, entries, compression, force_zip64=False, cp437=False, stream=False):
    """entries: (name, bytes). cp437 stores non-ASCII names in code page
    437 from an MS-DOS host (as older writers did); stream writes to a file
    that cannot seek (sizes in data descriptors)."""
    class NoSeek(io.RawIOBase):
        def __init__(self, f):
            self.f = f

        def writable(self):
            return True

        def write(self, b):
            return self.f.write(b)

    with open(path, "wb") as raw:
        target = NoSeek(raw) if stream else raw
        with zipfile.ZipFile(target, "w", compression=compression) as z:
            for name, data in entries:
                info = (Cp437Info if cp437 else zipfile.ZipInfo)(name, date_time=(2024, 5, 6, 7, 8, 10))
                info.compress_type = compression
                if cp437:
                    info.create_system = 0
                with z.open(info, "w", force_zip64=force_zip64) as f:
                    f.write(data)


def corpus(root, src):
    """(writer, options, make(path), kind): kind "same", or the refusal
    expected of test and extract: ("method", words) or ("parts", words)."""
    files = [("readme.txt", b"hello\n" * 50), ("docs/guide.txt", b"x" * 5000), ("data.bin", os.urandom(3000))]
    rows = []

    def zip_cmd(opts):
        return lambda p: sh("zip -q -r %s %s readme.txt docs empty" % (opts, p), src)

    rows.append(("zip", "from files, deflated", zip_cmd(""), "same"))
    rows.append(("zip", "-0 (stored)", zip_cmd("-0"), "same"))
    rows.append(("zip", "from a pipe", lambda p: sh("seq 1 3000 | zip -q %s -" % p, src), "same"))
    rows.append(("zip", "-fz (forced ZIP64)", zip_cmd("-fz"), "same"))
    rows.append(("zip", "-s 64k (split set)",
                 lambda p: sh("zip -q -r -s 64k %s readme.txt docs random.bin" % p, src), ("parts", "named in a way")))
    rows.append(("python zipfile", "stored", lambda p: py_write(p, files, zipfile.ZIP_STORED), "same"))
    rows.append(("python zipfile", "deflated", lambda p: py_write(p, files, zipfile.ZIP_DEFLATED), "same"))
    rows.append(("python zipfile", "forced ZIP64 extras",
                 lambda p: py_write(p, files, zipfile.ZIP_DEFLATED, force_zip64=True), "same"))
    rows.append(("python zipfile", "UTF-8 names",
                 lambda p: py_write(p, [("caf\u00e9/\u00fcber.txt", b"u"), ("\u65e5\u672c.txt", b"j")],
                                    zipfile.ZIP_DEFLATED), "same"))
    rows.append(("python zipfile", "code page 437 names",
                 lambda p: py_write(p, [("\u00fcber.txt", b"u"), ("r\u00e9sum\u00e9.txt", b"r")],
                                    zipfile.ZIP_DEFLATED, cp437=True), "same"))
    rows.append(("python zipfile", "streamed (data descriptors)",
                 lambda p: py_write(p, files, zipfile.ZIP_DEFLATED, stream=True), "same"))
    rows.append(("bsdtar", "--format zip (deflate)",
                 lambda p: sh("bsdtar -c -f %s --format zip readme.txt docs empty" % p, src), "same"))
    rows.append(("bsdtar", "--format zip, store",
                 lambda p: sh("bsdtar -c -f %s --format zip --options zip:compression=store readme.txt docs" % p, src),
                 "same"))
    rows.append(("7z", "-mm=Deflate", lambda p: sh("7z a -bd -tzip -mm=Deflate %s readme.txt docs >/dev/null" % p, src),
                 "same"))
    rows.append(("7z", "-mx=0 (store)", lambda p: sh("7z a -bd -tzip -mx=0 %s readme.txt docs >/dev/null" % p, src),
                 "same"))
    rows.append(("7z", "ZipCrypto password",
                 lambda p: sh("7z a -bd -tzip -p%s -mem=ZipCrypto %s readme.txt docs >/dev/null" % (PASSWORD, p), src),
                 "same"))
    rows.append(("7z", "AES-256 password",
                 lambda p: sh("7z a -bd -tzip -p%s -mem=AES256 %s readme.txt docs >/dev/null" % (PASSWORD, p), src),
                 ("method", "AES encryption (method 99) is not supported")))
    rows.append(("7z", "-mm=BZip2", lambda p: sh("7z a -bd -tzip -mm=BZip2 %s readme.txt docs >/dev/null" % p, src),
                 ("method", "BZip2 (method 12) is not supported")))
    rows.append(("7z", "-mm=Deflate64",
                 lambda p: sh("7z a -bd -tzip -mm=Deflate64 %s readme.txt docs >/dev/null" % p, src),
                 ("method", "Deflate64 (method 9) is not supported")))
    return rows


# ---------------------------------------------------------------- readers

def unescape(s):
    out, i = bytearray(), 0
    b = s.encode("utf-8", "surrogateescape")
    while i < len(b):
        if b[i:i + 1] == b"\\" and i + 1 < len(b):
            c = b[i + 1:i + 2]
            if c in (b"t", b"n", b"r", b"\\"):
                out += {b"t": b"\t", b"n": b"\n", b"r": b"\r", b"\\": b"\\"}[c]
                i += 2
                continue
            if c == b"x":
                out.append(int(b[i + 2:i + 4], 16))
                i += 4
                continue
        out.append(b[i])
        i += 1
    return out.decode("utf-8", "surrogateescape")


def our_list(ziplist, path):
    r = run([ziplist, path])
    entries, messages = [], []
    for line in r.stdout.decode("utf-8", "surrogateescape").splitlines():
        f = line.split("\t")
        if f[0] == "message":
            messages.append(f[2])
        elif len(f) == 9:
            entries.append((unescape(f[0]), int(f[2], 16), int(f[3]), int(f[4])))
    return r.returncode, entries, messages


def peer_list(path):
    with zipfile.ZipFile(path) as z:
        return [(i.filename, i.CRC, i.compress_size, i.file_size) for i in z.infolist()]


def peer_files(path, pwd):
    """name -> bytes of every file entry, as python reads them."""
    out = {}
    with zipfile.ZipFile(path) as z:
        for i in z.infolist():
            if not i.is_dir():
                out[i.filename] = z.read(i, pwd=pwd.encode() if pwd else None)
    return out


def tree(folder):
    out = {}
    for base, dirs, files in os.walk(folder):
        for f in files:
            full = os.path.join(base, f)
            with open(full, "rb") as h:
                out[os.path.relpath(full, folder)] = h.read()
    return out


def digests(files):
    return sorted(hashlib.sha256(v).hexdigest() for v in files.values())


# ---------------------------------------------------------------- checks

def check(row, work, ziplist, zipcli, problems):
    writer, options, make, kind = row
    label = "%s, %s" % (writer, options)
    folder = tempfile.mkdtemp(dir=work)
    path = os.path.join(folder, "a.zip")
    make(path)
    pwd = PASSWORD if "password" in options else ""
    result = {}

    def fail(what):
        problems.append("%s: %s" % (label, what))

    # The list: every entry's name, CRC and sizes as python lists them. A
    # split set is compared with the set joined by its own writer.
    peer_path = path
    if kind != "same" and kind[0] == "parts":
        peer_path = os.path.join(folder, "joined.zip")
        sh("zip -q -s 0 %s --out %s" % (path, peer_path), folder)
    status, ours, messages = our_list(ziplist, path)
    theirs = peer_list(peer_path)
    if status != 0 or sorted(ours) != sorted(theirs):
        fail("list differs: %s vs %s %s" % (ours, theirs, messages))
        result["list"] = "differs"
    else:
        result["list"] = "same"

    # The test: ours passes exactly where unzip passes; a refusal says why.
    unzip_test = run(["unzip", "-tqq"] + (["-P", pwd] if pwd else []) + [path]).returncode == 0
    t = run([zipcli, "test", path] + (["--password", pwd] if pwd else []), cwd=folder)
    text = t.stdout.decode("utf-8", "replace") + t.stderr.decode("utf-8", "replace")
    if kind == "same":
        if (t.returncode == 0) != unzip_test or t.returncode != 0:
            fail("test: ours %d, unzip %s\n%s" % (t.returncode, unzip_test, text))
        result["test"] = "same" if t.returncode == 0 else "differs"
    else:
        said = [l for l in text.splitlines() if kind[1] in l and l.startswith("message")]
        if t.returncode == 0 or len(said) != 1 or "No errors detected" in text:
            fail("test not refused once with '%s':\n%s" % (kind[1], text))
        result["test"] = "refused: " + (said[0].split(": ", 1)[1] if said else "?")

    # The extract: every file entry's bytes as python reads them, under the
    # name python gives it; and the same contents unzip writes.
    ours_dir = os.path.join(folder, "ours")
    x = run([zipcli, "extract", path, ours_dir, "--dirnames", "--overwrite"] + (["--password", pwd] if pwd else []),
            cwd=folder)
    text = x.stdout.decode("utf-8", "replace") + x.stderr.decode("utf-8", "replace")
    got = tree(ours_dir) if os.path.isdir(ours_dir) else {}
    if kind == "same":
        want = peer_files(path, pwd)
        theirs_dir = os.path.join(folder, "theirs")
        run(["unzip", "-qq", "-o"] + (["-P", pwd] if pwd else []) + [path, "-d", theirs_dir])
        if x.returncode != 0 or got != want or digests(got) != digests(tree(theirs_dir)):
            fail("extract differs (status %d): %s vs %s\n%s" % (x.returncode, sorted(got), sorted(want), text))
            result["extract"] = "differs"
        else:
            result["extract"] = "same"
        for d in [i.filename for i in zipfile.ZipFile(path).infolist() if i.is_dir()]:
            if not os.path.isdir(os.path.join(ours_dir, d)):
                fail("folder %s not made" % d)
    else:
        said = [l for l in text.splitlines() if kind[1] in l and l.startswith("message")]
        if x.returncode == 0 or len(said) != 1:
            fail("extract not refused once with '%s':\n%s" % (kind[1], text))
        result["extract"] = "refused: " + (said[0].split(": ", 1)[1] if said else "?")
    if kind == "same" and not pwd:
        result["rewrite"] = rewrite(path, folder, zipcli, fail)
    shutil.rmtree(folder)
    return label, result


def rewrite(path, folder, zipcli, fail):
    """An add and a delete write a classic archive that unzip tests clean
    and python lists as it should."""
    added = os.path.join(folder, "added.txt")
    with open(added, "w") as f:
        f.write("added\n")
    before = [i.filename for i in zipfile.ZipFile(path).infolist()]
    a = run([zipcli, "add", path, "added.txt"], cwd=folder)
    gone = before[0]
    d = run([zipcli, "delete", path, gone], cwd=folder)
    with open(path, "rb") as f:
        data = f.read()
    after = [i.filename for i in zipfile.ZipFile(path).infolist()]
    tested = run(["unzip", "-tqq", path])
    want = [n for n in before if n != gone] + ["added.txt"]
    if a.returncode or d.returncode or tested.returncode or sorted(after) != sorted(want) or b"PK\x06\x06" in data:
        fail("add and delete: %s %s %s %s" % (a.stdout, d.stdout, tested.stdout, after))
        return "differs"
    return "same"


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    ziplist, zipcli = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    missing = [t for t in ("zip", "unzip", "7z", "bsdtar") if shutil.which(t) is None]
    if missing:
        print("missing writers or peers: %s" % " ".join(missing))
        return 1 if os.environ.get("CI") == "true" else 77
    work = tempfile.mkdtemp(prefix="corpus.")
    problems = []
    table = []
    try:
        src = make_sources(work)
        for row in corpus(work, src):
            table.append(check(row, work, ziplist, zipcli, problems))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if "--table" in sys.argv:
        print("| writer, options | list | test | extract | add, delete |")
        print("|---|---|---|---|---|")
        for label, r in table:
            print("| %s | %s | %s | %s | %s |" % (label, r.get("list"), r.get("test"), r.get("extract"),
                                                r.get("rewrite", "-")))
    for p in problems:
        print("FAIL " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
