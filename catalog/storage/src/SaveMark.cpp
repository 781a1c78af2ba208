#include "storage/SaveMark.h"
#include "storage/SaveMarkTesting.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/UiServices.h"

#include "IndexGuard.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace qiv {

namespace {
constexpr const char* kSaveWord = "save";
constexpr const char* kSortWord = "sort";

// What ReadMark finds where the mark goes that is no mark: a folder, a
// device, a pipe. No change of ours made it, and none can make its mark there.
constexpr const char* kInTheWay = "in the way";

// The mark's word, or "" when there is none.
std::string ReadMark(const std::string& path) {
  const plat::io::PathKind kind = plat::io::KindOf(path);
  if (kind == plat::io::PathKind::Folder || kind == plat::io::PathKind::Other) return kInTheWay;
  const int fd = plat::io::OpenRegular(path, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? std::string() : std::string(kSaveWord);
  char buf[8] = {};
  const ssize_t n = plat::io::Read(fd, buf, sizeof buf);
  ::close(fd);
  // Anything but a sort's mark is repaired as a save's.
  return n >= 4 && std::memcmp(buf, kSortWord, 4) == 0 ? kSortWord : kSaveWord;
}
}  // namespace

std::string SaveMarkPath(const std::string& folder, const std::string& name) {
  return JoinPath(folder, name + ".SAVING");
}

SaveMark::SaveMark(const std::string& folder, const std::string& name, MarkedChange change)
    : path_(SaveMarkPath(folder, name)) {
  const int fd = plat::io::OpenRegular(path_, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    error_ = plat::ErrnoToRuntimeError(errno);
    if (error_ == 0) error_ = plat::rterr::DeviceIOError;
    return;
  }
  const char* word = change == MarkedChange::Sort ? kSortWord : kSaveWord;
  // A word that does not fit leaves an empty mark, read as a save's. The
  // mark is the change's bookkeeping, not its data: written past the file
  // helper, so a test that fails each write of a change fails its own.
  [[maybe_unused]] const ssize_t n = ::write(fd, word, 4);
  ::close(fd);
  made_ = true;
}

SaveMark::~SaveMark() {
  if (made_ && !keep_) ::unlink(path_.c_str());
}

namespace {
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
std::string CatalogNameOf(const std::string& path) {
  std::string name = FileNameOfPath(path);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".DAT") == 0) name.resize(name.size() - 4);
  return name;
}
}  // namespace

CatalogChange::CatalogChange(CatalogState& st, MarkedChange change)
    : st_(st),
      fileNo_(st.Catalog.CatalogFileNo),
      folder_(st.Paths.CatalogDir),
      name_(st.Catalog.CatalogName),
      lock_(std::in_place, st.Files->PathOf(st.Catalog.CatalogFileNo)) {
  if (Held()) FollowReplacedFile();
  if (!Held()) return;
  TakeOverCatalogOnDisk();
  Begin(change);
}

void CatalogChange::FollowReplacedFile() {
  if (st_.Files->IsFileAtPath(fileNo_)) return;
  error_ = st_.Files->Reopen(fileNo_);
  // Nothing may go through the old file: without the new one the change
  // holds nothing.
  if (error_ != 0) lock_.reset();
  replaced_ = error_ == 0;
}

namespace {
bool SameLayout(const CatalogHeader& a, const CatalogHeader& b) {
  return a.LineLengths == b.LineLengths && a.RecordLength == b.RecordLength;
}
}  // namespace

void CatalogChange::TakeOverCatalogOnDisk() {
  CurrentCatalog& cat = st_.Catalog;
  const CatalogHeader held = cat.CurrentHeader;
  const LineDefTable heldDefs = cat.LineDefs;
  if (HeaderOnDisk()) cat.CurrentHeader = *headerOnDisk_;
  // Only a new file has another layout: Edit Catalog writes one when it
  // changes widths or lines.
  layoutChanged_ = replaced_ && !SameLayout(held, cat.CurrentHeader);
  // A definition that cannot be read leaves what the program read last.
  const std::optional<StoredDefinition> stored = ReadStoredDefinition(*lock_, *st_.Files, JoinPath(folder_, name_));
  if (stored) {
    cat.LineDefs = stored->LineDefs;
    // A sort state this program changed and has not stored stays (Adopt).
    cat.CurrentSettings.Adopt(kSortParts, stored->Settings);
    cat.SortLines = SortLinesOf(cat.LineDefs, cat.CurrentSettings);
  }
  CopySortState(stored ? stored->Settings.Values() : cat.CurrentSettings.Values(), sortOnDisk_);
  sortLinesOnDisk_ = stored ? stored->SortLines : cat.SortLines;
  if (layoutChanged_ || heldDefs != cat.LineDefs) ++cat.DefinitionTakeOvers;
  if (stored && st_.BuildWindow) st_.BuildWindow->ShowSortState(cat.CurrentSettings.SortFlag == 1.0f);
}

CatalogChange::CatalogChange(CatalogState& st, int16_t fileNo, MarkedChange change)
    : st_(st),
      fileNo_(fileNo),
      folder_(FolderOf(st.Files->PathOf(fileNo))),
      name_(CatalogNameOf(st.Files->PathOf(fileNo))),
      lock_(std::in_place, st.Files->PathOf(fileNo)) {
  if (Held()) FollowReplacedFile();
  if (Held()) Begin(change);
}

const std::optional<CatalogHeader>& CatalogChange::HeaderOnDisk() {
  if (headerRead_ || !Held() || ended_) return headerOnDisk_;
  headerRead_ = true;
  CatalogHeader header;
  if (ReadCatalogHeader(*st_.Files, fileNo_, header) == 0) headerOnDisk_ = header;
  return headerOnDisk_;
}

void CatalogChange::Begin(MarkedChange change) {
  if (change == MarkedChange::Unmarked) return;
  mark_.emplace(folder_, name_, change);
  // Kept past End(): the failure's message is made after the change.
  if (!mark_->Made())
    markProblem_ = mark_->Path() + " could not be made (" + plat::RuntimeErrorText(mark_->Error()) + ")";
}

CatalogChange::~CatalogChange() { End(); }

bool CatalogChange::End() {
  if (ended_) return whole_;
  ended_ = true;
  ForgetGuardedIndexes(this);
  // Checked, not assumed: a change that failed somewhere leaves its mark
  // unless the catalog is whole all the same.
  whole_ = !keep_ && (!failed_ || (mark_ && Held() && CatalogFoundWhole(*st_.Files, folder_, name_, fileNo_)));
  if (mark_ && !whole_) mark_->Keep();
  mark_.reset();
  lock_.reset();
  return whole_;
}


std::string KeysLeftText(const std::string& markProblem) {
  if (markProblem.empty()) return "its indexes are rebuilt when it is next opened";
  return "its indexes may not match its entries and are not rebuilt when it is next opened: " + markProblem;
}

bool CatalogChange::Guards(int16_t fileNo) const {
  return !ended_ && Held() && fileNo > 0 && st_.Files->IsOpen(fileNo) &&
         (fileNo == fileNo_ || st_.Files->PathOf(fileNo) == st_.Files->PathOf(fileNo_));
}

namespace {

// One keyed line's index opened for reading: whether it holds exactly the
// keys of the active entries (active counts them).
class WholeIndexCheck {
public:
  WholeIndexCheck(const std::string& path, int16_t line) : line_(line) {
    // Silently: an index that cannot be read is simply not whole.
    if (plat::io::IsFile(path) && qivlib::OpenNDX(handle_, path, qivlib::kOpenExisting) != qivlib::IDX_OK) handle_ = -2;
  }
  ~WholeIndexCheck() {
    if (handle_ >= 0) qivlib::AbandonNDX(handle_);
  }
  bool Holds(const CurrentCatalog& cat, const EntryLines& lines, float n) const {
    return handle_ >= 0 && IdxHolds(handle_, EntryKeyOf(cat, line_, lines), n);
  }
  // The index holds no more items than the active entries.
  bool HoldsOnly(int64_t active) const {
    if (handle_ == -2) return false;
    if (handle_ < 0) return active == 0;
    int64_t items = 0;
    for (float e = IdxFirst(handle_); e > 0 && items <= active; e = IdxNext(handle_)) ++items;
    return items == active;
  }

private:
  int16_t line_;
  int16_t handle_ = -1;
};

}  // namespace

bool CatalogFoundWhole(plat::FileTable& files, const std::string& folder, const std::string& name, int16_t fileNo) {
  CatalogState work(files);
  work.Paths.CatalogDir = folder;
  work.Catalog.CatalogName = name;
  CatalogHeader ignored;
  ReadCatalogDefinition(work, folder, name, work.Catalog.LineDefs, ignored);
  CatalogHeader& header = work.Catalog.CurrentHeader;
  if (ReadCatalogHeader(files, fileNo, header) != 0) return false;
  ReadCatalogSettings(work, JoinPath(folder, name));
  std::vector<std::unique_ptr<WholeIndexCheck>> indexes;
  for (int16_t line = 0; line < kLineCount; ++line)
    if (IsKeyedLine(work.Catalog.LineDefs[size_t(line)].LineType))
      indexes.push_back(std::make_unique<WholeIndexCheck>(JoinPath(folder, IndexFileName(line, name)), line));
  EntryScanner scan(work, header, fileNo);
  EntryRecord entry;
  int64_t active = 0;
  const int64_t count = HeldEntries(header, files.Lof(fileNo));
  for (int64_t n = 1; n <= count; ++n) {
    if (scan.Read(entry, n) != -1) return false;
    if (entry.Status == kStatusDeleted) continue;
    ++active;
    for (const auto& index : indexes)
      if (!index->Holds(work.Catalog, entry.Lines, float(n))) return false;
  }
  return std::all_of(indexes.begin(), indexes.end(), [&](const auto& index) { return index->HoldsOnly(active); });
}

namespace {

// The catalog as the files hold it now, in a state of its own: the caller
// reads its settings after the open.
void ReadAsOnFile(CatalogState& work, const CatalogState& st, const std::string& folder, const std::string& name) {
  work.Paths.CatalogDir = folder;
  work.Catalog.CatalogName = name;
  work.Catalog.LineDefs = st.Catalog.LineDefs;
  work.Progress.SetView(st.Progress.View());
  ReadCatalogSettings(work, JoinPath(folder, name));
}

// Every keyed line's index built afresh from the active entries, with the
// progress box; false when one could not be made or committed.
bool RebuildKeys(CatalogChange& change, CatalogState& work, int16_t fileNo) {
  IndexTable slots;
  const int16_t made = CreateAllIndexes(change, work, slots, work.Catalog.LineDefs, work.Catalog.CurrentHeader);
  bool ok = made == -1 || work.Indexes.OpenIndexCount == 0;
  if (made == -1) {
    const int64_t count = HeldEntries(work.Catalog.CurrentHeader, work.Files->Lof(fileNo));
    plat::Ui().SetBusy(true);
    work.Progress.BeginProgress(float(count), "Alphabetizing keyed lines (building indexes)...", 0);
    EntryScanner scan(work, work.Catalog.CurrentHeader, fileNo);
    EntryRecord entry;
    for (int64_t n = 1; n <= count; ++n) {
      work.Progress.StepProgress();
      if (scan.Read(entry, n) == -1 && entry.Status != kStatusDeleted)
        AddEntryKeys(change, work, slots, entry.Lines, float(n));
    }
    work.Progress.EndProgress();
    plat::Ui().SetBusy(false);
  }
  for (int16_t i = 1; i <= work.Indexes.OpenIndexCount && i <= kLineCount; ++i)
    if (slots[size_t(i)].Handle >= 0 && IdxClose(slots[size_t(i)].Handle) != 0) ok = false;
  return ok && !change.HasFailed();
}

constinit std::atomic<MarkWarningTeller> gMarkWarningTeller{nullptr};

// Told once a run for each place: what is in the way of the mark, why it
// matters and what to do. Nothing is rebuilt for it: no change of ours was
// cut short there.
void TellOnce(const std::string& markPath, const std::string& text) {
  static std::mutex toldMutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> guard(toldMutex);
    if (!told.insert(markPath).second) return;
  }
  TellWarning(text);
}

void TellMarkInTheWay(const std::string& markPath) {
  const bool folder = plat::io::IsFolder(markPath);
  TellOnce(markPath, markPath + " is " + (folder ? "a folder" : "not a file") +
                         ", where this program marks a save or sort in progress. While it is there, a change cut "
                         "short is not found and its keys are not rebuilt when the catalog is next opened. Remove or "
                         "rename " +
                         markPath + ".");
}

// The mark of a change that was repaired; one that cannot be removed would
// have every open rebuild the keys again, so the user is told.
void RemoveRepairedMark(const std::string& markPath) {
  if (plat::io::RemoveFile(markPath) || errno == ENOENT) return;
  const std::string why = plat::RuntimeErrorText(plat::ErrnoToRuntimeError(errno));
  TellOnce(markPath, "The keys of the catalog were rebuilt, but " + markPath + " could not be removed (" + why +
                         "): every open rebuilds them again until it is removed. Remove " + markPath + ".");
}

}  // namespace

bool RepairInterruptedChange(CatalogState& st, const std::string& folder, const std::string& name, int16_t fileNo) {
  const std::string markPath = SaveMarkPath(folder, name);
  const std::string found = ReadMark(markPath);
  if (found.empty() || st.Catalog.CatalogReadOnly == -1) return true;
  if (found == kInTheWay) {
    TellMarkInTheWay(markPath);
    return true;
  }
  CatalogState work(*st.Files);
  CatalogChange change(work, fileNo, MarkedChange::Unmarked);
  if (!change.Held()) return false;
  // A writer that finished while we waited took its mark with it.
  const std::string word = ReadMark(markPath);
  if (word.empty()) return true;

  ReadAsOnFile(work, st, folder, name);
  if (ReadCatalogHeader(*work.Files, fileNo, work.Catalog.CurrentHeader) != 0) return false;
  st.Catalog.CurrentHeader.EntryCount = work.Catalog.CurrentHeader.EntryCount;
  if (word == kSortWord) {
    // This catalog's sort work indexes are of no use to anyone now (another
    // catalog's sort of the same folder may be building its own).
    RemoveSortWorkFiles(folder, name);
  }
  if (word == kSortWord && work.Catalog.CurrentSettings.SortFlag == 1.0f) {
    // The chain may be half rewritten: the catalog is unsorted until the
    // next sort, and every index gets plain keys again.
    work.Catalog.CurrentSettings.Change([](CatalogSettings& v) { v.SortFlag = 0; });
    if (!WriteCatalogSettings(work, name, SessionChange(work, kSortFlagPart))) return false;
  }
  if (!RebuildKeys(change, work, fileNo)) return false;
  RemoveRepairedMark(markPath);
  return true;
}

namespace {
constinit std::atomic<KillPointHook> gKillPointHook{nullptr};
}  // namespace

void KillPoint(const char* point) {
  if (const KillPointHook hook = gKillPointHook.load(std::memory_order_relaxed)) hook(point);
}

void SetMarkWarningTeller(MarkWarningTeller teller) { gMarkWarningTeller.store(teller, std::memory_order_relaxed); }

void TellWarning(const std::string& text) {
  if (const MarkWarningTeller teller = gMarkWarningTeller.load(std::memory_order_relaxed)) teller(text);
  else plat::Ui().Message(text, kProgramTitle, plat::MsgIcon::Exclamation);
}

void SetKillPointHook(KillPointHook hook) { gKillPointHook.store(hook, std::memory_order_relaxed); }

}  // namespace qiv
