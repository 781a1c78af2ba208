#!/usr/bin/env python3
"""Checks that every work file made or renamed beside a target has its name
from the one function that makes such names fit.

A temporary or work file written beside a target is named by
plat::io::HiddenNameBeside (platform/TempNames.h), which cuts the target's
name (between characters) so that the whole fits the folder's limit on a
name's length. A name made by adding to a name (`target + ".tmp"`,
`name += suffix`, `append`, a format's "%s.part") fails for the longest
names the disk takes, or splits a character.

The check looks where names are used: at every call that creates a file
(mkstemp and its kin, open/openat/OpenRegular/creat with O_CREAT, fopen to
write) or gives a file a name (rename, renameat, RenameFile, link, linkat)
it follows each name argument back through the file: the variables it is
copied from, their assignments, `+=` and `append`, the formats printed
into them and the same-file functions that return them. A name is sound
when it comes from HiddenNameBeside or NameWithRoomFor, is a fixed name
inside a folder (`dir + "/.ndxrun.XXXXXX"`: nothing after the last "/"
but literal text), or is handed over whole (a parameter, a member, the
result of a function of another file: the target itself, or a name that
function made and the check sees there). A name whose last part is put
together from a given name and more is reported, with the line that uses
it and the line that made it.

As a second net, a literal with a work file's ending (.tmp, .part, a
mkstemp template ...) added to something in any way is reported even where
no create or rename call is in sight (a name handed to a helper elsewhere).

Every C++ file of the tree is read, except tests, the test helpers and the
benchmarks (their scratch names are made in folders of their own).

Usage: check-names-beside.py [ROOT]   (ROOT: the source tree, default ..)
Exit status 0 when no such name is made, 1 with one line per place.
"""
import os
import re
import sys

SKIP_DIRS = {".git", ".ci", "tests", "testsupport", "bench"}
ONE_FUNCTION = re.compile(r"\b(HiddenNameBeside|NameWithRoomFor)\s*\(")
WORK_END = re.compile(r"(X{6}|\.tmp|\.part|\.work|\.new|\.bak|\.swp|~)$", re.IGNORECASE)
# Names made from a stem that are a file's own, not work names beside a
# target: (file, the name argument as written). A catalog's name is at most
# eight letters and digits (ValidCatalogName), so NAME + its format's ending
# always fits.
OWN_NAMES = {
    ("catalog/dbase/exchange/QIVDB3.cpp", "stem_ + ext"),  # a new catalog's NAME.SET and NAME.DAT
    ("tools/qivdump/qivdump.cpp", "stem + ext"),  # the same, made by the developer tool
}
HINT = "use plat::io::HiddenNameBeside(target, suffix) (platform/TempNames.h)"

# Calls that create or name a file: call -> (name argument positions,
# the argument that must show it creates (O_CREAT / a writing mode), or None).
USES = {
    "mkstemp": ([0], None), "mkostemp": ([0], None), "mkstemps": ([0], None), "mkostemps": ([0], None),
    "open": ([0], (1, "O_CREAT")), "creat": ([0], None), "OpenRegular": ([0], (1, "O_CREAT")),
    "openat": ([1], (2, "O_CREAT")), "fopen": ([0], (1, r'"[wa]')),
    "rename": ([0, 1], None), "RenameFile": ([0, 1], None), "link": ([0, 1], None),
    "renameat": ([1, 3], None), "renameat2": ([1, 3], None), "linkat": ([1, 3], None),
}
USE_CALL = re.compile(r"(?<![\w.>])(?:::|std::|fs::|std::filesystem::|plat::io::)?(" + "|".join(USES) + r")\s*\(")
# Objects that name a file when made or told a name: the stream or file
# object and where its name is: (pattern whose last "(" or "{" opens the
# arguments, the name argument positions).
OBJECT_USES = [
    (r"\b(?:std::)?(ofstream)\s+\w+\s*[({]", [0]),  # std::ofstream out(name)
    (r"\b(?:std::)?(ofstream)\s*[({]", [0]),  # std::ofstream(name) << ...
    (r"\b(QFile|QSaveFile)\s+\w+\s*[({]", [0]),  # QFile f(name)
    (r"(?:\.|->)(setFileName)\s*\(", [0]),  # file_.setFileName(name), a member too
    (r"(?:\.|->)(rename)\s*\(", [0, 1]),  # QDir::rename(from, to), QFile::rename(to)
]
# Ways of adding to a name in place (a string or a std::filesystem::path).
ADDING_METHODS = "append|insert|push_back|replace|replace_extension|concat"
PASS_THROUGH = re.compile(r"(.*?)(?:\.c_str\(\)|\.data\(\)|\.constData\(\)|\.string\(\)|\.native\(\))", re.S)
CONVERSION = re.compile(r"(?:std::string|QString|std::filesystem::path|fs::path|QFile::encodeName|QFile::decodeName)"
                        r"\s*(\(.*\))", re.S)


def strip_comments(text):
    """The text with comments blanked (line numbers kept), literals kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def split_top(text, sep):
    """text split at sep where no bracket or literal is open."""
    parts, depth, cur, i, quote = [], 0, [], 0, None
    while i < len(text):
        c = text[i]
        if quote:
            cur.append(c)
            if c == "\\" and i + 1 < len(text):
                cur.append(text[i + 1])
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
            cur.append(c)
        elif c in "([{":
            depth += 1
            cur.append(c)
        elif c in ")]}":
            depth -= 1
            cur.append(c)
        elif depth == 0 and text.startswith(sep, i) and (sep != "+" or text[i + 1:i + 2] not in "+="):
            parts.append("".join(cur).strip())
            cur = []
            i += len(sep) - 1
        else:
            cur.append(c)
        i += 1
    parts.append("".join(cur).strip())
    return parts


def call_args(text, open_paren):
    """The arguments of the call whose "(" is at open_paren, and the end."""
    depth, i, quote = 0, open_paren, None
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                return split_top(text[open_paren + 1:i], ","), i
        i += 1
    return [], len(text)


def literal(part):
    m = re.fullmatch(r'(?:u8)?"((?:[^"\\]|\\.)*)"', part.strip())
    return m.group(1) if m else None


class Source:
    def __init__(self, path, text):
        self.path = path
        self.text = strip_comments(text)
        self.functions = self.function_bodies()

    def line_of(self, pos):
        return self.text.count("\n", 0, pos) + 1

    def function_bodies(self):
        """(start, end) of every function body that no other one holds."""
        bodies, stack = [], []
        for i, c in enumerate(self.text):
            if c == "{":
                head = self.text[max(0, i - 200):i].rstrip()
                head = re.sub(r"(\s*(const|override|noexcept|final|mutable)\b)+$", "", head).rstrip()
                stack.append((i, head.endswith(")") and not re.search(r"\b(if|for|while|switch|catch)\s*\(", head[-80:])))
            elif c == "}" and stack:
                start, is_function = stack.pop()
                if is_function and not any(s <= start and i <= e for s, e in bodies):
                    bodies = [(s, e) for s, e in bodies if not (start <= s and e <= i)] + [(start, i)]
        return sorted(bodies)

    def scope_of(self, pos):
        return next(((s, e) for s, e in self.functions if s <= pos <= e), None)

    def makers(self, var, scope):
        """Where var gets a value or is added to, within scope (None: the
        whole file): (kind, expression, pos)."""
        v = re.escape(var).replace(r"\.", r"(?:\.|->)").replace(r"\-\>", r"(?:\.|->)")
        found = []
        member = r"(?:\w+(?:\.|->))*" if scope is None and re.fullmatch(r"\w+", var) else ""
        for m in re.finditer(r"(?<![\w.>])" + member + v + r"\s*(\+?=)(?!=)\s*", self.text):
            end = self.text.find(";", m.end())
            found.append(("add" if m.group(1) == "+=" else "set", self.text[m.end():end], m.start()))
        for m in re.finditer(r"(?:std::string|QString|auto|fs::path|std::filesystem::path)\s*&?\s+" + v + r"\s*([({])",
                             self.text):
            args, _ = call_args(self.text, m.end() - 1)
            if args and args != [""]:
                found.append(("set", ",".join(args), m.start()))
        if scope is None:
            for m in re.finditer(r"[:,]\s*" + v + r"\s*[({]", self.text):  # a constructor's initialiser
                args, _ = call_args(self.text, m.end() - 1)
                if len(args) == 1 and args[0]:
                    found.append(("set", args[0], m.start()))
        for m in re.finditer(r"(?<![\w.>])" + member + v + r"\s*\.\s*(" + ADDING_METHODS + r")\s*\(", self.text):
            args, _ = call_args(self.text, m.end() - 1)
            if args and args[-1]:
                found.append(("add", args[-1], m.start()))
        for m in re.finditer(r"\b(?:std::)?v?s?n?printf\s*\(\s*" + v + r"\b", self.text):
            args, _ = call_args(self.text, self.text.index("(", m.start()))
            fmt = next((a for a in args if literal(a) is not None), None)
            found.append(("format", fmt or "", m.start()))
        if scope is not None:
            found = [f for f in found if scope[0] <= f[2] <= scope[1]]
        return sorted(found, key=lambda f: f[2])

    def function_returns(self, name, args):
        """The return expressions of a function of this file named name,
        its parameters replaced by the call's arguments."""
        m = re.search(r"\b" + re.escape(name) + r"\s*\(([^;{}]*)\)\s*(?:const\s*)?\{", self.text)
        if not m:
            return []
        params = [re.sub(r"\s*=.*$", "", p, flags=re.S) for p in split_top(m.group(1), ",")]
        names = [re.search(r"(\w+)\s*$", p).group(1) for p in params if re.search(r"(\w+)\s*$", p)]
        body = next(((s, e) for s, e in self.functions if s == m.end() - 1), (m.end() - 1, m.end() - 1))
        out = []
        for r in re.finditer(r"\breturn\s+([^;]*);", self.text[body[0]:body[1]]):
            expr = r.group(1)
            for param, arg in zip(names, args):
                if arg.strip():
                    expr = re.sub(r"(?<![\w.>])" + re.escape(param) + r"\b", lambda _: "(" + arg.strip() + ")", expr)
            out.append((expr, body[0] + r.start()))
        return out


CONSTANT = re.compile(r"(?:std::string\()?k[A-Z]\w*\)?|\d+|(?:std::)?to_string\(.*\)|QString::number\(.*\)", re.S)


def literalish(part):
    """A literal, a named constant or a number: text of the program's own."""
    part = unparen(part)
    return literal(part) is not None or part in ("'/'", "'.'") or CONSTANT.fullmatch(part) is not None


def ternary(expr):
    """The two branches of a conditional expression, or None."""
    q = split_top(expr, "?")
    if len(q) != 2:
        return None
    branches = [b for b in split_top(q[1], ":")]
    return branches if len(branches) == 2 else None


def one_bracket(expr):
    """expr is one bracket: its first "(" closes at its last character,
    not `(report) + (".tmp")`."""
    return expr.startswith("(") and expr.endswith(")") and call_args(expr, 0)[1] == len(expr) - 1


def unparen(expr):
    expr = expr.strip()
    while one_bracket(expr):
        expr = expr[1:-1].strip()
    return expr


def pass_through(expr):
    """The name inside a conversion that leaves it as it is: `x.c_str()`,
    `std::string(x).data()`, `Helper(x).c_str()` (whose call is kept)."""
    m = PASS_THROUGH.fullmatch(expr)
    if not m:
        return expr
    inner = unparen(m.group(1))
    conv = CONVERSION.fullmatch(inner)
    if conv and one_bracket(conv.group(1)):
        inner = unparen(conv.group(1))
    return inner


class Judge:
    def __init__(self, src):
        self.src = src

    def ends_with_slash(self, part, scope, depth):
        """Whether part is a folder: its text ends with "/" (or is empty)."""
        part = unparen(part)
        text = literal(part)
        if text is not None:
            return text == "" or text.endswith("/")
        if part == "'/'" or "AppendSlash(" in part or "WithSlash(" in part:
            return True
        branches = ternary(part)
        if branches:
            return all(self.ends_with_slash(b, scope, depth) for b in branches)
        parts = split_top(part, "+")
        if len(parts) > 1:
            return self.ends_with_slash(parts[-1], scope, depth)
        name = re.fullmatch(r"\w+", part)
        if name and depth < 4:
            made = [m for m in self.src.makers(part, scope) if m[0] == "set"]
            return bool(made) and all(self.ends_with_slash(m[1], scope, depth + 1) for m in made)
        return False

    def leaf_parts(self, parts, scope):
        """The addends that make the name's last part (after its last "/")."""
        for i in range(len(parts) - 1, -1, -1):
            text = literal(parts[i])
            if text is not None and "/" in text:
                rest = text.rsplit("/", 1)[1]
                return ([('"' + rest + '"')] if rest else []) + parts[i + 1:]
            if text is None and self.ends_with_slash(parts[i], scope, 0):
                return parts[i + 1:]
        return parts

    def from_one_function(self, part, scope):
        """part is (or is copied from) what the one function made."""
        part = unparen(part)
        if ONE_FUNCTION.search(part):
            return True
        if re.fullmatch(r"\w+", part):
            made = self.src.makers(part, scope)
            return bool(made) and all(m[0] == "set" and ONE_FUNCTION.search(m[1]) for m in made)
        return False

    def judge(self, expr, pos, scope, depth=0, seen=frozenset()):
        """None when the name expr is sound, else (line, why) of where it was made."""
        expr = pass_through(unparen(expr))
        if not expr or ONE_FUNCTION.search(expr) or depth > 8:
            return None
        added = self.added_in_place(expr, pos, scope)
        if added is not False:
            return added
        branches = ternary(expr)
        if branches:
            return next(filter(None, (self.judge(b, pos, scope, depth + 1, seen) for b in branches)), None)
        parts = split_top(expr, "+")
        if len(parts) > 1:
            return self.judge_sum(parts, pos, scope, depth, seen)
        steps = split_top(expr, "/")  # a std::filesystem::path: folder / leaf
        if len(steps) > 1 and literal(steps[-1]) is None:
            return self.judge(steps[-1], pos, scope, depth + 1, seen)
        call = re.fullmatch(r"(\w+)\s*\((.*)\)", expr, re.S)
        if call:
            for r, rpos in self.src.function_returns(call.group(1), split_top(call.group(2), ",")):
                bad = self.judge(r, rpos, scope, depth + 1, seen)
                if bad:
                    return bad
            return None
        name = re.fullmatch(r"(?:\w+(?:\.|->))*(\w+)", expr)
        if not name or name.group(1) in seen or literalish(expr):
            return None
        var = expr if "." in expr or "->" in expr else name.group(1)
        if var != name.group(1) or var.endswith("_"):
            scope = None  # a member: made anywhere in the file (through the same object)
        before = None
        for kind, made, mpos in self.src.makers(var, scope):
            bad = self.judge_maker(kind, made, mpos, before, scope, depth, seen | {var})
            if bad:
                return bad
            before = (kind, made)
        return None

    def added_in_place(self, expr, pos, scope):
        """False unless expr adds to a name as it goes (`p.replace_extension(".tmp")`,
        `(dir / leaf).concat(".x")`); then None when what it adds to came from
        the one function, else (line, why)."""
        m = re.fullmatch(r"(.+?)\s*\.\s*(replace_extension|concat|append|arg)\s*(\(.*\))", expr, re.S)
        if not m or not one_bracket(m.group(3)) or not m.group(3)[1:-1].strip():
            return False
        if self.from_one_function(m.group(1), scope):
            return None
        return self.src.line_of(pos), "is made by adding to a name (%s)" % " ".join(expr.split())

    def judge_sum(self, parts, pos, scope, depth, seen):
        leaf = self.leaf_parts(parts, scope)
        if not leaf or all(literalish(p) for p in leaf):
            return None  # a folder, or a fixed name inside one
        if len(leaf) == 1:
            return self.judge(leaf[0], pos, scope, depth + 1, seen)
        if self.from_one_function(leaf[0], scope):
            return None  # the one function left room for what follows
        call = re.fullmatch(r"(\w+)\s*\((.*)\)", unparen(leaf[0]), re.S)
        made = self.src.function_returns(call.group(1), split_top(call.group(2), ",")) if call else []
        if made and depth < 8 and all(ternary(r) is None for r, _ in made):
            # A function of this file makes the start: what it returns, and the rest.
            rest = " + ".join(parts[len(parts) - len(leaf) + 1:])
            return next(filter(None, (self.judge(r + " + " + rest, pos, scope, depth + 1, seen) for r, _ in made)), None)
        return self.src.line_of(pos), "is made by adding to a name (" + " + ".join(leaf) + ")"

    def judge_maker(self, kind, made, pos, before, scope, depth, seen):
        """One step that gives a name its value: an assignment, an addition or a format."""
        if ONE_FUNCTION.search(made):
            return None
        if kind == "set":
            return self.judge(made, pos, scope, depth + 1, seen)
        if kind == "format":
            fmt = literal(made) or ""
            leaf = fmt.rsplit("/", 1)[-1]
            name = re.search(r"%[-\d.]*s", leaf)
            if name and leaf != name.group(0):
                return self.src.line_of(pos), 'is printed with a name and more ("' + fmt + '")'
            return None
        text = literal(made)
        if text is not None and "/" in text:
            return None  # a fixed name (or a folder) inside the folder
        after_slash = before is not None and self.ends_with_slash(before[1], scope, depth)
        if after_slash and (literalish(made) or len(split_top(made, "+")) == 1):
            return None  # a name of its own inside a folder
        return self.src.line_of(pos), "is made by adding to a name (+= / append of " + made.strip() + ")"


def shows(src, arg, pattern, depth=0):
    """Whether arg holds pattern (O_CREAT, a writing mode), written there or
    held in a name of this file: a constant, a variable, or what a function
    of this file returns (`OpenFlags(mode) | O_CLOEXEC`)."""
    if re.search(pattern, arg):
        return True
    if depth > 3:
        return False
    for name in set(re.findall(r"\b([A-Za-z_]\w*)\b", arg)):
        if name in ("O_RDONLY", "O_CLOEXEC", "const", "int", "char"):
            continue
        held = [made for _, made, _ in src.makers(name, None)]
        held += [r for r, _ in src.function_returns(name, [])] if re.search(r"\b" + name + r"\s*\(", arg) else []
        if any(shows(src, h, pattern, depth + 1) for h in held):
            return True
    return False


def uses(src):
    for m in USE_CALL.finditer(src.text):
        positions, creates = USES[m.group(1)]
        args, _ = call_args(src.text, m.end() - 1)
        if creates is not None:
            at, pattern = creates
            if at >= len(args) or not shows(src, args[at], pattern):
                continue
        for at in positions:
            if at < len(args):
                yield m.group(1), args[at], m.start()
    for pattern, positions in OBJECT_USES:
        for m in re.finditer(pattern, src.text):
            args, _ = call_args(src.text, m.end() - 1)
            if m.group(1) == "rename" and len(args) == 1:
                positions = [0]
            for at in positions:
                if at < len(args) and args[at]:
                    yield m.group(1), args[at], m.start()


def use_places(src):
    judge = Judge(src)
    for call, arg, pos in uses(src):
        if (src.path, " ".join(arg.split())) in OWN_NAMES:
            continue
        bad = judge.judge(arg, pos, src.scope_of(pos))
        if bad:
            made_line, why = bad
            yield src.line_of(pos), "the name given to %s (%s) %s at line %d" % (call, " ".join(arg.split()), why, made_line)


ADDED_LITERAL = re.compile(r'(?:\+=?|append\s*\()\s*"([.~][^"/\\]*)"')
FORMAT_LITERAL = re.compile(r'"([^"/\\]*%[-\d.]*s[^"/\\]*)"')


def literal_places(src):
    """A literal with a work file's ending added to a name in any way."""
    for number, line in enumerate(src.text.split("\n"), 1):
        if ONE_FUNCTION.search(line):
            continue
        for m in ADDED_LITERAL.finditer(line):
            if WORK_END.search(m.group(1)):
                yield number, 'the work file name "...%s" is added to a name' % m.group(1)
        for m in FORMAT_LITERAL.finditer(line):
            if WORK_END.search(m.group(1)) and "printf" in line:
                yield number, 'the work file name "%s" is printed from a name' % m.group(1)


def places(root):
    for folder, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith("build"))
        for name in sorted(files):
            if not name.endswith((".cpp", ".h", ".hpp", ".cc", ".c")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                src = Source(os.path.relpath(path, root), f.read())
            found = sorted(set(use_places(src)) | set(literal_places(src)))
            for number, why in found:
                yield src.path, number, why


# The check's own cases: (code, whether it is reported).
SELF_TEST = [
    ('void f(const std::string& t) { std::string w = t + ".tmp"; int fd = open(w.c_str(), O_CREAT); }', True),
    ('void f(const std::string& t) { std::string w = t; w += ".tmp"; rename(w.c_str(), t.c_str()); }', True),
    ('void f(const std::string& t, const char* s) { std::string w = t; w.append(s); rename(w.c_str(), t.c_str()); }',
     True),
    ('void f(const std::string& t) { char w[300]; snprintf(w, sizeof w, "%s.%x", t.c_str(), 5); mkstemp(w); }', True),
    ('std::string P(const std::string& leaf) { return "." + leaf.substr(0, 200) + ".part"; }\n'
     'void f(int d, std::string leaf) { std::string n = P(leaf); openat(d, n.c_str(), O_CREAT | O_EXCL); }', True),
    ('void f(const std::string& t) { std::string w = plat::io::HiddenNameBeside(t, ".XXXXXX"); mkstemp(w.data()); }',
     False),
    ('void f(const std::string& dir) { std::string w = dir + "/.ndxrun.XXXXXX"; mkstemp(w.data()); }', False),
    ('void f(const std::string& d, const std::string& n) { std::string p = d == "/" ? "/" : d + "/";\n'
     '  std::string q = p + n; int fd = open(q.c_str(), O_RDWR | O_CREAT, 0600); }', False),
    ('void f(const std::string& from, const std::string& to) { rename(from.c_str(), to.c_str()); }', False),
    ('void f(const std::string& d, const std::string& t) { const std::string n = io::NameWithRoomFor(d, t, 10);\n'
     '  const std::string p = d + "/" + n + ".trashinfo"; int fd = open(p.c_str(), O_CREAT); }', False),
]


def self_test():
    failed = 0
    for code, reported in SELF_TEST:
        src = Source("case.cpp", code)
        found = list(use_places(src)) + list(literal_places(src))
        if bool(found) != reported:
            failed += 1
            print("check-names-beside.py: its own case %s: %s" % ("missed" if reported else "reported", code))
    return failed == 0


def main():
    if not self_test():
        return 2
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = list(places(root))
    for path, number, why in found:
        print("%s:%d: %s; %s" % (path, number, why, HINT))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
