/*
 * Holds the decision rules behind extracting, opening, viewing, renaming and describing archive
 * entries, written as plain functions over the archive component's types, the file system and the
 * per-user settings store. EngineMessageLog hooks into a TZipArchiver for the span of one
 * operation. It sorts what the engine says into notes, errors and refusals, notes cancels and
 * listing updates, and hands every event on to the handlers that were there before. The menu and
 * activation rules take the acting row from ActingRow.
 */
#include "app/OperationsRules.h"

#include "app/NumberText.h"
#include "app/Paths.h"
#include "app/Settings.h"
#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "zip/ZipMessages.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace arvok {

namespace {
bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && LowerAscii(s.substr(s.size() - tail.size())) == tail;
}
}  // namespace

// ---------------------------------------------------------------- extract

std::string ExtractFolderProposal(const std::string& zipFilename, const std::string& lastArchive,
                                  std::string& lastFolder, const std::vector<std::string>& history,
                                  const std::string& tempPath) {
  // lastFolder is an in-out value. It is cleared whenever the archive differs from the last one,
  // so a folder remembered for another archive is not carried over.
  if (lastArchive != zipFilename) lastFolder.clear();
  std::string text;
  const std::string name = FileNamePart(zipFilename);
  // Proposes the archive's own folder plus its name less the last four characters, e.g.
  // /d/pics.zip gives /d/pics. Names under five characters, or a remembered folder, skip this; the
  // newest history item or the temp path is then used.
  if (name.size() >= 5 && lastFolder.empty()) text = FolderPart(zipFilename) + name.substr(0, name.size() - 4);
  if (text.empty()) text = history.empty() ? tempPath : history.front();
  return text;
}

zip::ExtrOpts ExtractOptionsOf(const ExtractChoice& c) {
  zip::ExtrOpts o;
  if (c.overwrite) o.Include(zip::ExtrOptsEnum::ExtrOverWrite);
  if (c.dirNames) o.Include(zip::ExtrOptsEnum::ExtrDirNames);
  return o;
}

// For a file row, the plan holds that one entry if its index is in range, and both paths point at
// the bare name in the temp folder. For a folder row, path is the extracted folder and item is its
// top-level folder under the temp folder.
TempExtractPlan PlanTempExtract(const std::string& tempFolder, const std::string& folder, const TFileObject& row,
                                const std::vector<zip::ZipDirEntry>& entries) {
  TempExtractPlan p;
  if (!row.IsFolder) {
    if (row.Entry >= 0 && size_t(row.Entry) < entries.size())
      p.entries.push_back({uint32_t(row.Entry), entries[size_t(row.Entry)].FileName.str()});
    p.path = p.item = tempFolder + "/" + FileNamePart(row.Name);
    return p;
  }
  p.entries = EntriesBelowFolderRows({row.Name}, folder, entries);
  p.dirNames = true;
  // The folder inside the archive, spelt as the first entry below it has
  // it: the extracted folder bears that spelling.
  std::string inside = folder + row.Name;
  const std::string prefix = LowerAscii(inside + "/");
  // Entry names may use backslashes and any case. E.g. folder docs/, row Img and entry
  // Docs\img\a.png give prefix docs/img/, so inside becomes Docs/img, path becomes temp/Docs/img
  // and item becomes temp/Docs.
  for (const auto& e : entries) {
    std::string n(e.FileName);
    for (char& c : n)
      if (c == '\\') c = '/';
    if (n.size() >= prefix.size() && LowerAscii(n.substr(0, prefix.size())) == prefix) {
      inside = n.substr(0, prefix.size() - 1);
      break;
    }
  }
  p.path = tempFolder + "/" + inside;
  p.item = tempFolder + "/" + inside.substr(0, inside.find('/'));
  return p;
}

// Chains in front of the engine's current handlers and restores them in the destructor, so logs
// nest when they end in reverse order. The lambdas hold this, so the log must stay alive and at
// the same address while the engine can call them.
EngineMessageLog::EngineMessageLog(zip::TZipArchiver& z)
    : z_(z), previous_(z.OnMessage), previousProgress_(z.OnProgress), previousDirUpdate_(z.OnDirUpdate) {
  z_.OnMessage = [this](zip::TZipArchiver& sender, int code, const std::string& text) {
    Heard(sender, code, text);
    if (previous_) previous_(sender, code, text);
  };
  // A cancel asked for during a report counts even when the engine ends
  // without saying so.
  z_.OnProgress = [this](zip::TZipArchiver& a, zip::ProgressType t, const std::string& n, int64_t v) {
    // The previous handler runs first, so a cancel it requests is seen in the same report.
    if (previousProgress_) previousProgress_(a, t, n, v);
    cancelled_ |= a.CancelRequested;
  };
  z_.OnDirUpdate = [this](zip::TZipArchiver& a) {
    listed_ = true;
    if (previousDirUpdate_) previousDirUpdate_(a);
  };
  // Cleared so that a code-0 message is judged only by error numbers set during this operation.
  z_.LastErrCode = 0;
}

EngineMessageLog::~EngineMessageLog() {
  z_.OnMessage = previous_;
  z_.OnProgress = previousProgress_;
  z_.OnDirUpdate = previousDirUpdate_;
}

// The component's own numbered messages come with code 0, right after it
// set LastErrCode to their number; a critical one is a refusal its box has
// told already.
void EngineMessageLog::Heard(zip::TZipArchiver& sender, int code, const std::string& text) {
  // Codes are checked in order: name-byte notes, cancels, then any other nonzero code as an error.
  // A code-0 text counts as a refusal only when it is the engine's latest message, its number is
  // at or past ZipEngAbort, the run is attended and its icon is critical; other code-0 texts are
  // dropped.
  if (code == zip::EngineNoteNameBytes) notes_.push_back(text);
  else if (code == zip::EngineCancelled) cancelled_ = true;
  else if (code != 0) errors_.push_back(text);
  else if (sender.LastErrCode >= zip::msg::ZipEngAbort && text == sender.LastMessage && !sender.Unattended &&
           zip::MessageIcon(sender.LastErrCode) == plat::MsgIcon::Critical)
    refusals_.push_back(text);
}

// A missing path or a failed stat gives a stamp with exists false and the remaining fields left at
// ArchiveStamp's defaults. The modification time becomes one nanosecond count, e.g. 2 s and 5 ns
// give 2000000005.
ArchiveStamp StampOf(const std::string& path) {
  ArchiveStamp s;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.device = uint64_t(st.st_dev);
  s.inode = uint64_t(st.st_ino);
  s.size = int64_t(st.st_size);
  s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// Joins at most maxLines messages with newlines and adds a line of three dots when some were left
// out. E.g. five messages with maxLines 3 give the first three, then ...
std::string EngineMessageLog::Lines(const std::vector<std::string>& messages, size_t maxLines) {
  std::string out;
  for (size_t i = 0; i < messages.size() && i < maxLines; ++i) out += (i ? "\n" : "") + messages[i];
  if (messages.size() > maxLines) out += "\n...";
  return out;
}

// ---------------------------------------------------------------- opening

bool IsProgramFile(const std::string& name, const std::string& path) {
  // Name extensions decide first, without touching the disk. Otherwise only a regular file counts,
  // and only when it has any execute bit, an ELF header or a #! line.
  static const char* const kProgramExtensions[] = {".exe", ".com", ".bat", ".cmd", ".pif", ".scr", ".sh", ".desktop"};
  for (const char* ext : kProgramExtensions)
    if (EndsWithNoCase(name, ext)) return true;
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) return true;
  // stat follows symbolic links but O_NOFOLLOW makes open fail on one, so a non-executable symlink
  // to a script or ELF file reads as not a program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char head[4] = {};
  // A short read leaves n below the needed length, so a one-byte file matches neither header.
  const ssize_t n = plat::io::Read(fd, head, sizeof head);
  ::close(fd);
  if (n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') return true;
  return n >= 2 && head[0] == '#' && head[1] == '!';
}

std::string ProgramQuestion(const std::string& name) { return name + " is a program. Do you want to run it?"; }

bool IsZipName(const std::string& path) { return EndsWithNoCase(path, ".zip"); }

// The focused row acts when it is selected; otherwise the first selected row acts, and -1 means
// nothing is selected.
int ActingRow(int focusedRow, const std::vector<int>& selectedRows) {
  if (selectedRows.empty()) return -1;
  for (int r : selectedRows)
    if (r == focusedRow) return r;
  return selectedRows.front();
}

// The checks run in this order, so a folder opens even without an association, and a file with no
// association goes to Open With before the .txt test. .txt matches anywhere in the lowercased
// name.
ActivateAction ActivateDecision(const TFileObject* row, bool hasAssociation) {
  if (!row) return ActivateAction::Nothing;
  if (row->IsFolder) return ActivateAction::OpenFolder;
  if (!hasAssociation) return ActivateAction::OpenWith;
  if (LowerAscii(row->Name).find(".txt") != std::string::npos) return ActivateAction::View;
  return ActivateAction::OpenSelected;
}

// Base states come from the selection and the entry count; the acting row then overrides them. The
// .txt test comes before the folder test, so a folder whose name contains .txt keeps View as its
// default with every item on.
FileListMenuStates FileListMenuRules(const FileListMenuInputs& in) {
  FileListMenuStates s;
  s.properties = in.anySelected && in.firstSelectedIsFile;
  if (in.anySelected) {
    s.open = s.openWith = s.sep1 = s.view = true;
    s.defaultItem = MenuDefault::Open;
  }
  s.add = s.extract = s.del = in.entryCount > 0;
  if (in.anySelected && in.acting) {
    if (LowerAscii(in.acting->Name).find(".txt") != std::string::npos) {
      s.defaultItem = MenuDefault::View;
    } else if (in.acting->IsFolder) {
      s.open = true;
      s.openWith = s.view = false;
      s.defaultItem = MenuDefault::Open;
    } else if (!in.actingHasAssociation) {
      s.open = false;
      s.defaultItem = MenuDefault::OpenWith;
    }
  }
  return s;
}

// ---------------------------------------------------------------- viewer

int LargerFont(int points) { return points < 24 ? points + 2 : points; }
// Fonts step by 2 points. LargerFont stops once the size reaches 24, and SmallerFont stops once it
// is 8 or less, so 9 can fall to 7.
int SmallerFont(int points) { return points > 8 ? points - 2 : points; }

std::string TestFirstLine(const std::string& zipFilename) { return "Testing " + FileNamePart(zipFilename) + " ..."; }

namespace {
// A backslash-separated subkey of the main settings key, the same spelling Settings.cpp uses for
// subkeys.
const std::string kViewerKey = std::string(kSettingsKey) + "\\Viewer";
}

ViewerStorage LoadViewerStorage() {
  ViewerStorage s;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kViewerKey, false);
  if (!k) return s;
  // Geometry is taken only when it is stored as binary; a value of any other type is ignored.
  if (auto r = k.ReadRaw("Window.Geometry"); r && r->type == plat::reg::REG_BINARY) s.geometry = r->data;
  s.font = k.ReadString("TextViewer.Font");
  return s;
}

// Only fields that are set are written. The &= keeps going after a failed write, and the
// transaction commits only if all writes succeeded.
bool SaveViewerStorage(const ViewerStorage& s) {
  plat::reg::Transaction t;
  plat::reg::Key k = plat::reg::Key::Open(plat::reg::Hive::CurrentUser, kViewerKey, true);
  if (!k) return false;
  bool ok = true;
  if (s.geometry) ok &= k.WriteRaw("Window.Geometry", plat::reg::REG_BINARY, s.geometry->data(), s.geometry->size());
  if (s.font) ok &= k.WriteString("TextViewer.Font", *s.font);
  return ok && t.Commit();
}

// ---------------------------------------------------------------- archive file

std::string MoveTarget(const std::string& chosenFolder, const std::string& fileName) {
  std::string f = chosenFolder;
  // Only one trailing slash is dropped, so a folder of / gives /name.
  if (!f.empty() && f.back() == '/') f.pop_back();
  return f + "/" + fileName;
}

std::string RenameTarget(const std::string& folder, const std::string& text, const std::string& ext,
                         std::string* refusal) {
  // Refuses names that would be empty, would stay in or step out of the folder, or contain a slash
  // or NUL. The refusal text is set only when a pointer is given; the empty return marks the
  // refusal.
  if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
      text.find('\0') != std::string::npos) {
    if (refusal) *refusal = "Invalid file name.";
    return {};
  }
  std::string name = text;
  // A text without a three-letter extension gets the archive's own; one
  // shorter than four characters has none either.
  if (name.size() < 4 || name[name.size() - 4] != '.') name += ext;
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + name;
}

// Returns 0 or the errno of the step that failed; an existing target makes it fail rather than be
// replaced.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  // RENAME_NOREPLACE makes the kernel refuse an existing target. EINVAL or ENOSYS mean the file
  // system or kernel lacks the flag; any other error is final.
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // File systems without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  // If the source cannot be removed, the new link is taken away again so the file is not left
  // under two names, and the unlink error is reported.
  if (::unlink(from.c_str()) != 0) {
    const int e = errno;
    ::unlink(to.c_str());
    return e;
  }
  return 0;
}

// The last four characters give way to .desktop, so a.zip becomes a.desktop; names of four
// characters or fewer are kept whole.
std::string ShortcutPath(const std::string& chosenFolder, const std::string& fileName) {
  std::string f = chosenFolder;
  if (!f.empty() && f.back() == '/') f.pop_back();
  const std::string stem = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : fileName;
  return f + "/" + stem + ".desktop";
}

std::string LongDateTimeText(std::time_t t) {
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  std::tm tm{};
  // A zero time, or one that localtime_r cannot convert, gives an empty text.
  if (t == 0 || !::localtime_r(&t, &tm)) return {};
  char buf[64];
  // Prints the day, month name, four-digit year and 24-hour time. The modulo keeps the month index
  // within the table.
  std::snprintf(buf, sizeof buf, "%02d %s %04d %02d:%02d:%02d", tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string SizeWithBytes(uint64_t size) {
  // bytesAllowed is false, so the first part is always in KB or MB, followed by the exact count of
  // bytes.
  return SizeText(int64_t(size), false) + " (" + FormatThousands(int64_t(size)) + " bytes)";
}

// Sizes are summed as 64-bit unsigned over all entries. The file count is the count passed in, not
// the number of entries.
ArchiveInfoTexts ArchiveInformation(const std::string& zipFilename, const std::vector<zip::ZipDirEntry>& entries,
                                    int count, std::time_t mtime) {
  uint64_t u = 0, c = 0;
  for (const auto& e : entries) {
    u += e.UncompressedSize;
    c += e.CompressedSize;
  }
  ArchiveInfoTexts t;
  t.size = SizeWithBytes(u);
  t.packed = SizeWithBytes(c);
  t.ratio = std::to_string(CompressionRatio(int64_t(u), int64_t(c))) + "%";
  t.date = LongDateTimeText(mtime);
  t.folder = FolderPart(zipFilename);
  t.name = CapitalizeName(FileNamePart(zipFilename));
  t.files = std::to_string(count);
  t.caption = t.name + " Properties";
  return t;
}

}  // namespace arvok
