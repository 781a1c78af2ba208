#include "storage/SaveMark.h"

#include "storage/CatalogFiles.h"
#include "storage/CatalogLock.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include "platform/UiServices.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qiv {

namespace {
constexpr const char* kSaveWord = "save";
constexpr const char* kSortWord = "sort";

// The mark's word, or "" when there is none.
std::string ReadMark(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? std::string() : std::string(kSaveWord);
  char buf[8] = {};
  const ssize_t n = ::read(fd, buf, sizeof buf);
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
  const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  const char* word = change == MarkedChange::Sort ? kSortWord : kSaveWord;
  made_ = ::write(fd, word, 4) == 4;
  ::close(fd);
  if (!made_) ::unlink(path_.c_str());
}

SaveMark::~SaveMark() {
  if (made_ && !keep_) ::unlink(path_.c_str());
}

CatalogChange::CatalogChange(CatalogState& st, MarkedChange change) : lock_(st.Files->PathOf(st.Catalog.CatalogFileNo)) {
  if (!lock_.Held()) return;
  CatalogHeader onFile;
  if (ReadCatalogHeader(*st.Files, st.Catalog.CatalogFileNo, onFile) == 0) st.Catalog.CurrentHeader.EntryCount = onFile.EntryCount;
  mark_.emplace(st.Paths.CatalogDir, st.Catalog.CatalogName, change);
}

bool RepairInterruptedChange(CatalogState& st, const std::string& folder, const std::string& name, int16_t fileNo) {
  const std::string markPath = SaveMarkPath(folder, name);
  if (ReadMark(markPath).empty() || st.Catalog.CatalogReadOnly == -1) return true;
  CatalogWriteLock lock(st.Files->PathOf(fileNo));
  if (!lock.Held()) return false;
  // A writer that finished while we waited took its mark with it.
  const std::string word = ReadMark(markPath);
  if (word.empty()) return true;

  // The catalog as the files hold it now, in a state of its own: the
  // caller reads its settings after the open.
  CatalogState work(*st.Files);
  work.Paths.CatalogDir = folder;
  work.Catalog.CatalogName = name;
  work.Catalog.LineDefs = st.Catalog.LineDefs;
  work.Progress.SetView(st.Progress.View());
  if (ReadCatalogHeader(*work.Files, fileNo, work.Catalog.CurrentHeader) != 0) return false;
  st.Catalog.CurrentHeader.EntryCount = work.Catalog.CurrentHeader.EntryCount;
  const std::string stem = JoinPath(folder, name);
  ReadCatalogSettings(work, stem, work.Catalog.CurrentSettings);
  if (word == kSortWord && work.Catalog.CurrentSettings.SortFlag == 1.0f) {
    // The chain may be half rewritten: the catalog is unsorted until the
    // next sort, and every index gets plain keys again.
    work.Catalog.CurrentSettings.SortFlag = 0;
    if (!WriteCatalogSettings(work, name, SettingsChange{kSortFlagPart, work.Catalog.CurrentSettings})) return false;
  }

  IndexTable slots;
  const int16_t made = CreateAllIndexes(work, slots, work.Catalog.LineDefs, work.Catalog.CurrentHeader);
  bool ok = made == -1 || work.Indexes.OpenIndexCount == 0;
  if (made == -1) {
    const int64_t count = HeldEntries(work.Catalog.CurrentHeader, st.Files->Lof(fileNo));
    plat::Ui().SetBusy(true);
    work.Progress.BeginProgress(float(count), "Alphabetizing keyed lines (building indexes)...", 0);
    EntryScanner scan(work, work.Catalog.CurrentHeader, fileNo);
    EntryRecord entry;
    for (int64_t n = 1; n <= count; ++n) {
      work.Progress.StepProgress();
      if (scan.Read(entry, n) == -1 && entry.Status != kStatusDeleted) AddEntryKeys(work, slots, entry.Lines, float(n));
    }
    work.Progress.EndProgress();
    plat::Ui().SetBusy(false);
  }
  for (int16_t i = 1; i <= work.Indexes.OpenIndexCount && i <= kLineCount; ++i)
    if (slots[size_t(i)].Handle >= 0 && IdxClose(slots[size_t(i)].Handle) != 0) ok = false;
  if (ok) ::unlink(markPath.c_str());
  return ok;
}

void KillPoint(const char* point) {
  static const char* const wanted = std::getenv("QIV_TEST_KILL_AT");
  if (wanted && std::strcmp(wanted, point) == 0) ::kill(::getpid(), SIGKILL);
}

}  // namespace qiv
