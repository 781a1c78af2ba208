// Life of the component and its property writers.
#include "zip/ZipArchiver.h"

#include <sys/stat.h>

namespace zip {

TZipArchiver::TZipArchiver() = default;

TZipArchiver::~TZipArchiver() {
  InHandle.Close();
  OutHandle.Close();
  FreeDirEntries();
}

void TZipArchiver::SetZipFilename(const std::string& value) {
  FZipFilename = value;
  List();
}

void TZipArchiver::SetDLLDirectory(const std::string& value) {
  if (value == FDLLDirectory) return;
  // One trailing separator goes; "/" alone stays the root folder.
  if (value.size() > 1 && value.back() == '/') FDLLDirectory = value.substr(0, value.size() - 1);
  else FDLLDirectory = value;
}

int TZipArchiver::Count() const { return FZipFilename.empty() ? 0 : static_cast<int>(DirEntries.size()); }

void TZipArchiver::FreeDirEntries() {
  DirEntries.clear();
  DirEntries.shrink_to_fit();
}

int64_t TZipArchiver::ArchiveFileSize() const {
  ZipFile f;
  if (!f.OpenRead(FZipFilename)) return -1;
  return f.Size();
}

bool TZipArchiver::DirExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void TZipArchiver::RaiseDirUpdate() {
  if (OnDirUpdate) OnDirUpdate(*this);
}

}  // namespace zip
