/*
 * Decides which catalog an index file belongs to when catalogs in one folder have index files of
 * the same names, which happens because an index file's name keeps only the first six characters
 * of its catalog's name. A catalog is a name with both a .DAT and a .SET file in the folder.
 * Collisions are found by comparing those stems across the folder's catalogs, and ownership is
 * settled by the owner name recorded in the index file, falling back to the first colliding
 * catalog. OpenOwnLineIndex uses this to refuse another catalog's index and to stamp rebuilt ones.
 */
#include "storage/IndexOwners.h"

#include "storage/CatalogState.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "qivlib/KeyIndex.h"

#include "platform/FileIo.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <set>

namespace qiv {

namespace {

// The part of name that its index files' names keep.
std::string IndexStem(const std::string& name) { return IndexFileName(0, name).substr(0, 6); }

// Only ASCII letters change, so other bytes still compare exactly.
std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return s;
}

bool IsCatalog(const std::string& folder, const std::string& name) {
  return plat::io::IsFile(JoinPath(folder, name + ".DAT")) && plat::io::IsFile(JoinPath(folder, name + ".SET"));
}

// The names of the catalogs of folder.
std::vector<std::string> CatalogNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = ::opendir(folder.empty() ? "/" : folder.c_str());
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string file = e->d_name;
    // The ending must be ".DAT" in upper case, and at least one character must come before it.
    if (file.size() <= 4 || file.compare(file.size() - 4, 4, ".DAT") != 0) continue;
    const std::string name = file.substr(0, file.size() - 4);
    if (IsCatalog(folder, name)) names.push_back(name);
  }
  ::closedir(d);
  // Sorting makes the first sharing catalog that callers pick the same on every run, whatever
  // order readdir returns.
  std::sort(names.begin(), names.end());
  return names;
}

// "LIBRAR00.WDX, LIBRAR01.WDX and so on".
std::string IndexFilesOf(const std::string& name) {
  return IndexFileName(0, name) + ", " + IndexFileName(1, name) + " and so on";
}

}  // namespace

std::vector<std::string> CatalogsSharingIndexNames(const std::string& folder, const std::string& name, bool ignoreCase,
                                                   const std::string& except) {
  // Example: "Library" and "LIBRARIES" share a stem only when ignoreCase folds both to "LIBRAR".
  auto fold = [ignoreCase](const std::string& s) { return ignoreCase ? UpperAscii(s) : s; };
  const std::string stem = fold(IndexStem(name));
  std::vector<std::string> sharing;
  for (const std::string& other : CatalogNames(folder)) {
    if (other == name || other == except) continue;
    if (fold(IndexStem(other)) == stem) sharing.push_back(other);
  }
  return sharing;
}

// Returns an empty string when the name may be used; case is ignored here, so names that differ
// only in letter case are refused too.
std::string SharedIndexNamesRefusal(const std::string& folder, const std::string& name, const std::string& except) {
  const std::vector<std::string> sharing = CatalogsSharingIndexNames(folder, name, true, except);
  if (sharing.empty()) return std::string();
  const std::string& other = sharing.front();
  return "The name " + name + " cannot be used in " + folder + ": the catalog " + other +
         " there keeps its line indexes in the files " + IndexFilesOf(other) + ", and " + name +
         "'s would have the same names (an index file is named after the first six characters of its catalog's "
         "name). Choose a name whose first six characters differ from " +
         IndexStem(other) + ".";
}

std::string SharedIndexNamesText(const std::string& name, const std::string& other) {
  return "The catalog " + name + " and the catalog " + other + " in this folder have index files of the same names (" +
         IndexFilesOf(name) +
         "): an index file is named after the first six characters of its catalog's name. Each index file "
         "serves only the catalog it belongs to, so searches and lists by a keyed line whose index file "
         "belongs to the other catalog are refused. Copy the entries of one of them into a catalog whose name "
         "begins otherwise, or move it to a folder of its own, and re-index it there.";
}

bool TellSharedIndexNames(const std::string& folder, const std::string& name) {
  // Unlike the refusal, this comparison is case-sensitive.
  const std::vector<std::string> sharing = CatalogsSharingIndexNames(folder, name, false);
  if (sharing.empty()) return false;
  static std::mutex toldMutex;
  static std::set<std::string> told;
  {
    std::lock_guard<std::mutex> guard(toldMutex);
    // The warning is shown at most once per folder and catalog while the program runs, yet every
    // later call still returns true while the collision lasts; the box is shown after the lock is
    // released.
    if (!told.insert(JoinPath(folder, name)).second) return true;
  }
  TellWarning(SharedIndexNamesText(name, sharing.front()));
  return true;
}

std::string OtherOwnerOfIndex(const std::string& folder, int16_t line, const std::string& name, bool forRebuild) {
  std::string owner;
  // An owner record that cannot be read counts as this catalog's own.
  if (qivlib::ReadIndexOwner(JoinPath(folder, IndexFileName(line, name)), owner) != qivlib::IDX_OK) return "";
  if (owner == name) return "";
  // The file is the owner's only while the owner is a catalog here whose
  // index files bear this name.
  if (!owner.empty()) return IsCatalog(folder, owner) && IndexStem(owner) == IndexStem(name) ? owner : "";
  // A rebuild claims an index with no recorded owner.
  if (forRebuild) return "";
  // With no recorded owner, the first colliding catalog in sorted order is taken as the owner.
  const std::vector<std::string> sharing = CatalogsSharingIndexNames(folder, name, false);
  return sharing.empty() ? "" : sharing.front();
}

std::string OtherCatalogsIndexText(const std::string& path, const std::string& name, const std::string& other) {
  return path + "\nThis index file is not the catalog " + name + "'s: it belongs to the catalog " + other +
         " of the same folder (their index files have the same names). " + name + " does not read or change it.";
}

int16_t OpenOwnLineIndex(const std::string& folder, int16_t line, const std::string& name, int16_t mode, bool tell) {
  const std::string path = JoinPath(folder, IndexFileName(line, name));
  // Opening with kCreateEmpty counts as a rebuild, so an index with no recorded owner is claimed.
  const std::string other = OtherOwnerOfIndex(folder, line, name, mode == qivlib::kCreateEmpty);
  if (!other.empty()) {
    if (tell)
      plat::Ui().MessageBox(OtherCatalogsIndexText(path, name, other), "ERROR OPENING INDEX FILE", plat::MsgButtons::OK,
                            plat::MsgIcon::Exclamation);
    return kOtherCatalogsIndex;
  }
  int16_t handle = -1;
  // IdxOpen gives 0 on failure and has already told or held its message.
  if (!IdxOpen(path, handle, mode)) return -1;
  // A rebuilt index is the catalog's from now on (a name too long to be
  // recorded leaves it as it was: its own while no other catalog shares it).
  if (mode == qivlib::kCreateEmpty) qivlib::SetIndexOwner(handle, name);
  return handle;
}

}  // namespace qiv
