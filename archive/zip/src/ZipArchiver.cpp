// Life of the component, its property writers and the public operations,
// which forward to the inner part.
#include "ZipArchiverImpl.h"

#include <sys/stat.h>

#include <algorithm>
#include <ostream>

namespace zip {

std::ostream& operator<<(std::ostream& out, EntryText text) { return out << text.view(); }

void EntryNames::AddPiece(size_t size) {
  Piece p;
  // Left uninitialised: a page costs nothing until a text is written to it.
  p.bytes = std::make_unique_for_overwrite<unsigned char[]>(size);
  p.size = size;
  pieces_.push_back(std::move(p));
  used_ = 0;
}

void EntryNames::Reset(size_t room) {
  used_ = 0;
  if (room == 0) {
    pieces_.clear();
    pieces_.shrink_to_fit();
    return;
  }
  // A first piece far larger than wanted (an earlier, larger archive) goes.
  if (!pieces_.empty() && pieces_.front().size >= room && pieces_.front().size / 2 <= room + (size_t{64} << 10)) {
    pieces_.resize(1);
    return;
  }
  pieces_.clear();
  AddPiece(room);
}

unsigned char* EntryNames::Put(unsigned char* p, std::string_view text) {
  if (text.size() < EntryText::kLongText) {
    *p++ = static_cast<unsigned char>(text.size());
  } else {
    *p++ = EntryText::kLongText;
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(p, &n, sizeof n);
    p += sizeof n;
  }
  if (!text.empty()) std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

EntryText EntryNames::Add(std::string_view text, std::string_view second) {
  if (text.empty() && second.empty()) return {};
  auto head = [](std::string_view t) { return t.size() < EntryText::kLongText ? size_t{1} : 1 + sizeof(uint32_t); };
  const size_t need = head(text) + text.size() + head(second) + second.size();
  if (pieces_.empty() || pieces_.back().size - used_ < need) {
    // Texts that decode longer than stored: a further piece, at least half
    // of what there is already, so a long list grows in a few steps.
    constexpr size_t kLeastPiece = size_t{64} << 10;
    AddPiece(std::max({need, kLeastPiece, Capacity() / 2}));
  }
  unsigned char* p = pieces_.back().bytes.get() + used_;
  Put(Put(p, text), second);
  used_ += need;
  return EntryText(p);
}

size_t EntryNames::Capacity() const {
  size_t n = 0;
  for (const Piece& p : pieces_) n += p.size;
  return n;
}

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
int TZipArchiver::EraseArchiveFile(const std::string& path, DeleteOpts how) { return d_->EraseArchiveFile(path, how); }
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

PickedEntry PickAt(const TZipArchiver& z, uint32_t place) { return {place, z.DirEntries.at(place).FileName.str()}; }

}  // namespace zip
