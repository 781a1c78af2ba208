#!/usr/bin/env python3
"""The raw-call check: each way of calling the system that it watches is
found, in its family, and a file the docs list for it passes."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checks  # noqa: E402

raw = checks.load("check-raw-io")

# (code, the (family, call) pairs found in it)
CALLS = [
    ("struct stat st; if (::fstat(fd, &st) != 0) return;", [("stat", "fstat")]),
    ("n = pread64(fd, b, 4, off);", [("io", "pread64")]),
    ("if (::access(p.c_str(), F_OK) == 0) Move();", [("look", "access")]),
    ("if (std::filesystem::exists(p)) return;", [("look", "exists")]),
    ("const auto s = fs::status(p, ec);", [("look", "status")]),
    ("if (fs::is_directory(p, ec)) Enter();", [("look", "is_directory")]),
    ("if (!QFileInfo::exists(f)) return;", [("look", "QFileInfo::exists")]),
    ("if (QFile::exists(Q(p))) Load();", [("look", "QFile::exists")]),
    ("QFile f(path); if (!f.exists()) return; if (QDir(r).exists()) Go();", [("look", ".exists"), ("look", ".exists")]),
    ('if (FILE* f = std::fopen(conf.c_str(), "r")) Read(f);', [("stdio", "fopen")]),
    ("while ((r = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, r);", [("stdio", "fread")]),
    ("std::fwrite(line.data(), 1, line.size(), stderr);", []),
    ("ssize_t read(int fd);  // a member of its own\nn = read(fd); m = ::read(fd, b, 4);", [("io", "read")]),
    ("if (plat::io::Exists(p)) return; // fs::exists(p)\n\"::access(\";", []),
]


def calls():
    failures = []
    for code, want in CALLS:
        got = [(family, call) for family, call, _ in raw.raw_calls(code)]
        if got != want:
            failures.append("found %s, not %s, in: %s" % (got, want, code))
    return failures


def listing():
    """A file listed for the family it calls passes; the same file unlisted,
    or listed for another family only, is reported."""
    failures = []
    code = "bool Writable(const std::string& p) { return ::access(p.c_str(), W_OK) == 0; }\n"
    for entry, reported in [("- `m/src/A.cpp` (stat, look): why\n", False), ("- `m/src/A.cpp` (stat): why\n", True),
                            ("", True)]:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "docs"))
            os.makedirs(os.path.join(root, "m", "src"))
            with open(os.path.join(root, "m", "src", "A.cpp"), "w") as f:
                f.write(code + ("struct stat s; ::stat(\"x\", &s);\n" if "stat" in entry else ""))
            with open(os.path.join(root, "docs", "conventions.md"), "w") as f:
                f.write("# C\n\n" + raw.SECTION + "\n\n" + entry)
            found = [p for p in raw.places(root) if p[0] == os.path.join("m", "src", "A.cpp")]
            if bool(found) != reported:
                failures.append("the list %r: %s" % (entry, found or "nothing reported"))
    return failures


if __name__ == "__main__":
    sys.exit(checks.report("check_raw_io_test", calls() + listing()))
