#pragma once
// For tests: a change of its own for one write of a fixture, so a test that
// builds a catalog writes its entries, count and keys through the same
// guarded procedures as the program. Made on the entries file fileNo (the
// open catalog's when 0), unmarked (a fixture may build a catalog whose
// keys disagree on purpose); it ends with the statement that made it.
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"

#include "storage/CatalogLock.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace qiv {

// What KillPoint calls with the point's name; nullptr (the default) for
// nothing. A test tool sets one that ends the process at a chosen point
// (qivdump: QIV_TEST_KILL_AT=point).
using KillPointHook = void (*)(const char* point);
void SetKillPointHook(KillPointHook hook);

class TestChange {
public:
  explicit TestChange(CatalogState& st, int16_t fileNo = 0)
      : change_(st, fileNo != 0 ? fileNo : st.Catalog.CatalogFileNo, MarkedChange::Unmarked) {}
  operator CatalogChange&() { return change_; }
  CatalogChange& Change() { return change_; }

private:
  CatalogChange change_;
};

// Another program adds entries to folder/NAME as its save does: each entry
// (texts by line), its keys and the count under the catalog's lock. False
// when the catalog could not be opened or an entry not saved.
inline bool AppendAsAnotherProgram(const std::string& folder, const std::string& name,
                                   const std::vector<std::vector<std::string>>& entries) {
  plat::FileTable files;
  CatalogState other{files};
  other.Paths.CatalogDir = folder;
  other.Catalog.CatalogFileNo = OpenCatalog(other, folder, name);
  other.Catalog.CatalogName = name;
  bool ok = other.Catalog.CatalogFileNo > 0;
  for (size_t k = 0; ok && k < entries.size(); ++k) {
    EntryEdit e;
    for (size_t i = 0; i < kLineCount; ++i) e.SetLine(int(i), i < entries[k].size() ? entries[k][i] : "");
    ok = SaveEntry(other, other.Catalog.CurrentHeader.EntryCount + 1, e).Saved();
  }
  files.CloseAll();
  return ok;
}

// Whether folder/NAME's keys agree with its entries (CatalogFoundWhole),
// and the count its file holds (-1 when unreadable).
inline std::pair<bool, float> WholeAndCount(const std::string& folder, const std::string& name) {
  plat::FileTable files;
  const int16_t no = OpenFileWithPrompt(files, JoinPath(folder, name + ".DAT"), kModeBinary, 0, 0);
  CatalogHeader h;
  const bool read = no > 0 && ReadCatalogHeader(files, no, h) == 0;
  const bool whole = read && CatalogFoundWhole(files, folder, name, no);
  files.CloseAll();
  return {whole, read ? h.EntryCount : -1.0f};
}

// Whether a lock of the file at path is being waited for (/proc/locks
// shows a waiter as "->" on the file's inode).
inline bool SomeoneWaitsForLock(const std::string& path) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return false;
  const std::string inode = ":" + std::to_string(sb.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

// Another program that holds folder/NAME's lock while command starts: once
// command waits for the lock (it has read what it reads before its change),
// the other program acts (act says whether it could) and lets the lock go.
// False when command never came to wait (within ten seconds) or act failed.
inline bool ActWhileCommandWaits(const std::string& folder, const std::string& name, const std::function<bool()>& act,
                                 const std::function<void()>& command) {
  const std::string dat = JoinPath(folder, name + ".DAT");
  auto held = std::make_unique<CatalogWriteLock>(dat);
  if (!held->Held()) return false;
  std::thread run(command);
  bool waited = false;
  for (int i = 0; i < 1000 && !(waited = SomeoneWaitsForLock(dat)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool acted = waited && act();
  held.reset();
  run.join();
  return waited && acted;
}

// The same, the other program adding entries (AppendAsAnotherProgram).
inline bool AppendWhileCommandWaits(const std::string& folder, const std::string& name,
                                    const std::vector<std::vector<std::string>>& entries,
                                    const std::function<void()>& command) {
  return ActWhileCommandWaits(
      folder, name, [&] { return AppendAsAnotherProgram(folder, name, entries); }, command);
}

}  // namespace qiv
