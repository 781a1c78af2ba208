#include "setup/CatalogOps.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Text.h"
#include "qivlib/Mbf.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qiv {

namespace {

int16_t GetI16(const std::string& b, size_t off) {
  return int16_t(uint16_t(uint8_t(b[off])) | uint16_t(uint16_t(uint8_t(b[off + 1])) << 8));
}
void PutI16(std::string& b, size_t off, int16_t v) {
  b[off] = char(uint16_t(v) & 0xFF);
  b[off + 1] = char((uint16_t(v) >> 8) & 0xFF);
}

std::string OemToAnsiText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (uint8_t(c) < 0x80) continue;
    const int a = plat::UnicodeToAnsi(plat::OemToUnicode(uint8_t(c)));
    c = a < 0 ? '?' : char(a);
  }
  return out;
}
std::string AnsiToOemText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (uint8_t(c) < 0x80) continue;
    const int o = plat::UnicodeToOem(plat::AnsiToUnicode(uint8_t(c)));
    c = o < 0 ? '?' : char(o);
  }
  return out;
}

// The whole file, or false.
bool ReadWhole(const std::string& path, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat sb {};
  if (::fstat(fd, &sb) != 0) {
    ::close(fd);
    return false;
  }
  out.assign(size_t(sb.st_size), '\0');
  const ssize_t got = plat::io::ReadAt(fd, out.data(), out.size(), 0);
  ::close(fd);
  if (got < 0) return false;
  out.resize(size_t(got));
  return true;
}

// Writes data as a new file (never over an existing one) and flushes it.
int WriteNew(const std::string& path, const std::string& data, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return plat::ErrnoToRuntimeError(errno);
  bool ok = plat::io::WriteAt(fd, data.data(), data.size(), 0) && plat::io::Sync(fd);
  const int e = errno;
  if (::close(fd) != 0 && ok) return plat::ErrnoToRuntimeError(errno);
  return ok ? 0 : plat::ErrnoToRuntimeError(e);
}

int SyncFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return plat::ErrnoToRuntimeError(errno);
  const bool ok = plat::io::Sync(fd);
  const int e = errno;
  ::close(fd);
  return ok ? 0 : plat::ErrnoToRuntimeError(e);
}

mode_t ModeOf(const std::string& path) {
  struct stat sb {};
  return ::stat(path.c_str(), &sb) == 0 ? (sb.st_mode & 07777) : 0644;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: a link and an unlink never replace.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The work files of a rewrite: TMP$$$.DAT, TMP$$$.SET and TMP$$$nn.WDX.
void RemoveTemp(const std::string& folder) {
  ::unlink(CatalogPath(folder, kTempCatalog, ".DAT").c_str());
  ::unlink(CatalogPath(folder, kTempCatalog, ".SET").c_str());
  for (int16_t line = 0; line < kLineCount; ++line)
    ::unlink((folder + "/" + IndexFileName(line, kTempCatalog)).c_str());
  ::unlink(SaveMarkPath(folder, kTempCatalog).c_str());
}

}  // namespace

bool ValidCatalogName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

std::string CatalogPath(const std::string& folder, const std::string& name, const std::string& ext) {
  return folder + "/" + name + ext;
}

std::vector<FolderCatalog> CatalogsInFolder(const std::string& folder) {
  std::vector<FolderCatalog> out;
  DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!d) return out;
  while (const dirent* e = ::readdir(d)) {
    const std::string file = e->d_name;
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".DAT") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    if (!ValidCatalogName(name) || plat::AnsiUpperCase(name) != name) continue;
    if (!plat::io::IsFile(CatalogPath(folder, name, ".DAT"))) continue;
    out.push_back({name, plat::io::IsFile(CatalogPath(folder, name, ".SET"))});
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const FolderCatalog& a, const FolderCatalog& b) { return a.Name < b.Name; });
  return out;
}

std::vector<std::string> CatalogNamesInFolder(const std::string& folder) {
  std::vector<std::string> out;
  for (const FolderCatalog& c : CatalogsInFolder(folder))
    if (c.HasSet) out.push_back(c.Name);
  return out;
}

bool ReadDefinition(const std::string& folder, const std::string& name, LineDefTable& lineDefs, CatalogHeader& header,
                    FormulaTable* formulas) {
  std::string def, dat;
  if (!ReadWhole(CatalogPath(folder, name, ".SET"), def) || !ReadWhole(CatalogPath(folder, name, ".DAT"), dat))
    return false;
  def.resize(std::max(def.size(), size_t(kSetRecordSize) * 67), '\0');
  for (size_t i = 0; i < kLineCount; ++i) {
    const size_t at = i * kSetRecordSize;
    lineDefs[i].Name = OemToAnsiText(std::string_view(def).substr(at, kLineNameSize));
    lineDefs[i].LineType = GetI16(def, at + kLineNameSize);
  }
  if (formulas) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'U') ? int16_t(c - 'A') : int16_t(-1); };
    for (size_t i = 0; i < kLineCount; ++i) {
      const size_t at = (46 + i) * kSetRecordSize;
      LineFormula& f = (*formulas)[i];
      const int16_t a = letter(def[at]), b = letter(def[at + 2]);
      const char op = def[at + 1];
      const auto p = std::string_view("+-*/").find(op);
      if (a < 0 || b < 0 || op == '\0' || p == std::string_view::npos) {
        f.Active = 0;
        continue;
      }
      f = {a, b, int16_t(p), -1};
    }
  }
  dat.resize(std::max(dat.size(), size_t(kHeaderSize)), '\0');
  header.EntryCount = qivlib::MbfToFloat(reinterpret_cast<const unsigned char*>(dat.data()));
  if (!std::isfinite(header.EntryCount)) header.EntryCount = 0;
  for (size_t i = 0; i < kLineCount; ++i) header.LineLengths[i] = GetI16(dat, 4 + 2 * i);
  header.RecordLength = GetI16(dat, 46);
  for (size_t i = 0; i < 6; ++i) header.Reserved[i] = dat[48 + i];
  return true;
}

std::string DefinitionBytes(const std::string& base, const LineDefTable& lineDefs, const FormulaTable& formulas) {
  std::string b = base;
  if (b.size() < size_t(kSetFileSize)) b.resize(size_t(kSetFileSize), '\0');
  for (size_t i = 0; i < kLineCount; ++i) {
    std::string name = lineDefs[i].Name.substr(0, kLineNameSize);
    name.resize(kLineNameSize, ' ');
    b.replace(i * kSetRecordSize, kLineNameSize, AnsiToOemText(name));
    PutI16(b, i * kSetRecordSize + kLineNameSize, lineDefs[i].LineType);
  }
  for (size_t i = 0; i < kLineCount; ++i) {
    const LineFormula& f = formulas[i];
    std::string text(kSetRecordSize, ' ');
    if (f.Active) {
      text[0] = char('A' + std::clamp<int>(f.OperandA, 0, kLineCount - 1));
      text[1] = "+-*/"[f.Operator & 3];
      text[2] = char('A' + std::clamp<int>(f.OperandB, 0, kLineCount - 1));
    }
    b.replace((46 + i) * kSetRecordSize, kSetRecordSize, text);
  }
  PutI16(b, 67 * kSetRecordSize, 0);
  return b;
}

bool WidthsChanged(const CatalogHeader& stored, const CatalogHeader& edited) {
  return stored.LineLengths != edited.LineLengths;
}

namespace {

// The work files of a rewrite are TMP$$$ files; the files a commit replaces
// or takes away wait under TMP$$$.<their name> until it is whole.
std::string WorkIndexPath(const std::string& folder, int16_t line) {
  return folder + "/" + IndexFileName(line, kTempCatalog);
}
std::string SetAsidePath(const std::string& folder, const std::string& file) {
  return folder + "/" + kTempCatalog + "." + file;
}

// One rename of a commit: the work file (none for a file that only goes)
// over the catalog's file, which is set aside first.
struct Move {
  std::string work, target, aside;
  bool setAside = false;
  bool moved = false;
};

// Rewrites a catalog with a new definition, its entries and its index files
// as one change: every new file is written beside the catalog first, and
// only when all of them are whole are they renamed into place, each file
// they replace set aside until the last rename is done. A failure anywhere
// leaves the catalog's files as they were and no work file.
class CatalogRewrite {
public:
  CatalogRewrite(CatalogState& st, const std::string& folder, const std::string& name, const CatalogHeader& stored,
                 const LineDefTable& lineDefs, CatalogHeader& edited, const FormulaTable& formulas,
                 const IndexChanges& indexes)
      : st_(st),
        folder_(folder),
        name_(name),
        stored_(stored),
        lineDefs_(lineDefs),
        edited_(edited),
        formulas_(formulas),
        indexes_(indexes),
        widths_(WidthsChanged(stored, edited)),
        setPath_(CatalogPath(folder, name, ".SET")),
        datPath_(CatalogPath(folder, name, ".DAT")),
        tmpSet_(CatalogPath(folder, kTempCatalog, ".SET")),
        tmpDat_(CatalogPath(folder, kTempCatalog, ".DAT")) {}

  int Run(int16_t* failedLine) {
    RemoveTemp(folder_);
    // No save may change the entries between their copy and the renames.
    plat::FileTable& files = *st_.Files;
    const int16_t datNo = int16_t(files.FreeFile());
    if (datNo == 0) return plat::rterr::TooManyFiles;
    if (const int err = files.Open(datNo, datPath_, plat::FileMode::Binary, plat::FileAccess::Read)) return err;
    int err = Rewrite(datNo, failedLine);
    files.Close(datNo);
    RemoveTemp(folder_);
    return err;
  }

private:
  int Rewrite(int16_t datNo, int16_t* failedLine) {
    CatalogChange change(st_, datNo, MarkedChange::Unmarked);
    if (!change.Held()) return change.Error();
    // The count as the file holds it under the lock: entries another
    // program added while the designer was up are rewritten too.
    if (!change.HeaderOnDisk()) return plat::rterr::DeviceIOError;
    // The entries are read by the layout the setup window started from:
    // another program's rewrite since then would have them read askew.
    const CatalogHeader& onDisk = *change.HeaderOnDisk();
    if (onDisk.LineLengths != stored_.LineLengths || onDisk.RecordLength != stored_.RecordLength)
      return kLayoutChangedMeanwhile;
    count_ = change.HeaderOnDisk()->EntryCount > 0 ? int64_t(change.HeaderOnDisk()->EntryCount) : 0;
    edited_.EntryCount = float(count_);
    int err = WriteDefinition();
    if (err == 0 && widths_) err = CopyEntries();
    if (err == 0) err = BuildIndexes(change, failedLine);
    if (err == 0) err = Commit();
    return err;
  }

  // TMP$$$.SET: the new line table and formulas over the old file's bytes
  // as read under the lock, the sort levels following the lines renamed,
  // so the settings go into place with the definition they name.
  int WriteDefinition() {
    std::string oldSet;
    if (!ReadWhole(setPath_, oldSet)) return plat::ErrnoToRuntimeError(errno);
    std::string set = DefinitionBytes(oldSet, lineDefs_, formulas_);
    FollowRenamedLines(oldSet, set);
    return WriteNew(tmpSet_, set, ModeOf(setPath_));
  }

  // TMP$$$.DAT: the new header and every entry 1 to the count with its
  // lines cut or padded to the new widths, flushed.
  int CopyEntries() {
    // The work file must be new: made here, never an old one.
    const int fd = ::open(tmpDat_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModeOf(datPath_));
    if (fd < 0) return plat::ErrnoToRuntimeError(errno);
    ::close(fd);
    plat::FileTable& files = *st_.Files;
    const int16_t oldNo = int16_t(files.FreeFile());
    if (oldNo == 0 || files.Open(oldNo, datPath_, plat::FileMode::Binary, plat::FileAccess::Read) != 0)
      return plat::rterr::PermissionDenied;
    const int16_t tmpNo = int16_t(files.FreeFile());
    int err = tmpNo == 0 ? int(plat::rterr::TooManyFiles) : files.Open(tmpNo, tmpDat_, plat::FileMode::Binary);
    if (err == 0) {
      err = CopyEntriesBetween(oldNo, tmpNo);
      const int closeErr = files.Close(tmpNo);
      if (err == 0) err = closeErr;
    }
    files.Close(oldNo);
    return err != 0 ? err : SyncFile(tmpDat_);
  }

  int CopyEntriesBetween(int16_t oldNo, int16_t tmpNo) {
    // The work catalog is one change of its own: nobody else knows it yet,
    // and its mark goes with it.
    CatalogChange change(st_, tmpNo, MarkedChange::Save);
    if (!change.Held()) return change.Error();
    if (const int err = WriteCatalogHeader(change, st_, tmpNo, edited_)) return err;
    EntryRecord entry;
    // A block of entries per read and per write.
    EntryScanner in(st_, stored_, oldNo);
    EntryWriter out(change, st_, edited_, tmpNo);
    for (int64_t n = 1; n <= count_; ++n) {
      if (in.Read(entry, n) != -1) return plat::rterr::DeviceIOError;
      for (size_t i = 0; i < kLineCount; ++i)
        entry.Lines[i].resize(size_t(std::max<int16_t>(edited_.LineLengths[i], 0)), ' ');
      if (const int err = out.Put(entry, n)) return err;
    }
    return out.Flush();
  }

  // TMP$$$nn.WDX for every line to be built, from the entries as they will
  // be; the first that cannot be built (its box said why) ends the rewrite.
  int BuildIndexes(CatalogChange& change, int16_t* failedLine) {
    if (indexes_.Build.empty()) return 0;
    plat::FileTable& files = *st_.Files;
    const int16_t no = int16_t(files.FreeFile());
    if (no == 0) return plat::rterr::TooManyFiles;
    if (const int err = files.Open(no, widths_ ? tmpDat_ : datPath_, plat::FileMode::Binary, plat::FileAccess::Read))
      return err;
    int err = 0;
    CurrentCatalog keys = indexes_.Keys;
    keys.CurrentHeader = edited_;
    keys.LineDefs = lineDefs_;
    for (const int16_t line : indexes_.Build) {
      if (BuildLineIndexAt(change, st_, WorkIndexPath(folder_, line), line, edited_, no, &keys)) continue;
      if (failedLine) *failedLine = line;
      err = plat::rterr::DeviceIOError;
      break;
    }
    files.Close(no);
    return err;
  }

  // The renames: the definition, the entries, the built indexes, then the
  // indexes that go. Each file replaced or taken away is set aside and
  // removed only once every rename is done; a rename that fails puts back
  // what the ones before it moved.
  int Commit() {
    std::vector<Move> plan = CommitPlan();
    // A program killed among the renames leaves a mark: the next open
    // rebuilds the keys from the entries.
    SaveMark mark(folder_, name_, MarkedChange::Save);
    for (size_t k = 0; k < plan.size(); ++k) {
      if (DoMove(plan[k])) continue;
      const int err = plat::ErrnoToRuntimeError(errno);
      if (!UndoMoves(plan, k)) mark.Keep();
      return err;
    }
    for (const Move& m : plan)
      if (m.setAside) ::unlink(m.aside.c_str());
    return 0;
  }

  // The moves 0 to last taken back, last first. A file that cannot be put
  // back stays where it is, named in notPutBack_; false then.
  bool UndoMoves(std::vector<Move>& plan, size_t last) {
    const int e = errno;
    bool ok = true;
    for (size_t j = last + 1; j-- > 0;) {
      Move& m = plan[j];
      if (m.moved && !plat::io::RenameFile(m.target, m.work)) {
        ok = false;
        if (m.setAside) notPutBack_.push_back(m.aside);  // the old file, kept
        continue;
      }
      m.moved = false;
      if (m.setAside && !plat::io::RenameFile(m.aside, m.target)) {
        ok = false;
        notPutBack_.push_back(m.aside);
      }
    }
    errno = e;
    return ok;
  }

  std::vector<Move> CommitPlan() const {
    std::vector<Move> plan;
    const auto add = [&](const std::string& work, const std::string& file) {
      plan.push_back({work, folder_ + "/" + file, SetAsidePath(folder_, file)});
    };
    add(tmpSet_, name_ + ".SET");
    if (widths_) add(tmpDat_, name_ + ".DAT");
    for (const int16_t line : indexes_.Build) add(WorkIndexPath(folder_, line), IndexFileName(line, name_));
    for (const int16_t line : indexes_.Remove)
      if (plat::io::IsFile(folder_ + "/" + IndexFileName(line, name_))) add("", IndexFileName(line, name_));
    return plan;
  }

  // Sets aside whatever has the target's name (a link too, one that points
  // nowhere included, so that a rewrite that fails puts it back), then
  // moves the work file in. A target that cannot be looked at stops the
  // move: it is not taken for one that is not there.
  static bool DoMove(Move& m) {
    const plat::io::PathKind there = plat::io::KindOf(m.target, false);
    if (there == plat::io::PathKind::Unreachable) return false;
    if (there != plat::io::PathKind::Missing) {
      if (!plat::io::RenameFile(m.target, m.aside)) return false;
      m.setAside = true;
    }
    if (m.work.empty()) return true;
    if (!plat::io::RenameFile(m.work, m.target)) return false;
    m.moved = true;
    return true;
  }

public:
  const std::vector<std::string>& NotPutBack() const { return notPutBack_; }

private:
  CatalogState& st_;
  const std::string folder_, name_;
  const CatalogHeader& stored_;
  int64_t count_ = 0;  // the entries as counted under the lock
  const LineDefTable& lineDefs_;
  CatalogHeader& edited_;
  const FormulaTable& formulas_;
  const IndexChanges& indexes_;
  const bool widths_;
  const std::string setPath_, datPath_, tmpSet_, tmpDat_;
  std::vector<std::string> notPutBack_;
};

}  // namespace

int RewriteCatalog(CatalogState& st, const std::string& folder, const std::string& name, const CatalogHeader& stored,
                   const LineDefTable& lineDefs, CatalogHeader& edited, const FormulaTable& formulas,
                   const IndexChanges& indexes, int16_t* failedLine, std::vector<std::string>* notPutBack) {
  if (failedLine) *failedLine = -1;
  CatalogRewrite rewrite(st, folder, name, stored, lineDefs, edited, formulas, indexes);
  const int err = rewrite.Run(failedLine);
  if (notPutBack) *notPutBack = rewrite.NotPutBack();
  return err;
}

std::array<bool, kLineCount> KeyedLines(const LineDefTable& lineDefs) {
  std::array<bool, kLineCount> k{};
  for (size_t i = 0; i < kLineCount; ++i) k[i] = IsKeyedLine(lineDefs[i].LineType) != 0;
  return k;
}

std::vector<std::string> CatalogFileNames(const std::string& folder, const std::string& name,
                                          const std::array<bool, kLineCount>& keyed) {
  std::vector<std::string> out;
  for (const char* ext : {".DAT", ".SET", ".MCR", ".MEM"})
    if (plat::io::IsFile(CatalogPath(folder, name, ext))) out.push_back(name + ext);
  for (int16_t i = 0; i < kLineCount; ++i)
    if (keyed[size_t(i)]) {
      // Another catalog's index file of the same name is none of this one's.
      const std::string f = IndexFileName(i, name);
      if (plat::io::IsFile(folder + "/" + f) && OtherOwnerOfIndex(folder, i, name).empty()) out.push_back(f);
    }
  return out;
}

bool RenameCatalogFiles(const std::string& folder, const std::string& oldName, const std::string& newName,
                        const std::array<bool, kLineCount>& keyed, std::string* failedPath, int* error) {
  std::vector<std::pair<std::string, std::string>> plan;
  for (const char* ext : {".DAT", ".SET", ".MCR", ".MEM"})
    if (plat::io::IsFile(CatalogPath(folder, oldName, ext)))
      plan.emplace_back(CatalogPath(folder, oldName, ext), CatalogPath(folder, newName, ext));
  for (int16_t i = 0; i < kLineCount; ++i) {
    if (!keyed[size_t(i)]) continue;
    const std::string from = folder + "/" + IndexFileName(i, oldName);
    const std::string to = folder + "/" + IndexFileName(i, newName);
    // Another catalog's index file of the old name stays where it is.
    if (plat::io::IsFile(from) && from != to && OtherOwnerOfIndex(folder, i, oldName).empty())
      plan.emplace_back(from, to);
  }
  for (size_t k = 0; k < plan.size(); ++k) {
    if (RenameNoReplace(plan[k].first, plan[k].second)) continue;
    const int e = errno;
    for (size_t j = k; j-- > 0;) ::rename(plan[j].second.c_str(), plan[j].first.c_str());
    if (failedPath) *failedPath = plan[k].first;
    if (error) *error = plat::ErrnoToRuntimeError(e);
    return false;
  }
  return true;
}

DeleteOutcome DeleteCatalogFiles(const std::string& folder, const std::string& name,
                                 const std::array<bool, kLineCount>& keyed) {
  DeleteOutcome out;
  for (const std::string& f : CatalogFileNames(folder, name, keyed)) {
    if (plat::io::RemoveFile(folder + "/" + f)) {
      out.Removed.push_back(f);
      continue;
    }
    out.Failed.emplace_back(f, errno);
    if (out.Removed.empty()) break;  // the entries file stays: so does the rest
  }
  return out;
}

std::string ReserveFigure(int recordLength, int n) {
  const double k = double(recordLength) * double(n) / 1024.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", k);
  std::string s = buf;
  // "####.#" shows no leading zero before the point.
  if (s.size() > 1 && s[0] == '0' && s[1] == '.') s.erase(0, 1);
  return s;
}

namespace {

// n blank slots (status 0, blank lines) after the last entry the file
// counts, under change; the count, widths and length are read here, under
// the lock, not before the question (another program may have added
// entries meanwhile). Slots written before a failure go again, still under
// the lock, so nothing another program adds afterwards is cut off.
int WriteBlankSlots(CatalogChange& change, CatalogState& st, const std::string& dat, int16_t no, int n) {
  if (!change.HeaderOnDisk()) return plat::rterr::DeviceIOError;
  const CatalogHeader& header = *change.HeaderOnDisk();
  const int64_t oldLength = st.Files->Lof(no);
  const int64_t count = header.EntryCount > 0 ? int64_t(header.EntryCount) : 0;
  EntryRecord slot;
  for (size_t i = 0; i < kLineCount; ++i)
    slot.Lines[i] = std::string(size_t(std::max<int16_t>(header.LineLengths[i], 0)), ' ');
  int err = 0;
  for (int64_t k = 1; k <= n && err == 0; ++k) {
    slot.Status = 0;
    slot.NextEntry = slot.PrevEntry = slot.MemoNo = 0;
    err = WriteEntry(change, st, slot, header, float(count + k), no);
  }
  if (err != 0 && oldLength >= 0 && ::truncate(dat.c_str(), off_t(oldLength)) != 0) {
    // The slots past the count are never read; nothing more can be done.
  }
  return err;
}

}  // namespace

int ReserveSpace(CatalogState& st, const std::string& folder, const std::string& name, int n) {
  plat::FileTable& files = *st.Files;
  const int16_t no = int16_t(files.FreeFile());
  if (no == 0) return plat::rterr::TooManyFiles;
  const std::string dat = CatalogPath(folder, name, ".DAT");
  if (const int err = files.Open(no, dat, plat::FileMode::Binary, plat::FileAccess::ReadWrite)) return err;
  int err = 0;
  {
    // No entry or key changes, but the slots are written as entries are,
    // under the catalog's change.
    CatalogChange change(st, no, MarkedChange::Save);
    err = change.Held() ? WriteBlankSlots(change, st, dat, no, n) : change.Error();
  }
  const int closeErr = files.Close(no);
  return err != 0 ? err : closeErr;
}

namespace {

// Where one backup goes, and what of it this run has made so far.
struct BackupPlace {
  std::string root;    // workDir/backup
  std::string target;  // root/NAME-YYYYMMDD-HHMMSS[-k]
  bool rootMade = false;
  std::vector<std::string> copied;  // the files written into target
};

// Makes a new folder for the backup under workDir/backup (never one that is
// there already). False with errno set.
bool MakeBackupFolder(const std::string& workDir, const std::string& name, std::time_t now, BackupPlace& place) {
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  place.root = (workDir.empty() ? std::string(".") : workDir) + "/backup";
  place.rootMade = ::mkdir(place.root.c_str(), 0755) == 0;
  if (!place.rootMade && errno != EEXIST) {
    place.target = place.root;  // the reason is its own (a read-only disk, no right to write)
    return false;
  }
  place.target = place.root + "/" + name + "-" + stamp;
  for (int k = 2; ::mkdir(place.target.c_str(), 0755) != 0; ++k) {
    if (errno != EEXIST || k > 99) return false;
    place.target = place.root + "/" + name + "-" + stamp + "-" + std::to_string(k);
  }
  return true;
}

// Takes back what a failed backup made: its files, its folder, and the
// backup folder when this run made it; nothing that was there before.
// Removing frees space, so it is done straight even on a full disk. False
// when something could not be removed.
bool RemoveFailedBackup(const BackupPlace& place) {
  bool whole = true;
  for (const std::string& f : place.copied) whole = ::unlink((place.target + "/" + f).c_str()) == 0 && whole;
  if (!place.target.empty()) whole = ::rmdir(place.target.c_str()) == 0 && whole;
  if (place.rootMade) ::rmdir(place.root.c_str());  // stays when another backup is in it
  return whole;
}

// The message of a backup that failed for why; what it made is taken back.
std::string FailedBackup(const BackupPlace& place, const std::string& why) {
  const int err = errno;
  const std::string kept = RemoveFailedBackup(place)
                               ? " Nothing of this backup was kept."
                               : " What was copied could not all be removed from " + place.target + ".";
  errno = err;
  return why + ": " + std::strerror(err) + "." + kept;
}

}  // namespace

BackupResult BackupCatalog(const std::string& catalogPath, const std::string& workDir, std::time_t now) {
  BackupResult r;
  const auto slash = catalogPath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : catalogPath.substr(0, slash);
  const std::string name = slash == std::string::npos ? catalogPath : catalogPath.substr(slash + 1);
  if (!ValidCatalogName(name) || !plat::io::IsFile(CatalogPath(folder, name, ".DAT"))) {
    r.message = "The catalog " + catalogPath + " was not found. Nothing was backed up.";
    return r;
  }
  LineDefTable defs;
  CatalogHeader header;
  std::array<bool, kLineCount> keyed{};
  if (ReadDefinition(folder, name, defs, header)) keyed = KeyedLines(defs);
  BackupPlace place;
  if (!MakeBackupFolder(workDir, name, now, place)) {
    const std::string made = place.target;
    place.target.clear();
    r.message = FailedBackup(place, "The backup folder " + made + " could not be made");
    return r;
  }
  for (const std::string& f : CatalogFileNames(folder, name, keyed)) {
    std::string data;
    if (!ReadWhole(folder + "/" + f, data)) {
      r.message = FailedBackup(place, "The backup of " + name + " failed: " + folder + "/" + f + " could not be read");
      return r;
    }
    if (!plat::io::ReplaceFile(place.target + "/" + f, data)) {
      r.message =
          FailedBackup(place, "The backup of " + name + " failed: " + f + " could not be copied to " + place.target);
      return r;
    }
    place.copied.push_back(f);
  }
  r.ok = true;
  r.folder = place.target;
  r.message = "Catalog " + name + " was backed up to " + place.target + ".";
  return r;
}

}  // namespace qiv
