#!/usr/bin/env python3
"""The names check on the ways this tree makes, opens and renames files: a
work name put together from a target's name is reported in each, a sound
one in none."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import checks  # noqa: E402

names = checks.load("check-names-beside")
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

# (what, code, whether it is reported). ".x" is an ending the second net
# (the list of work files' endings) does not know, so only the first sees it.
CASES = [
    ("a same-file helper called inline",
     'std::string Work(const std::string& t) { return t + ".x"; }\n'
     'void f(const std::string& t) { int fd = open(Work(t).c_str(), O_WRONLY | O_CREAT, 0600); }', True),
    ("two brackets added",
     'void f(const std::string& report) { std::string w = (report) + (".x"); rename(w.c_str(), report.c_str()); }',
     True),
    ("O_CREAT in a named constant",
     'constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;\n'
     'void f(const std::string& t) { std::string w = t + ".x"; int fd = open(w.c_str(), kCreate, 0600); }', True),
    ("O_CREAT from a function of the file",
     'int Flags(bool w) { return w ? O_WRONLY | O_CREAT : O_RDONLY; }\n'
     'void f(const std::string& t) { int flags = Flags(true) | O_CLOEXEC; io::OpenRegular(t + ".x", flags, 0666); }',
     True),
    ("std::ofstream", 'void f(const std::string& t) { std::ofstream out(t + ".x", std::ios::binary); out << 1; }',
     True),
    ("a std::ofstream made for one write", 'void f(const std::string& t) { std::ofstream(t + ".x") << 1; }', True),
    ("a QFile member",
     'void W::Save() { work_ = target_ + ".x"; }\nvoid W::Open() { file_.setFileName(work_); '
     'file_.open(QIODevice::WriteOnly); }', True),
    ("a QFile", 'void f(const QString& p) { QFile out(p + ".x"); out.open(QIODevice::WriteOnly); }', True),
    ("QDir::rename", 'void f(QDir& d, const QString& n) { QString w = n + ".x"; d.rename(w, n); }', True),
    ("a path with replace_extension",
     'void f(const fs::path& t) { fs::path w = t; w.replace_extension(".x"); fs::rename(w, t); }', True),
    ("a path with concat", 'void f(const fs::path& t) { fs::path w = t; w.concat(".x"); std::ofstream o(w); }', True),
    ("a path with replace_extension inline",
     'void f(const fs::path& t) { fs::rename(fs::path(t).replace_extension(".x"), t); }', True),
    ("a path with concat inline", 'void f(const fs::path& t) { fs::rename(fs::path(t).concat(".x"), t); }', True),
    ("a path / (leaf + ending)",
     'void f(const fs::path& dir, const std::string& leaf) { fs::rename(dir / (leaf + ".x"), dir / leaf); }', True),
    # Sound: each of the forms above with a name of its own or the one function's.
    ("a fixed name in a folder, streamed", 'void f(const std::string& dir) { std::ofstream out(dir + "/list.x"); }',
     False),
    ("a path / a fixed name", 'void f(const fs::path& dir, const fs::path& t) { fs::rename(dir / "a.x", t); }', False),
    ("a file read by its own name", 'void f(const QString& p) { QFile in(p); in.open(QIODevice::ReadOnly); }', False),
    ("the one function's name, renamed by QDir",
     'void f(QDir& d, const std::string& n) { const std::string w = plat::io::HiddenNameBeside(n, ".x");\n'
     '  d.rename(plat::Q(w), plat::Q(n)); }', False),
    ("the one function's name through a path",
     'void f(const fs::path& t) { fs::path w = plat::io::HiddenNameBeside(t.string(), ".x"); fs::rename(w, t); }',
     False),
    ("a named constant that does not create",
     'constexpr int kRead = O_RDONLY;\nvoid f(const std::string& t) { int fd = open((t + ".x").c_str(), kRead); }',
     False),
    ("a number in a folder of its own",
     'std::string Store(int i) { return store_ + "/disk" + std::to_string(i); }\n'
     'void f(int i) { std::ofstream(Store(i) + ".label") << 1; }', False),
]


def cases():
    failures = []
    for what, code, reported in CASES:
        src = names.Source("case.cpp", code)
        found = list(names.use_places(src)) + list(names.literal_places(src))
        if bool(found) != reported:
            failures.append("%s: %s" % (what, found or "not reported"))
    return failures


def seen_in_tree():
    """The create path of the numbered files (O_CREAT held in the flags a
    function of the file gives) is looked at, and judged sound."""
    path = os.path.join("platform", "src", "FileNumbers.cpp")
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        src = names.Source(path, f.read())
    looked = [arg for call, arg, _ in names.uses(src) if call == "OpenRegular"]
    failures = [] if looked else ["%s: its OpenRegular with O_CREAT in OpenFlags() is not looked at" % path]
    return failures + ["%s:%d: %s" % (path, n, why) for n, why in names.use_places(src)]


if __name__ == "__main__":
    sys.exit(checks.report("check_names_beside_test", cases() + seen_in_tree()))
