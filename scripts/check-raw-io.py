#!/usr/bin/env python3
"""Checks that program code reads, writes and looks at files through the
file helper (platform/FileIo.h), except the files the docs name.

The raw calls watched, by family:
  io    read, write, pread, pwrite (and their 64 forms), readv, writev,
        preadv, pwritev, fsync, fdatasync: plat::io::Read, ReadAt, Write,
        WriteAt, Sync retry EINTR and short transfers, and tests can fail
        any of them;
  stat  stat, lstat, fstat, fstatat, statx (and their 64 forms):
        plat::io::KindOf, Exists, IsFile and IsFolder tell a missing path
        from one that cannot be looked at;
  look  the other ways of asking "is it there": access, faccessat,
        euidaccess, std::filesystem's exists, status, symlink_status,
        is_directory, is_regular_file and is_symlink, QFileInfo::exists,
        QFile::exists and an exists() member (QFileInfo, QFile, QDir): each
        answers "not there" for a path it cannot look at;
  stdio fopen, fdopen, freopen, fread: a stream reads past EINTR and short
        reads in ways of its own; plat::io::OpenRegular and Read instead;
  cwd   chdir, fchdir: the process's current folder is shared by every
        thread and dialog; a call is given its folder itself (a descriptor
        opened once, with openat, mkdirat and the like beneath it).

Not watched: rename, renameat, unlink, unlinkat and remove (docs/
conventions.md says why), and a call through a name that hides the call
(a function pointer, a macro).

A file may make such calls only when docs/conventions.md lists it, with the
families and why, in the section "Files that call the system directly",
one line each: "- `path` (stat, io): why". The check fails for a raw call
in a file not on the list (or not for that family), for an entry whose
file no longer makes such calls (the list says what is true), and for a
local stat helper (a function that only returns a stat call) anywhere but
the helper itself.

Program code is every C++ file but tests, the test helpers, the developer
tools and benchmarks (tests/, testsupport/, tools/, bench/) and testing
headers (*Testing.h).

Usage: check-raw-io.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when all is well, 1 with one line per place.
"""
import os
import re
import sys

SKIP_DIRS = {".git", ".ci", "tests", "testsupport", "tools", "bench"}
DOC = os.path.join("docs", "conventions.md")
SECTION = "### Files that call the system directly"
# Each family: the plain system calls it watches (one family a line, so
# that a family added is a line added).
FAMILIES = {
    "io": ["read", "write", "pread", "pwrite", "pread64", "pwrite64", "readv", "writev", "preadv", "pwritev", "fsync",
           "fdatasync"],
    "stat": ["stat", "lstat", "fstat", "fstatat", "statx", "stat64", "lstat64", "fstat64"],
    "look": ["access", "faccessat", "euidaccess"],
    "stdio": ["fopen", "fdopen", "freopen", "fread"],
    "cwd": ["chdir", "fchdir"],
}
# Calls of a family that are not plain names: (family, pattern, name shown).
QUALIFIED = [
    ("look", r"(?:std::filesystem|fs)::(exists|status|symlink_status|is_directory|is_regular_file|is_symlink)\s*\(",
     None),
    ("look", r"\b(QFileInfo|QFile|QDir)::exists\s*\(", "%s::exists"),
    ("look", r"(?:\.|->)(exists)\s*\(", ".exists"),
]
INSTEAD = {
    "io": "use plat::io::Read, ReadAt, Write, WriteAt or Sync (platform/FileIo.h)",
    "stat": "ask plat::io::KindOf, Exists, IsFile or IsFolder (platform/FileIo.h)",
    "look": "ask plat::io::KindOf, Exists, IsFile or IsFolder (platform/FileIo.h), which tell a path that cannot "
            "be looked at from one that is not there",
    "stdio": "use plat::io::OpenRegular and Read (platform/FileIo.h)",
    "cwd": "give the call the folder itself (a descriptor opened once; openat, mkdirat and the like beneath it)",
}
ENTRY = re.compile(r"^- `([^`]+)` \(((?:%s)(?:, (?:%s))*)\): \S" % ("|".join(FAMILIES), "|".join(FAMILIES)))
# A call, not a member (x.read, p->write), not a declaration of one's own.
CALL = re.compile(r"(?<![\w.>])(::|std::)?(" + "|".join(n for ns in FAMILIES.values() for n in ns) + r")\s*\(")


def strip(text):
    """Comments and literals blanked, lines kept."""
    text = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    text = re.sub(r'"(?:[^"\\\n]|\\.)*"', '""', text)
    return re.sub(r"//[^\n]*", "", text)


def family_of(name):
    return next(f for f, names in FAMILIES.items() if name in names)


def raw_calls(text):
    """(family, call, line) of each raw call; a name the file defines for
    itself (a member read) is its own when called without ::."""
    code = strip(text)
    own = set(re.findall(r"\b(?:bool|ssize_t|int|void|auto|size_t|int64_t)\s+(?:\w+::)?(\w+)\s*\(", code))
    own |= set(re.findall(r"[&*]\s*(\w+)\s*[,)]", code))  # a function handed in (const ReadAtFn& read)
    own |= set(re.findall(r"\bauto\s+(\w+)\s*=\s*\[", code))  # a lambda of its own
    found = []
    for m in CALL.finditer(code):
        if not m.group(1) and m.group(2) in own:
            continue
        found.append((m.start(), family_of(m.group(2)), m.group(2)))
    for family, pattern, shown in QUALIFIED:
        for m in re.finditer(pattern, code):
            found.append((m.start(), family, shown % m.group(1) if shown and "%" in shown else shown or m.group(1)))
    for start, family, call in sorted(found):
        yield family, call, code.count("\n", 0, start) + 1


# A function of a module whose whole body is a stat call: a local stat helper.
LOCAL_HELPER = re.compile(r"\b(\w+)\s*\([^()]*\)\s*\{\s*return\s+(?:::)?(?:l?stat|fstatat)\s*\(")


def local_helpers(text):
    code = strip(text)
    for m in LOCAL_HELPER.finditer(code):
        yield m.group(1), code.count("\n", 0, m.start()) + 1


def allowed(root):
    """path -> families, from the docs' list."""
    with open(os.path.join(root, DOC), encoding="utf-8") as f:
        text = f.read()
    if SECTION not in text:
        return None
    out = {}
    for line in text.split(SECTION, 1)[1].split("\n"):
        if line.startswith("#"):
            break
        m = ENTRY.match(line)
        if m:
            out[m.group(1)] = set(m.group(2).split(", "))
    return out


def program_files(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if name.endswith((".cpp", ".h", ".hpp", ".cc", ".c")) and not name.endswith("Testing.h"):
                yield os.path.relpath(os.path.join(folder, name), root)


def places(root):
    listed = allowed(root)
    if listed is None:
        yield DOC, 0, 'has no section "%s"' % SECTION[4:]
        return
    used = {}
    for path in program_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        if not path.startswith("platform" + os.sep + "io" + os.sep):
            for name, line in local_helpers(text):
                yield path, line, ("keeps a local stat helper (%s); ask plat::io::KindOf, Exists, IsFile or "
                                   "IsFolder (platform/FileIo.h), or call stat where the answer needs more" % name)
        for family, call, line in raw_calls(text):
            used.setdefault(path, set()).add(family)
            if family not in listed.get(path, set()):
                yield path, line, ("calls %s() directly; %s, or, when it needs what only the system call "
                                   "gives, add the file (%s) with why to the list in %s" %
                                   (call, INSTEAD[family], family, DOC))
    for path, families in sorted(listed.items()):
        for family in sorted(families - used.get(path, set())):
            yield DOC, 0, ("lists %s (%s), which makes no such call (or is gone): take it off the list" %
                           (path, family))


# The check's own cases: (code, the raw calls it holds).
SELF_TEST = [
    ("n = ::read(fd, b, 4); write(fd, b, 4); std::fwrite(b, 1, 4, f);", ["read", "write"]),
    ("struct stat st {}; if (::lstat(p.c_str(), &st) != 0) return; sizeof(struct stat);", ["lstat"]),
    ("if (fsync(d) != 0) fdatasync(d); fstatat(dir, n, &st, 0); statx(0, p, 0, 0, &x);",
     ["fsync", "fdatasync", "fstatat", "statx"]),
    ("in.read(b, 4); h->write(b, 4); plat::io::Read(fd, b, 4); // ::read(fd, b, 4)\n\"::stat(\";", []),
    ("bool F(const ReadAtFn& read) { return read(0, b, 4); }", []),
    ("if (::chdir(d) != 0) fchdir(fd); posix_spawn_file_actions_addchdir_np(&a, d);", ["chdir", "fchdir"]),
]


def self_test():
    ok = True
    for code, want in SELF_TEST:
        got = [call for _, call, _ in raw_calls(code)]
        if got != want:
            ok = False
            print("check-raw-io.py: its own case found %s, not %s: %s" % (got, want, code))
    if list(local_helpers("bool LStat(const std::string& p, struct stat& st) { return ::lstat(p.c_str(), &st) == 0; }")) == []:
        ok = False
        print("check-raw-io.py: its own case: a local stat helper was not found")
    return ok


def main():
    if not self_test():
        return 2
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(places(root))
    for path, line, why in found:
        print("%s:%d: %s" % (path, line, why))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
