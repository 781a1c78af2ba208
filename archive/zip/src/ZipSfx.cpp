// Self-extractors and whole-file operations: writing a self-extracting
// program from an archive (and the empty one an add into a new program
// starts from), turning one back into a plain archive, copying and erasing
// archive files.
//
// Every output is written under a temporary name in its target folder and
// put in place only when it is complete and checked, so a failure or a
// refusal never costs the file that was there.
#include "zip/ZipSfx.h"

#include "ZipArchiverImpl.h"

#include "platform/FileIo.h"
#include "platform/TempNames.h"
#include "platform/Trash.h"
#include "platform/UiServices.h"
#include "zipdir/ZipDir.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip {

using namespace zipdir::layout;

uint8_t SfxOptionByte(SFXOpts o, OvrOpts overwrite) {
  using S = SFXOptsEnum;
  uint8_t b = 0;
  if (o.Has(S::SFXAskCmdLine)) b |= kSfxAskCmdLine;
  if (o.Has(S::SFXAskFiles)) b |= kSfxAskFiles;
  if (o.Has(S::SFXHideOverWriteBox)) b |= kSfxHideOverwriteBox;
  if (overwrite == OvrOpts::OvrAlways) b |= kSfxOverwriteAlways;
  if (overwrite == OvrOpts::OvrNever) b |= kSfxOverwriteNever;
  if (!o.Has(S::SFXCheckSize)) b |= kSfxNoSizeCheck;
  if (o.Has(S::SFXAutoRun)) b |= kSfxAutoRun;
  return b;
}

std::array<uint8_t, kSfxHeaderSize> BuildSfxHeader(SFXOpts options, OvrOpts overwrite, const std::string& caption,
                                                   const std::string& defaultDir, const std::string& command) {
  std::array<uint8_t, kSfxHeaderSize> h{};
  h[0] = 'M';
  h[1] = 'P';
  h[2] = 'U';
  h[3] = SfxOptionByte(options, overwrite);
  size_t at = 7;
  int field = 4;
  for (const std::string* t : {&caption, &defaultDir, &command}) {
    size_t n = std::min(t->size(), kSfxHeaderSize - at);
    n = std::min<size_t>(n, 255);
    h[field++] = static_cast<uint8_t>(n);
    std::memcpy(h.data() + at, t->data(), n);
    at += n;
  }
  return h;
}

namespace {

constexpr size_t kPiece = 8192;

bool HasExtension(const std::string& path, const char* ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return ::strcasecmp(path.c_str() + dot, ext) == 0;
}

std::string WithExtension(const std::string& path, const std::string& ext) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  return FolderOf(std::string(buf, size_t(n)));
}

bool WriteAll(int fd, const void* data, size_t n) { return plat::io::Write(fd, data, n); }

bool ReadExact(ZipFile& in, void* buf, size_t n) { return in.Read(buf, n) == n; }

int64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

mode_t CurrentUmask() {
  mode_t m = ::umask(022);
  ::umask(m);
  return m;
}

// An output file under a temporary name beside its final place.
// Reads the plain archive just written on fd back through the shared
// directory reader: one end record ending the file, the directory where
// it says, every entry's local header where its central header puts it
// (with the same name), and no two records overlapping. A program whose
// offsets were tampered with converts into an archive that fails here.
bool WrittenArchiveIsSound(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const int64_t size = st.st_size;
  const int64_t n = std::min<int64_t>(size, zipdir::kEndScanSize);
  std::string tail(static_cast<size_t>(n), '\0');
  if (n < int64_t(zipdir::layout::kEndRecordSize) ||
      plat::io::ReadAt(fd, tail.data(), tail.size(), size - n) != ssize_t(n))
    return false;
  zipdir::EndLocation end;
  if (!zipdir::LocateEndRecord(reinterpret_cast<const uint8_t*>(tail.data()), tail.size(), size, end)) return false;
  const zipdir::layout::EndRecord& r = end.rec;
  const int64_t cdStart = zipdir::CentralDirStart(end);
  if (end.garbage || end.logicalEnd != size || r.NeedsZip64() || r.thisDisk != 0 || r.cdDisk != 0 ||
      r.entriesOnDisk != r.totalEntries || cdStart < 0 || cdStart != int64_t(r.cdOffset))
    return false;
  std::string cd(static_cast<size_t>(r.cdSize), '\0');
  if (!cd.empty() && plat::io::ReadAt(fd, cd.data(), cd.size(), cdStart) != ssize_t(cd.size())) return false;
  zipdir::MemorySource src(cd);
  std::vector<zipdir::RecordSpan> spans;
  for (unsigned i = 0; i < r.totalEntries; ++i) {
    zipdir::CentralRecord c;
    if (zipdir::ReadCentralRecord(src, c) != zipdir::DirError::None) return false;
    const int64_t local = int64_t(c.localOffset);
    uint8_t h[30];
    if (local + 30 + int64_t(c.nameLength) > cdStart || plat::io::ReadAt(fd, h, sizeof h, local) != ssize_t(sizeof h))
      return false;
    if (Get32(h) != kLocalHeaderSig || Get16(h + 26) != c.nameLength) return false;
    std::string name(c.nameLength, '\0');
    if (!name.empty() && plat::io::ReadAt(fd, name.data(), name.size(), local + 30) != ssize_t(name.size()))
      return false;
    if (name != c.rawName) return false;
    spans.push_back(zipdir::MinimalRecordSpan(local, c));
  }
  return zipdir::RecordsDisjoint(spans, cdStart, end.pos);
}

class TempOutput {
public:
  ~TempOutput() { Discard(); }
  bool Create(const std::string& finalPath, mode_t mode) {
    // Only a file is ever replaced: a pipe, a device or a folder under the
    // name stays as it is.
    struct stat st {};
    if (::stat(finalPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    final_ = finalPath;
    std::string base = finalPath.substr(finalPath.find_last_of('/') + 1);
    path_ = plat::io::HiddenNameBeside(FolderOf(finalPath) + "/" + base, ".XXXXXX");
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      path_.clear();
      return false;
    }
    ::fchmod(fd_, mode);
    return true;
  }
  int Fd() const { return fd_; }
  void Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }
  // Puts the finished file in place; an existing file goes where how says
  // first (a failing trash keeps it and fails the placing).
  bool Place(TZipArchiver::Impl& z, DeleteOpts how) {
    if (fd_ < 0) return false;
    // The new file is on the disk before its name replaces the old one.
    bool ok = plat::io::Sync(fd_);
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    struct stat st {};
    if (ok && how == DeleteOpts::htdAllowUndo && ::lstat(final_.c_str(), &st) == 0)
      ok = z.EraseArchiveFile(final_, how) == 0;
    if (ok) ok = ::rename(path_.c_str(), final_.c_str()) == 0;
    if (!ok) {
      Discard();
      return false;
    }
    path_.clear();
    return true;
  }

private:
  std::string final_;
  std::string path_;
  int fd_ = -1;
};

// The hourglass for the length of a conversion.
struct BusyCursor {
  BusyCursor() { plat::Ui().SetBusy(true); }
  ~BusyCursor() { plat::Ui().SetBusy(false); }
};

}  // namespace

int TZipArchiver::Impl::CopyFileData(ZipFile& in, int outFd, int64_t count) {
  try {
    std::vector<char> buf(kPiece);
    int64_t left = count;
    while (count < 0 || left > 0) {
      size_t want = count < 0 ? kPiece : size_t(std::min<int64_t>(left, int64_t(kPiece)));
      size_t got = in.Read(buf.data(), want);
      if (got > 0 && !WriteAll(outFd, buf.data(), got)) return -2;
      if (count >= 0) left -= int64_t(got);
      plat::Ui().PumpEvents();
      if (got < want) break;
    }
    // A short read is the end only when nothing failed.
    return in.Error() ? -2 : 0;
  } catch (...) {
    return -2;
  }
}

int TZipArchiver::Impl::RewriteCentralDir(int outFd, const EndRecord& r, int64_t shift) {
  try {
    std::vector<char> rest;
    for (unsigned i = 0; i < r.totalEntries; ++i) {
      uint8_t h[kCentralHeaderSize];
      if (!ReadExact(InHandle, h, sizeof h) || Get32(h) != kCentralHeaderSig) return -2;
      int64_t offset = int64_t(Get32(h + cdh::LocalHeaderOffset)) + shift;
      if (offset < 0 || offset > int64_t(UINT32_MAX)) return -2;
      Put32(h + cdh::LocalHeaderOffset, uint32_t(offset));
      if (!WriteAll(outFd, h, sizeof h)) return -2;
      size_t n = size_t(Get16(h + cdh::NameLength)) + Get16(h + cdh::ExtraLength) + Get16(h + cdh::CommentLength);
      rest.resize(n);
      if (!ReadExact(InHandle, rest.data(), n) || !WriteAll(outFd, rest.data(), n)) return -2;
    }
    if (!InHandle.Skip(int64_t(kEndRecordSize))) return -2;
    EndRecord shifted = r;
    int64_t offset = int64_t(r.cdOffset) + shift;
    if (offset < 0 || offset > int64_t(UINT32_MAX)) return -2;
    shifted.cdOffset = uint32_t(offset);
    uint8_t e[kEndRecordSize];
    shifted.Store(e);
    if (!WriteAll(outFd, e, sizeof e)) return -2;
    rest.resize(r.commentLength);
    if (!ReadExact(InHandle, rest.data(), rest.size()) || !WriteAll(outFd, rest.data(), rest.size())) return -2;
    return 0;
  } catch (...) {
    return -2;
  }
}

int TZipArchiver::Impl::MakeSelfExtracting() {
  if (!CreatingEmptySfx && !plat::io::IsFile(self.ZipFilename())) {
    ReportMessage(msg::NoZipFile);
    return -9;
  }
  const size_t n = self.SFXCaption.size() + self.SFXDefaultDir.size() + self.SFXCommandLine.size();
  if (n > kSfxTextRoom) {
    ReportMessage(msg::SfxStringsTooLong, "\nSFXCaption + SFXDefaultDir + SFXCommandLine = " + std::to_string(n));
    return -9;
  }
  // The stub is looked up by absolute paths only: the current folder is
  // wherever the last extraction went, and nothing there may be planted
  // into a program.
  if (!(self.SFXPath.size() > 1 && self.SFXPath[0] == '/' && plat::io::IsFile(self.SFXPath))) {
    std::string found;
    const std::string prog = ProgramFolder();
    if (!prog.empty() && plat::io::IsFile(prog + "/ZipStub.bin")) found = prog + "/ZipStub.bin";
    else if (!self.DLLDirectory().empty() && self.DLLDirectory()[0] == '/' &&
             plat::io::IsFile(self.DLLDirectory() + "/ZipStub.bin"))
      found = self.DLLDirectory() + "/ZipStub.bin";
    if (found.empty()) {
      ReportMessage(msg::StubNotFound);
      self.SFXPath.clear();
      return -9;
    }
    self.SFXPath = found;
  }
  BusyCursor busy;
  const auto header =
      BuildSfxHeader(self.SFXOptions, self.SFXOverWriteMode, self.SFXCaption, self.SFXDefaultDir, self.SFXCommandLine);

  std::string output;
  if (CreatingEmptySfx) {
    output = self.ZipFilename();
  } else {
    if (!HasExtension(self.ZipFilename(), ".zip")) {
      ReportMessage(msg::InputNotZip);
      return -9;
    }
    output = WithExtension(self.ZipFilename(), ".exe");
  }

  TempOutput out;
  if (!out.Create(output, 0755)) return -1;
  int result = 0;
  int64_t stubSize = -1, byteCount = -1;
  {
    ZipFile stub;
    if (!stub.OpenRead(self.SFXPath)) {
      result = -3;
    } else {
      result = CopyFileData(stub, out.Fd(), -1);
      stubSize = stub.Size();
    }
  }
  if (result == 0 && !WriteAll(out.Fd(), header.data(), header.size())) result = -2;
  if (result == 0) {
    if (CreatingEmptySfx) {
      EndRecord r;
      r.cdOffset = uint32_t(stubSize + int64_t(kSfxHeaderSize));
      uint8_t e[kEndRecordSize];
      r.Store(e);
      if (!WriteAll(out.Fd(), e, sizeof e)) result = -2;
    } else {
      try {
        EndRecord r;
        InFileName = self.ZipFilename();
        LocateEndOfCentralDir(r, true);
        if (!InHandle.Seek(0)) throw EZipArchiver::CreateWithId(msg::InputSeekError, false);
        if (OffsetsShifted) {
          result = CopyFileData(InHandle, out.Fd(), -1);
          byteCount = PhysicalSize;
        } else {
          result = CopyFileData(InHandle, out.Fd(), r.cdOffset);
          if (result == 0) result = RewriteCentralDir(out.Fd(), r, stubSize + int64_t(kSfxHeaderSize));
          byteCount = ArchiveSize;
        }
      } catch (...) {
        result = -3;
      }
      InHandle.Close();
    }
  }
  const int64_t outSize = SizeOf(out.Fd());
  if (result == 0 && !CreatingEmptySfx &&
      !(stubSize >= 0 && byteCount >= 0 && outSize >= 0 && stubSize + byteCount + int64_t(kSfxHeaderSize) == outSize))
    result = -9;
  if (result == 0 && !out.Place(*this, self.HowToDelete)) result = -1;
  return result;
}

int TZipArchiver::Impl::MakeZipFromSelfExtracting() {
  if (!plat::io::IsFile(self.ZipFilename())) {
    ReportMessage(msg::NoExeFile);
    return -3;
  }
  if (!HasExtension(self.ZipFilename(), ".exe")) {
    ReportMessage(msg::InputNotExe);
    return -3;
  }
  if (self.ZipDataOffset == 0) {
    ReportMessage(msg::SfxTypeUnknown);
    return -9;
  }
  BusyCursor busy;
  const std::string program = self.ZipFilename();
  const std::string output = WithExtension(program, ".zip");
  TempOutput out;
  if (!out.Create(output, 0666 & ~CurrentUmask())) return -1;
  int result = -2;
  int64_t byteCount = -1;
  try {
    EndRecord r;
    InFileName = program;
    LocateEndOfCentralDir(r, true);
    if (InHandle.Seek(self.ZipDataOffset)) {
      if (OffsetsShifted) {
        result = CopyFileData(InHandle, out.Fd(), -1);
        byteCount = PhysicalSize;
      } else if (int64_t(r.cdOffset) >= self.ZipDataOffset) {
        result = CopyFileData(InHandle, out.Fd(), int64_t(r.cdOffset) - self.ZipDataOffset);
        if (result == 0) result = RewriteCentralDir(out.Fd(), r, -self.ZipDataOffset);
        byteCount = ArchiveSize;
      }
    }
  } catch (...) {
    result = -3;
  }
  InHandle.Close();
  const int64_t outSize = SizeOf(out.Fd());
  if (result == 0 && !(byteCount >= 0 && outSize >= 0 && outSize == byteCount - self.ZipDataOffset)) result = -9;
  // The program is only given up for an archive that reads back whole.
  if (result == 0 && !WrittenArchiveIsSound(out.Fd())) result = -9;
  if (result == 0 && !out.Place(*this, self.HowToDelete)) result = -1;
  if (result != 0) return result;
  // The archive is safely in place; the program goes where HowToDelete
  // says (when that fails it simply stays).
  EraseArchiveFile(program, self.HowToDelete);
  self.SetZipFilename(output);
  return 0;
}

int TZipArchiver::Impl::CopyArchiveFile(const std::string& source, const std::string& destination) {
  if (!plat::io::IsFile(source)) return -3;
  BusyCursor busy;
  ZipFile in;
  if (!in.OpenRead(source)) return -3;
  struct stat src {
  }, dst{};
  if (::fstat(in.Fd(), &src) != 0) return -3;
  // Copying a file onto itself would first erase it.
  if (::stat(destination.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) return -9;
  TempOutput out;
  if (!out.Create(destination, src.st_mode & 0777)) return -1;
  int result = CopyFileData(in, out.Fd(), -1);
  if (result == 0) {
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    if (::futimens(out.Fd(), times) != 0) result = -4;
  }
  const int64_t outSize = SizeOf(out.Fd());
  const int64_t inSize = in.Size();
  in.Close();
  if (result == 0 && !(outSize >= 0 && inSize >= 0 && outSize == inSize)) result = -9;
  if ((result == 0 || result == -4) && !out.Place(*this, self.HowToDelete)) result = -1;
  return result;
}

int TZipArchiver::Impl::EraseArchiveFile(const std::string& path, DeleteOpts how) {
  struct stat st {};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return -1;
  if (how == DeleteOpts::htdAllowUndo) {
    plat::TrashResult r = plat::MoveToTrash(path);
    return r.error;
  }
  std::error_code ec;
  if (S_ISDIR(st.st_mode)) std::filesystem::remove_all(path, ec);
  else std::filesystem::remove(path, ec);
  return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

}  // namespace zip
