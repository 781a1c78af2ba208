/*
 * Wraps the key-index library for a catalog's per-line indexes: it names index files, opens,
 * creates and closes them, adds and deletes entry keys, and builds whole indexes and the work
 * index a sort uses. Each key write is tied to a CatalogChange through a guard map, so a failed
 * close (the library's commit) marks that change failed, and writes are refused once the change is
 * no longer held. Messages go to a message box, or are collected while a HeldIndexMessages exists.
 * Open indexes sit in an IndexTable whose slots 1 to OpenIndexCount each pair a line with a
 * handle.
 */
#include "storage/LineIndexes.h"

#include "storage/CatalogFiles.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/Progress.h"
#include "storage/SaveMark.h"

#include "IndexGuard.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/TempNames.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qiv {

namespace {

// Nothing happens when no build window exists.
void MainWindowEnabled(CatalogState& st, bool enabled) {
  if (st.BuildWindow) st.BuildWindow->SetMainWindowEnabled(enabled);
}

// The innermost live HeldIndexMessages; each links to the one it replaced, so they nest like a
// stack.
HeldIndexMessages* g_held = nullptr;

// Messages under the program's title are shown without an icon.
void Say(const std::string& text) { HoldOrShowIndexMessage(text, kProgramTitle); }

// The change of each handle with guarded keys.
struct IndexGuards {
  std::mutex lock;
  // Maps a handle to the change its keys were last written under; a later guard on the same handle
  // replaces the earlier one.
  std::map<int16_t, CatalogChange*> of;
};
IndexGuards& Guards() {
  static IndexGuards g;
  return g;
}

// Entry numbers pass to the library as the nearest whole number.
int32_t EntryOf(float entry) { return int32_t(std::lrint(double(entry))); }

// Only spaces are removed; tabs and other blanks stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// True when sorting is on and this line is the first sort level, whose index then holds the whole
// sort key instead of the line's text.
bool SortedFirstLevel(const CurrentCatalog& cat, int16_t line) {
  return cat.CurrentSettings.SortFlag == 1.0f && cat.CurrentSettings.SortLevelCount > 0 && cat.SortLines[0] == line;
}

int SortLevels(const CurrentCatalog& cat) {
  int n = cat.CurrentSettings.SortLevelCount;
  // Clamps the stored count to 0..kLineCount so it never reads past SortLines.
  return n < 0 ? 0 : (n > kLineCount ? kLineCount : n);
}

int16_t WidthOf(const CatalogHeader& header, int16_t line) {
  if (line < 0 || line >= kLineCount) return 0;
  // Out-of-range lines and negative stored lengths give width 0.
  return header.LineLengths[size_t(line)] > 0 ? header.LineLengths[size_t(line)] : 0;
}

// The key an entry's lines give for the index of slot's line.
std::string KeyFor(const CurrentCatalog& cat, int16_t line, const EntryLines& lines) {
  if (SortedFirstLevel(cat, line)) return SortKeyOf(cat, lines, cat.CurrentHeader);
  if (line < 0 || line >= kLineCount) return std::string();
  const std::string& text = lines[size_t(line)];
  // The key is the line's first kKeyWidth characters without trailing spaces; a blank or
  // out-of-range line gives an empty key.
  size_t n = std::min<size_t>(text.size(), kKeyWidth);
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace

// ---------------------------------------------------------------- wrappers

std::string IndexOpenFailureText(const std::string& path, int16_t rc, int systemError) {
  // Damaged, busy, too-many and read-only codes have fixed reasons; any other code is explained by
  // the system error, or by a generic text when there is none.
  std::string reason;
  switch (rc) {
    case qivlib::IDX_CORRUPT: reason = "It is not an index file, or it is damaged."; break;
    case qivlib::IDX_BUSY: reason = "Another program is updating it."; break;
    case qivlib::IDX_TOO_MANY: reason = "Too many index files are open."; break;
    case qivlib::IDX_READ_ONLY: reason = "It cannot be written."; break;
    default:
      reason = systemError != 0 ? plat::RuntimeErrorText(plat::ErrnoToRuntimeError(systemError))
                                : std::string("It could not be read or written.");
      break;
  }
  return path + "\n" + reason;
}

namespace {
// The file of each open handle, so that a failed close can name it.
std::array<std::string, qivlib::kMaxIndexHandles + 1> g_handlePaths;

// Handles outside 1..kMaxIndexHandles share one scratch string, so storing or clearing their path
// touches no real slot.
std::string& PathOfHandle(int16_t handle) {
  static std::string none;
  return handle >= 1 && handle <= qivlib::kMaxIndexHandles ? g_handlePaths[size_t(handle)] : none;
}
}  // namespace

// Creating one starts holding messages and destroying it restores the enclosing holder, so holders
// must end in reverse order of creation.
HeldIndexMessages::HeldIndexMessages() : outer_(g_held) { g_held = this; }
HeldIndexMessages::~HeldIndexMessages() { g_held = outer_; }

// Newlines become spaces so the first held message fits on one line; with none held the result is
// empty.
std::string HeldIndexMessages::First() const {
  if (held_.empty()) return {};
  std::string text = held_.front();
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

void HoldOrShowIndexMessage(const std::string& text, const std::string& title) {
  if (g_held) {
    g_held->held_.push_back(text);
    return;
  }
  plat::Ui().MessageBox(text, title, plat::MsgButtons::OK,
                        title == kProgramTitle ? plat::MsgIcon::None : plat::MsgIcon::Exclamation);
}

// Returns -1 on success with handle set and its path recorded, or 0 on failure with handle -1 and
// the failure told or held.
int16_t IdxOpen(const std::string& path, int16_t& handle, int16_t mode) {
  int16_t h = -1;
  // The system's reason for a failure is the errno the library's last call
  // left; it is cleared before each attempt so that an old one is not told.
  errno = 0;
  int16_t rc = qivlib::OpenNDX(h, path, mode);
  // A missing file is created empty instead of failing, whatever mode was asked for.
  if (rc == qivlib::IDX_FILE_MISSING) {
    errno = 0;
    rc = qivlib::OpenNDX(h, path, qivlib::kCreateEmpty);
  }
  if (rc != qivlib::IDX_OK) {
    const int systemError = errno;
    HoldOrShowIndexMessage(IndexOpenFailureText(path, rc, systemError), "ERROR OPENING INDEX FILE");
    handle = -1;
    return 0;
  }
  handle = h;
  PathOfHandle(h) = path;
  return -1;
}

std::string IndexCloseFailureText(const std::string& path, int systemError) {
  // Without a known path only the title is given.
  if (path.empty()) return "Error Closing Index File";
  const std::string reason = systemError != 0 ? plat::RuntimeErrorText(plat::ErrnoToRuntimeError(systemError))
                                              : std::string("Its changes could not be written.");
  return "Error Closing Index File\n" + path + "\n" + reason;
}

void GuardIndex(CatalogChange& change, int16_t handle) {
  std::lock_guard<std::mutex> hold(Guards().lock);
  Guards().of[handle] = &change;
}

CatalogChange* TakeIndexGuard(int16_t handle) {
  std::lock_guard<std::mutex> hold(Guards().lock);
  const auto it = Guards().of.find(handle);
  if (it == Guards().of.end()) return nullptr;
  CatalogChange* change = it->second;
  Guards().of.erase(it);
  return change;
}

// Removes every handle still guarded by change; handles of other changes keep theirs.
void ForgetGuardedIndexes(const CatalogChange* change) {
  std::lock_guard<std::mutex> hold(Guards().lock);
  std::erase_if(Guards().of, [&](const auto& item) { return item.second == change; });
}

int16_t IdxClose(int16_t handle) {
  // The guard is taken before closing, so the handle is forgotten whether or not the close
  // succeeds and a reused handle number cannot report to the old change.
  CatalogChange* change = TakeIndexGuard(handle);
  // The commit's failed call leaves the reason in errno.
  errno = 0;
  const int16_t rc = qivlib::CloseNDX(handle);
  if (rc != qivlib::IDX_OK && change) change->Failed();
  // Read right after the close, before anything else can change errno.
  const int systemError = errno;
  std::string path;
  // A bad handle never had a path recorded, so its slot is left alone; otherwise the path is taken
  // for the message and cleared.
  if (rc != qivlib::IDX_BAD_HANDLE) path = std::exchange(PathOfHandle(handle), std::string());
  // Only an I/O error is explained by the system reason; other failures get the generic reason.
  if (rc != qivlib::IDX_OK) Say(IndexCloseFailureText(path, rc == qivlib::IDX_IO_ERROR ? systemError : 0));
  return rc;
}

// Drops the handle's uncommitted changes without marking any change failed; the recorded path
// stays if the library refuses.
void IdxAbandon(int16_t handle) {
  TakeIndexGuard(handle);
  if (qivlib::AbandonNDX(handle) == qivlib::IDX_OK) PathOfHandle(handle).clear();
}

int16_t IdxAddKey(CatalogChange& change, int16_t handle, const std::string& key, float entry, float fourth) {
  // A change that is no longer held gets the I/O error code without any message.
  if (!change.Held()) return qivlib::IDX_IO_ERROR;
  GuardIndex(change, handle);
  // A fourth value of 0 or less passes as 0; positive ones are rounded like the entry number, so
  // 2.6 gives 3.
  int32_t f = fourth > 0 ? EntryOf(fourth) : 0;
  const int16_t rc = qivlib::AddKey(handle, key, EntryOf(entry), f);
  if (rc != qivlib::IDX_OK) {
    change.Failed();
    Say("Error adding Key to Index");
  }
  return rc;
}

// True only when seeking to this entry and key succeeds and the key found there equals key without
// its trailing spaces.
bool IdxHolds(int16_t handle, const std::string& key, float entry) {
  if (IdxSeek(handle, entry, key) != qivlib::IDX_OK) return false;
  std::string at;
  int32_t n = 0;
  qivlib::GetCurrentKey(handle, at, n);
  return at == TrimRight(key);
}

int16_t IdxDeleteKey(CatalogChange& change, int16_t handle, const std::string& key, float entry) {
  if (!change.Held()) return qivlib::IDX_IO_ERROR;
  GuardIndex(change, handle);
  // A key that is not there is no failure: callers take out keys that may
  // be missing.
  return qivlib::DeleteKey(handle, TrimRight(key), EntryOf(entry));
}

// Returns the first entry number, 0 for an empty index, or -1 after telling of any other error.
float IdxFirst(int16_t handle) {
  int32_t e = 0;
  int16_t rc = qivlib::GetFirst(handle, e);
  if (rc == qivlib::IDX_OK) return float(e);
  if (rc == qivlib::IDX_NOT_FOUND) return 0;  // an empty index has no first entry
  Say("Error Getting Key");
  return -1;
}

// Entry numbers start at 1, so 0 marks the end of the index and an error alike.
float IdxNext(int16_t handle) {
  int32_t e = 0;
  return qivlib::GetNext(handle, e) == qivlib::IDX_OK ? float(e) : 0;
}

float IdxPrev(int16_t handle) {
  int32_t e = 0;
  return qivlib::GetPrev(handle, e) == qivlib::IDX_OK ? float(e) : 0;
}

// Gives 0 when the key is absent.
float IdxFind(int16_t handle, const std::string& key) {
  int32_t e = 0;
  return qivlib::GetKey(handle, TrimRight(key), e) == qivlib::IDX_OK ? float(e) : 0;
}

int16_t IdxSeek(int16_t handle, float entry, const std::string& key) {
  return qivlib::SeekPosition(handle, EntryOf(entry), key);
}

// ---------------------------------------------------------------- procedures

std::string IndexFileName(int16_t line, const std::string& catalogName) {
  std::string name = catalogName.substr(0, 6);
  name.resize(6, 'X');
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", int(line));
  return name + digits + ".WDX";
}

int16_t OpenLineIndex(const ProgramPaths& paths, int16_t line, const CatalogHeader& /*header*/,
                      const std::string& catalogName, int16_t mode) {
  const int16_t handle = OpenOwnLineIndex(paths.CatalogDir, line, catalogName, mode, true);
  // Any negative result, another catalog's index included, becomes -1.
  return handle < 0 ? int16_t(-1) : handle;
}

void OpenCatalogIndexes(CatalogState& st, IndexTable& slots) {
  int16_t count = 0;
  for (int16_t line = 0; line < kLineCount; ++line) {
    // Only keyed lines have index files.
    if (!IsKeyedLine(st.Catalog.LineDefs[size_t(line)].LineType)) continue;
    // Another catalog's index file is no index of this one (told when
    // the catalog was opened): its keys are neither read nor written.
    const int16_t handle = OpenOwnLineIndex(st.Paths.CatalogDir, line, st.Catalog.CatalogName, 0, false);
    if (handle == kOtherCatalogsIndex) continue;
    // Slots start at 1; a line whose open failed still takes a slot, with handle -1.
    ++count;
    slots[size_t(count)].Line = line;
    slots[size_t(count)].Handle = handle;
  }
  st.Indexes.OpenIndexCount = count;
}

namespace {
// Tells which index files a rebuild left alone: they are other catalogs'.
void SayOthersLeft(const std::string& folder, const std::string& name, const std::vector<int16_t>& lines) {
  if (lines.empty()) return;
  std::string files;
  for (const int16_t line : lines) files += (files.empty() ? "" : ", ") + IndexFileName(line, name);
  const bool one = lines.size() == 1;
  TellWarning(std::string(one ? "The index file " : "The index files ") + files +
              (one ? " was left as it is: it belongs" : " were left as they are: they belong") + " to the catalog " +
              OtherOwnerOfIndex(folder, lines.front(), name) + " of this folder, not to " + name + ".");
}
}  // namespace

// Opens each keyed line's own index with mode 2 and guards it under change, leaving out lines
// whose index file belongs to another catalog. Returns -1 when the catalog has a keyed line and
// every open succeeded, 0 when it has none or an open failed; a failure marks change failed, stops
// at once and leaves OpenIndexCount covering the failed slot.
int16_t CreateAllIndexes(CatalogChange& change, CatalogState& st, IndexTable& slots, const LineDefTable& lineDefs,
                         const CatalogHeader& /*header*/) {
  int16_t count = 0;
  bool keyed = false;
  std::vector<int16_t> others;
  st.Indexes.OpenIndexCount = 0;
  for (int16_t line = 0; line < kLineCount; ++line) {
    if (!IsKeyedLine(lineDefs[size_t(line)].LineType)) continue;
    keyed = true;
    const int16_t handle =
        change.Held() ? OpenOwnLineIndex(st.Paths.CatalogDir, line, st.Catalog.CatalogName, 2, false) : -1;
    if (handle == kOtherCatalogsIndex) {
      others.push_back(line);
      continue;
    }
    ++count;
    slots[size_t(count)].Line = line;
    slots[size_t(count)].Handle = handle;
    // Updated at each slot so the indexes opened so far stay closable if a later open fails.
    st.Indexes.OpenIndexCount = count;
    if (handle < 0) {
      change.Failed();
      return 0;
    }
    GuardIndex(change, handle);
  }
  // Not reached when an open fails.
  SayOthersLeft(st.Paths.CatalogDir, st.Catalog.CatalogName, others);
  return keyed ? -1 : 0;
}

void CloseAllIndexes(const KeyIndexes& indexes, IndexTable& slots) {
  // The bound by kLineCount keeps a damaged count from reading past the table.
  for (int16_t i = 1; i <= indexes.OpenIndexCount && i <= kLineCount; ++i) IdxClose(slots[size_t(i)].Handle);
}

// Adds one key per open index; a failure is recorded on change by IdxAddKey and does not stop the
// loop.
void AddEntryKeys(CatalogChange& change, CatalogState& st, IndexTable& slots, const EntryLines& lines, float entryNo) {
  for (int16_t i = 1; i <= st.Indexes.OpenIndexCount && i <= kLineCount; ++i)
    IdxAddKey(change, slots[size_t(i)].Handle, KeyFor(st.Catalog, slots[size_t(i)].Line, lines), entryNo, 0);
}

void RemoveEntryKeys(CatalogChange& change, CatalogState& st, IndexTable& slots, const EntryLines& lines,
                     float entryNo) {
  // The keys come from lines, so lines must be the text the entry had when its keys were added or
  // the deletes find nothing.
  for (int16_t i = 1; i <= st.Indexes.OpenIndexCount && i <= kLineCount; ++i)
    IdxDeleteKey(change, slots[size_t(i)].Handle, KeyFor(st.Catalog, slots[size_t(i)].Line, lines), entryNo);
}

std::string EntryKeyOf(const CurrentCatalog& cat, int16_t line, const EntryLines& lines) {
  return KeyFor(cat, line, lines);
}

// Unlike KeyFor's keys, this one keeps trailing spaces.
std::string LineKeyOf(const std::string& text) { return text.substr(0, kKeyWidth); }

// Each sort level adds the line's first min(width, kKeyWidth) characters padded with spaces, then
// a '\x01' separator; a line with no width adds the separator alone. Example: widths 3 and 0 with
// text "AB" give "AB " followed by two separators.
std::string SortKeyOf(const CurrentCatalog& cat, const EntryLines& lines, const CatalogHeader& header) {
  std::string key;
  for (int level = 0; level < SortLevels(cat); ++level) {
    int16_t line = cat.SortLines[size_t(level)];
    int16_t width = WidthOf(header, line);
    if (width > 0) {
      size_t n = size_t(width < kKeyWidth ? width : kKeyWidth);
      std::string part = lines[size_t(line)].substr(0, n);
      part.resize(n, ' ');  // every level's part has the same length in every entry
      key += part;
    }
    key += '\x01';
  }
  return key;
}

int SortKeyLength(const CurrentCatalog& cat, const CatalogHeader& header) {
  int total = 0;
  for (int level = 0; level < SortLevels(cat); ++level) {
    int16_t width = WidthOf(header, cat.SortLines[size_t(level)]);
    // Each level counts its capped width, or 1 for a line with no width: widths 3 and 0 give 4.
    total += width == 0 ? 1 : (width > kKeyWidth ? kKeyWidth : width);
  }
  return total;
}

// The file is removed only when no other catalog owns it; a missing file or a failed removal goes
// unnoticed.
void DeleteIndexFile(const ProgramPaths& paths, int16_t line, const std::string& catalogName) {
  // Another catalog's index file of the same name stays.
  if (!OtherOwnerOfIndex(paths.CatalogDir, line, catalogName).empty()) return;
  ::unlink(JoinPath(paths.CatalogDir, IndexFileName(line, catalogName)).c_str());
}

void DeleteAllIndexFiles(CatalogState& st) {
  for (int16_t line = 0; line < kLineCount; ++line)
    if (IsKeyedLine(st.Catalog.LineDefs[size_t(line)].LineType))
      DeleteIndexFile(st.Paths, line, st.Catalog.CatalogName);
}

// Every active entry's sort key into the open work index, with the
// progress box; false when a key could not be added.
static bool AddSortKeys(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo,
                        int16_t handle) {
  // The header's entry count is the progress total.
  st.Progress.BeginProgress(
      header.EntryCount,
      "Building a new index for the top line in the sorted order.  The other indexes will not be changed.", -1);
  MainWindowEnabled(st, false);
  plat::Ui().SetBusy(true);
  EntryRecord entry;
  EntryScanner scan(st, header, fileNo);
  const int64_t count = HeldEntries(header, st.Files->Lof(fileNo));
  bool added = true;
  // Stops at the first key that fails; a Cancel from the progress box breaks out with added still
  // true, leaving the caller to see ProgressCancel.
  for (int64_t n = 1; n <= count && added; ++n) {
    if (st.Progress.StepProgress()) break;
    if (!scan.Read(entry, n)) continue;
    if (entry.Status == kStatusDeleted) continue;
    // The record position n is the entry number.
    added = IdxAddKey(change, handle, SortKeyOf(st.Catalog, entry.Lines, header), float(n), 0) == qivlib::IDX_OK;
  }
  plat::Ui().SetBusy(false);
  MainWindowEnabled(st, true);
  st.Progress.EndProgress();
  return added;
}

// Fills the index at path with one key per active entry and commits only if every key was added,
// else the file keeps what it held. With keys null the line's raw first kKeyWidth characters are
// used, otherwise KeyFor of that catalog; each key also carries the entry number as its fourth
// value. A non-empty owner is recorded in the file.
bool BuildLineIndexAt(CatalogChange& change, CatalogState& st, const std::string& path, int16_t line,
                      const CatalogHeader& header, int16_t fileNo, const CurrentCatalog* keys,
                      const std::string& owner) {
  int16_t handle = -1;
  if (!change.Held() || !IdxOpen(path, handle, 2)) {
    change.Failed();
    return false;
  }
  if (!owner.empty()) qivlib::SetIndexOwner(handle, owner);
  MainWindowEnabled(st, false);
  plat::Ui().SetBusy(true);
  EntryRecord entry;
  EntryScanner scan(st, header, fileNo);
  const int64_t count = HeldEntries(header, st.Files->Lof(fileNo));
  bool complete = true;
  for (int64_t n = 1; n <= count && complete; ++n) {
    // An entry that cannot be read gets no key (never the previous one's).
    if (!scan.Read(entry, n)) continue;
    if (entry.Status == kStatusDeleted) continue;
    // An out-of-range line adds no keys, so the index is committed empty.
    if (line >= 0 && line < kLineCount) {
      const std::string key = keys ? KeyFor(*keys, line, entry.Lines) : LineKeyOf(entry.Lines[size_t(line)]);
      complete = IdxAddKey(change, handle, key, float(n), float(n)) == qivlib::IDX_OK;
    }
  }
  plat::Ui().SetBusy(false);
  MainWindowEnabled(st, true);
  if (!complete) {
    // Nothing of the build is committed: the file keeps what it held.
    IdxAbandon(handle);
    return false;
  }
  // True only when the close commits.
  return IdxClose(handle) == qivlib::IDX_OK;
}

bool BuildLineIndex(CatalogChange& change, CatalogState& st, int16_t line, const CatalogHeader& header, int16_t fileNo,
                    const std::string& catalogName) {
  const std::string path = JoinPath(st.Paths.CatalogDir, IndexFileName(line, catalogName));
  // Another catalog's file of the name is left as it is (the catalog has
  // no index of its own there: nothing of it fails).
  if (const std::string other = OtherOwnerOfIndex(st.Paths.CatalogDir, line, catalogName, true); !other.empty()) {
    // Counts as success.
    SayOthersLeft(st.Paths.CatalogDir, catalogName, {line});
    return true;
  }
  return BuildLineIndexAt(change, st, path, line, header, fileNo, nullptr, catalogName);
}

namespace {
// The ending of a work file of kind.
std::string SortWorkEnding(SortWork kind) { return kind == SortWork::SortIndex ? ".sortidx.wdx" : ".plainidx.wdx"; }

// The name of a work file of kind for the catalog name of folder: six
// characters X before the ending (a mkstemps template).
std::string SortWorkTemplate(const std::string& folder, const std::string& name, SortWork kind) {
  // A hidden name beside the catalog's .DAT file.
  return plat::io::HiddenNameBeside(JoinPath(folder, name + ".DAT"), ".XXXXXX" + SortWorkEnding(kind));
}
}  // namespace

std::string MakeSortWorkFile(const std::string& folder, const std::string& name, SortWork kind) {
  std::string path = SortWorkTemplate(folder, name, kind);
  // The ending's length tells mkstemps how many characters follow the six X it replaces; path then
  // names the created file.
  const int fd = ::mkstemps(path.data(), int(SortWorkEnding(kind).size()));
  if (fd < 0) return std::string();
  // The index it becomes is read by whoever reads the catalog.
  const int datFd = plat::io::OpenRegular(JoinPath(folder, name + ".DAT"), O_RDONLY);
  struct stat dat {};
  // Only the .DAT's read and write bits are copied; when the .DAT cannot be read the file keeps
  // the permissions mkstemps gave it.
  if (datFd >= 0 && ::fstat(datFd, &dat) == 0) ::fchmod(fd, dat.st_mode & 0666);
  if (datFd >= 0) ::close(datFd);
  ::close(fd);
  return path;
}

void RemoveSortWorkFiles(const std::string& folder, const std::string& name) {
  for (const SortWork kind : {SortWork::SortIndex, SortWork::PlainIndex}) {
    const std::string pattern = SortWorkTemplate(folder, name, kind);
    const std::string ending = SortWorkEnding(kind);
    const size_t slash = pattern.rfind('/');
    // The template's file name without its six X and the ending, the fixed start of every work
    // file of this kind.
    const std::string start = pattern.substr(slash + 1, pattern.size() - slash - 1 - 6 - ending.size());
    DIR* d = ::opendir(pattern.substr(0, slash).c_str());
    if (!d) continue;
    while (const dirent* e = ::readdir(d)) {
      const std::string file = e->d_name;
      // Length, start and ending must all match, so only names made from this template are
      // removed.
      if (file.size() == start.size() + 6 + ending.size() && file.starts_with(start) && file.ends_with(ending))
        ::unlinkat(::dirfd(d), file.c_str(), 0);
    }
    ::closedir(d);
  }
}

// Returns Refused when the sort key is too long, Failed when the work index cannot be opened,
// fully written or committed, Cancelled when the progress was cancelled, and Built otherwise. Each
// outcome but Built sets ProgressCancel to -1, and each but Refused removes the work file.
SortIndexBuild BuildSortIndex(CatalogChange& change, CatalogState& st, const CatalogHeader& header, int16_t fileNo,
                              const std::string& path) {
  ProgressState& progress = st.Progress.state;
  // Checked before any file is opened.
  if (SortKeyLength(st.Catalog, header) >= kMaxSortKeyLength) {
    Say("Too many fields been selected. The maximum index length has been exceeded. ");
    progress.ProgressCancel = -1;
    return SortIndexBuild::Refused;
  }
  int16_t handle = -1;
  if (path.empty() || !change.Held() || !IdxOpen(path, handle, 2)) {
    // Without a work index the sort must not go on to replace the first
    // level's index.
    progress.ProgressCancel = -1;
    ::unlink(path.c_str());
    return SortIndexBuild::Failed;
  }
  // Recorded so that OtherOwnerOfIndex finds the work index to be this catalog's.
  qivlib::SetIndexOwner(handle, st.Catalog.CatalogName);
  const bool added = AddSortKeys(change, st, header, fileNo, handle);
  // An index that could not be written whole (a full disk) stops the sort
  // as a Cancel does: it must not go on over an empty or old index.
  const bool cancelled = progress.ProgressCancel != 0;
  // A write failure without a cancel ends as Failed.
  bool built = added && !cancelled;
  if (built) {
    built = IdxClose(handle) == qivlib::IDX_OK;
  } else {
    IdxAbandon(handle);  // nothing of it is kept
  }
  if (built) return SortIndexBuild::Built;
  progress.ProgressCancel = -1;
  ::unlink(path.c_str());
  Say("Sorting stopped. ");
  return cancelled ? SortIndexBuild::Cancelled : SortIndexBuild::Failed;
}

// Appends the catalog's keyed lines after any items already in list, each tagged with its line
// number, and selects the one for search.Line; when that line is not keyed item 0 is selected, and
// when no keyed line exists the selection is left as it was.
void FillKeyedLineList(const CurrentCatalog& cat, const SearchSetup& search, KeyedLineList& list) {
  int first = list.ItemCount();
  int selected = -1;
  for (int16_t line = 0; line < kLineCount; ++line) {
    if (!IsKeyedLine(cat.LineDefs[size_t(line)].LineType)) continue;
    list.AddItem(cat.LineDefs[size_t(line)].Name, line);
    if (line == search.Line) selected = list.ItemCount() - 1;
  }
  if (list.ItemCount() == first) return;
  list.SetListIndex(selected >= 0 ? selected : 0);
}

}  // namespace qiv
