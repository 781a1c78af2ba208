// Life of the component, its property writers and the public operations,
// which forward to the inner part.
#include "ZipArchiverImpl.h"

#include <sys/stat.h>

namespace zip {

TZipArchiver::TZipArchiver() : d_(std::make_unique<Impl>(*this)) {}

TZipArchiver::~TZipArchiver() {
  d_->InHandle.Close();
  d_->OutHandle.Close();
  d_->FreeDirEntries();
}

TZipArchiver::Impl& Internals(TZipArchiver& z) { return *z.d_; }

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

void TZipArchiver::List() { d_->List(); }
void TZipArchiver::AddFiles() { d_->AddFiles(); }
void TZipArchiver::DeleteFiles() { d_->DeleteFiles(); }
void TZipArchiver::ExtractFiles() { d_->ExtractFiles(); }
int TZipArchiver::MakeSelfExtracting() { return d_->MakeSelfExtracting(); }
int TZipArchiver::MakeZipFromSelfExtracting() { return d_->MakeZipFromSelfExtracting(); }
int TZipArchiver::CopyArchiveFile(const std::string& source, const std::string& destination) {
  return d_->CopyArchiveFile(source, destination);
}
int TZipArchiver::EraseArchiveFile(const std::string& path, DeleteOpts how) {
  return d_->EraseArchiveFile(path, how);
}
int TZipArchiver::GetZipEngineVersion() { return d_->GetZipEngineVersion(); }
int TZipArchiver::GetUnzipEngineVersion() { return d_->GetUnzipEngineVersion(); }

void TZipArchiver::Impl::FreeDirEntries() {
  self.DirEntries.clear();
  self.DirEntries.shrink_to_fit();
}

int64_t TZipArchiver::Impl::ArchiveFileSize() const {
  ZipFile f;
  if (!f.OpenRead(self.FZipFilename)) return -1;
  return f.Size();
}

void TZipArchiver::Impl::RaiseDirUpdate() {
  if (self.OnDirUpdate) self.OnDirUpdate(self);
}

}  // namespace zip
