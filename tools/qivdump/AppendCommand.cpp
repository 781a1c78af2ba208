// qivdump append: a bulk load of entries from lines of texts.
#include "Failure.h"
#include "AppendCommand.h"

#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string_view>
#include <unistd.h>

using namespace qiv;

namespace qivdump {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a put argument at unescaped "|" and turns each part into 1252.
}  // namespace

bool ParseTexts(const std::string& arg, std::vector<std::string>& texts, std::string& error) {
  texts.assign(1, "");
  std::string plain;  // UTF-8 run not yet converted
  auto flush = [&] {
    texts.back() += plat::Utf8ToAnsi(plain);
    plain.clear();
  };
  for (size_t i = 0; i < arg.size(); ++i) {
    const char c = arg[i];
    if (c == '|') {
      flush();
      texts.emplace_back();
    } else if (c == '\\') {
      if (i + 1 >= arg.size()) {
        error = "a text ends in a lone backslash";
        return false;
      }
      const char e = arg[++i];
      flush();
      switch (e) {
        case '\\': texts.back() += '\\'; break;
        case 't': texts.back() += '\t'; break;
        case 'n': texts.back() += '\n'; break;
        case 'r': texts.back() += '\r'; break;
        case '|': texts.back() += '|'; break;
        case 'x': {
          const int hi = i + 1 < arg.size() ? HexDigit(arg[i + 1]) : -1;
          const int lo = i + 2 < arg.size() ? HexDigit(arg[i + 2]) : -1;
          if (hi < 0 || lo < 0) {
            error = "\\x needs two hex digits";
            return false;
          }
          texts.back() += char(hi * 16 + lo);
          i += 2;
          break;
        }
        default: error = std::string("unknown escape \\") + e; return false;
      }
    } else {
      plain += c;
    }
  }
  flush();
  return true;
}

bool OpenForWriting(CatalogState& st, const std::string& dir, const std::string& name) {
  st.Paths.CatalogDir = dir;
  const int16_t fileNo = OpenCatalog(st, dir, name);
  if (fileNo == 0) return Fail("cannot open catalog " + JoinPath(dir, name)), false;
  st.Catalog.CatalogName = name;
  st.Catalog.CatalogFileNo = fileNo;
  ReadCatalogSettings(st, JoinPath(dir, name));
  if (st.Catalog.CatalogReadOnly == -1) return Fail("the catalog is read-only"), false;
  return true;
}

namespace {

// Lines of a file descriptor, read a large block at a time. A line is what
// comes before a line feed (a carriage return stays in it); a last line
// without one counts.
class LineReader {
public:
  explicit LineReader(int fd) : fd_(fd) {}
  // False at the end of the input, or with error set when a read failed.
  bool Next(std::string_view& line) {
    for (;;) {
      const size_t lf = buf_.find('\n', pos_);
      if (lf != std::string::npos) {
        line = std::string_view(buf_).substr(pos_, lf - pos_);
        pos_ = lf + 1;
        return true;
      }
      if (end_) {
        if (pos_ == buf_.size()) return false;
        line = std::string_view(buf_).substr(pos_);
        pos_ = buf_.size();
        return true;
      }
      buf_.erase(0, pos_);
      pos_ = 0;
      const size_t had = buf_.size();
      buf_.resize(had + kBlock);
      ssize_t got;
      do got = ::read(fd_, buf_.data() + had, kBlock);
      while (got < 0 && errno == EINTR);
      buf_.resize(had + size_t(std::max<ssize_t>(got, 0)));
      if (got < 0) error = errno;
      if (got <= 0) end_ = true;
      if (error) return false;
    }
  }
  int error = 0;

private:
  static constexpr size_t kBlock = 1 << 20;
  int fd_;
  std::string buf_;
  size_t pos_ = 0;
  bool end_ = false;
};

// Flushes the file at path to the disk: 0 or the run-time error number.
int SyncPath(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return plat::ErrnoToRuntimeError(errno);
  const int rc = ::fsync(fd) == 0 ? 0 : plat::ErrnoToRuntimeError(errno);
  ::close(fd);
  return rc;
}

// One append: the catalog, its change and how far the entries got.
struct AppendRun {
  CatalogState& st;
  CatalogChange& change;
  int64_t before = 0;  // the count read under the lock
  int64_t next = 0;    // the number the next input line gets
  int inputFd = 0;
  int64_t lengthBefore = 0;  // of the entries file
  int rc = 0;
};

// One input line's texts into e at the catalog's widths; 0, or after the
// message 1.
int EntryOfInput(const CatalogHeader& h, std::string_view line, long row, std::vector<std::string>& texts,
                 EntryRecord& e) {
  std::string error;
  if (!ParseTexts(std::string(line), texts, error)) return Fail("input line " + std::to_string(row) + ": " + error);
  if (texts.size() > size_t(kLineCount)) return Fail("input line " + std::to_string(row) + ": more than 21 texts");
  for (size_t i = 0; i < kLineCount; ++i) {
    if (h.LineLengths[i] <= 0) {
      if (i < texts.size() && !texts[i].empty()) return Fail("line " + std::to_string(i) + " is not in use");
      continue;
    }
    std::string& t = e.Lines[i];
    if (i < texts.size()) t.swap(texts[i]);
    else t.clear();
    t.resize(size_t(h.LineLengths[i]), ' ');
  }
  return 0;
}

// Every input line as the next entry, a block at a time: the number of the
// last entry written whole.
int64_t PutInputEntries(AppendRun& run) {
  CatalogHeader& h = run.st.Catalog.CurrentHeader;
  EntryWriter out(run.change, run.st, h, run.st.Catalog.CatalogFileNo);
  auto writeFailed = [&](int error) {
    const int64_t first = std::max(out.WrittenThrough(), run.before) + 1;  // the first one not written
    return Fail("cannot write entry " + std::to_string(first) + ": " + plat::RuntimeErrorText(error));
  };
  LineReader in(run.inputFd);
  std::string_view line;
  long row = 0;
  EntryRecord e;
  e.Status = kStatusActive;
  std::vector<std::string> texts;
  while (run.rc == 0 && in.Next(line)) {
    if ((run.rc = EntryOfInput(h, line, ++row, texts, e)) != 0) break;
    if (const int err = out.Put(e, run.next); err != 0) {
      run.rc = writeFailed(err);
      break;
    }
    ++run.next;
  }
  if (run.rc == 0 && in.error) run.rc = Fail(std::string("cannot read the input: ") + std::strerror(in.error));
  if (const int err = out.Flush(); err != 0 && run.rc == 0) run.rc = writeFailed(err);
  return std::max(out.WrittenThrough(), run.before);
}

// Entries the count does not take in go again (a block written in part, or
// the whole load when the count could not be written): the file ends after
// the last counted entry, or where it ended before.
void CutUncounted(AppendRun& run, int64_t counted) {
  CatalogState& st = run.st;
  const int64_t end = std::max(run.lengthBefore, (counted + 1) * int64_t(st.Catalog.CurrentHeader.RecordLength));
  if (st.Files->Lof(st.Catalog.CatalogFileNo) <= end) return;
  if (::truncate(st.Files->PathOf(st.Catalog.CatalogFileNo).c_str(), off_t(end)) != 0) run.change.Keep();
}

// The count that takes the entries in (after they reach the disk), then
// every keyed line's index built afresh.
void CountAndKey(AppendRun& run, int64_t written) {
  CatalogState& st = run.st;
  CatalogHeader& h = st.Catalog.CurrentHeader;
  const std::string dat = st.Files->PathOf(st.Catalog.CatalogFileNo);
  int err = SyncPath(dat);
  if (err == 0) {
    h.EntryCount = float(written);
    err = WriteCatalogHeader(run.change, st, st.Catalog.CatalogFileNo, h);
    if (err == 0) err = SyncPath(dat);
  }
  if (err != 0) {
    run.change.Report(err);
    CutUncounted(run, run.before);
    if (run.rc == 0) run.rc = Fail("cannot write the entry count: " + plat::RuntimeErrorText(err));
    return;
  }
  KillPoint("append:count");
  for (int16_t l = 0; l < kLineCount; ++l)
    if (IsKeyedLine(st.Catalog.LineDefs[size_t(l)].LineType) &&
        !BuildLineIndex(run.change, st, l, h, st.Catalog.CatalogFileNo, st.Catalog.CatalogName) && run.rc == 0)
      run.rc = Fail("cannot write the index of line " + std::to_string(l));
}

}  // namespace

// Each line of the input (texts as put takes them) becomes the next
// entry. A bulk load: the entries are written a block at a time beyond the
// count, flushed to the disk, then the count once (flushed too), and then
// each keyed line's index is built afresh (not one index update per entry).
// A failure keeps the entries written whole before it and counts only them;
// keys that could not follow them leave the mark, so the next open
// rebuilds the indexes.
int Append(const std::string& dir, const std::string& name, int inputFd) {
  CatalogState st;
  if (!OpenForWriting(st, dir, name)) return 1;
  int rc = 0;
  {
    // One change of the catalog, like a save: no other program saves or
    // sorts between the count read here and the last index built.
    CatalogChange change(st, MarkedChange::Save);
    if (!change.Held()) {
      st.Files->CloseAll();
      return Fail("cannot lock the catalog: " + plat::RuntimeErrorText(change.Error()));
    }
    ReadCatalogSettings(st, JoinPath(dir, name));
    if (st.Catalog.CurrentSettings.SortFlag == 1.0f) {
      st.Files->CloseAll();
      return Fail("the catalog is sorted; append keeps no sorted chain");
    }
    AppendRun run{st, change};
    run.inputFd = inputFd;
    run.lengthBefore = st.Files->Lof(st.Catalog.CatalogFileNo);
    run.before = int64_t(plat::RoundHalfEven(st.Catalog.CurrentHeader.EntryCount));
    run.next = run.before + 1;
    const int64_t written = PutInputEntries(run);
    if (written != run.before) CountAndKey(run, written);
    if (run.rc != 0 && written == run.before) CutUncounted(run, written);
    rc = run.rc;
    if (!change.End())
      rc = Fail("the catalog's keys could not all be written; " + KeysLeft(change.MarkProblem(), dir, name));
  }
  st.Files->CloseAll();
  return rc;
}

}  // namespace qivdump
