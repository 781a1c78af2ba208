// Joining a spanned set into one plain archive that the decompressing
// engine can read: every local entry and the central directory are copied
// volume after volume, with offsets recomputed for the joined file and every
// disk number set to 0.
#include "ZipArchiverImpl.h"
#include "ZipSpanCommon.h"

#include "platform/FileIo.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace zip {

using namespace span;

namespace {

EZipArchiver Fail(int id, bool shown = true) { return EZipArchiver::CreateWithId(id, shown); }

struct BusyCursor {
  BusyCursor() { plat::Ui().SetBusy(true); }
  ~BusyCursor() { plat::Ui().SetBusy(false); }
};

bool IsFixedOrNetwork(plat::DriveType t) { return t == plat::DriveType::Fixed || t == plat::DriveType::Remote; }

std::string WithZipExtension(const std::string& path) {
  std::filesystem::path p(path);
  p.replace_extension(".zip");
  return p.string();
}

}  // namespace

void TZipArchiver::Impl::WriteChecked(const uint8_t* buf, size_t count, int message) {
  if (OutHandle.Write(buf, count) != count) throw Fail(message);
  if (ReportWriteProgress && self.OnProgress)
    self.OnProgress(self, ProgressType::ProgrStep, "", static_cast<int64_t>(count));
}

void TZipArchiver::Impl::ReadVolumesInto(uint8_t* buf, size_t count, int message) {
  while (count > 0) {
    const size_t got = InHandle.Read(buf, count);
    buf += got;
    count -= got;
    if (count == 0) break;
    // Short: the volume must be at its end, and there must be another.
    if (InHandle.Error() || !InHandle.AtEnd() || DiskNr >= self.LastDiskNumber) throw Fail(message);
    OpenVolume(DiskNr + 1);
  }
}

void TZipArchiver::Impl::ReadAcrossVolumes(size_t count, int message) {
  while (count > 0) {
    // Inside the kernel where it can (in larger pieces: no bytes pass
    // through here), else through the buffer.
    size_t want = std::min(count, kKernelPiece);
    size_t got = 0;
    if (InHandle.CopyTo(OutHandle, want, got)) {
      if (got > 0 && ReportWriteProgress && self.OnProgress)
        self.OnProgress(self, ProgressType::ProgrStep, "", static_cast<int64_t>(got));
    } else {
      want = std::min(count, SpanBuffer.size());
      got = InHandle.Read(SpanBuffer.data(), want);
      if (got > 0) WriteChecked(SpanBuffer.data(), got, message);
    }
    count -= got;
    if (got == want) continue;
    const bool failed = InHandle.Error() || OutHandle.Error();
    if (got > 0 && !failed && !InHandle.AtEnd()) continue;
    if (failed || !InHandle.AtEnd() || DiskNr >= self.LastDiskNumber) throw Fail(message);
    OpenVolume(DiskNr + 1);
  }
}

int TZipArchiver::Impl::ReadSpan(const std::string& inFileName, std::string& outFileName) {
  const bool wasBusy = UnzipEngineBusy;
  UnzipEngineBusy = true;
  BusyCursor busy;
  {
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(inFileName, ec).lexically_normal();
    DriveRoot = plat::Volumes().DriveRootOf(abs.string());
    if (DriveRoot.empty()) DriveRoot = AppendSlash(abs.parent_path().string());
  }
  DiskNr = -1;
  CheckedFixedRoot.clear();
  NewDisk = false;
  ReportWriteProgress = false;
  InFileName = inFileName;
  InHandle.Close();
  OutHandle.Close();
  std::string outName;
  int result = 0;
  try {
    SpanBuffer.assign(kPiece, 0);
    // The joined file: a new private file in a folder (named with or
    // without its "/"), or the name given.
    if (outFileName.empty() || outFileName.back() == '/' || plat::io::IsFolder(outFileName)) {
      std::string tmpl = (outFileName.empty() ? outFileName : AppendSlash(outFileName)) + "zipXXXXXX.zip";
      const int fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
      if (fd < 0) throw Fail(msg::TempFileNotCreated);
      outName = tmpl;
      OutHandle.Adopt(fd, outName);
    } else {
      outName = WithZipExtension(outFileName);
      EraseArchiveFile(outName, self.HowToDelete);
      if (!OutHandle.Create(outName, 0600)) {
        outName.clear();
        throw Fail(msg::OutputNotCreated);
      }
    }

    // The last volume: the one with the end record.
    EndRecord r;
    plat::DriveType type = plat::DriveType::Removable;
    for (;;) {
      if (IsFixedOrNetwork(type)) {
        const int n = PartNumber(InFileName);
        if (n == 1) throw Fail(msg::FirstDiskOfSet);
        throw EZipArchiver::CreateWithNumber(msg::NthDiskOfSet, n);
      }
      type = AskForDisk();
      NewDisk = true;
      // A disk of a removable drive may be mounted under a path of its own.
      InFileName = IsFixedOrNetwork(type) ? inFileName : NowOnDrive(inFileName);
      const bool found = LocateEndOfCentralDir(r, false);
      if (!IsFixedOrNetwork(type)) InFileName = inFileName;
      if (found) break;
    }
    CheckNotZip64(r);
    FileDate = FdDosTime(InHandle.Fd());
    self.LastDiskNumber = r.thisDisk;
    DiskNr = r.thisDisk;
    if (r.cdDisk != r.thisDisk) OpenVolume(r.cdDisk);
    if (!InHandle.Seek(r.cdOffset)) throw Fail(msg::InputSeekError);

    // First pass over the central directory: names and sizes.
    const size_t total = r.totalEntries;
    CreateSpanDirList(total);
    int64_t totalSize = 0;
    uint8_t h[kCentralHeaderSize];
    for (size_t i = 0; i < total; ++i) {
      size_t got = InHandle.Read(h, kCentralHeaderSize);
      if (got != kCentralHeaderSize) {
        if (DiskNr >= self.LastDiskNumber || InHandle.Error()) throw Fail(msg::CentralHeaderReadError);
        OpenVolume(DiskNr + 1);
        if (InHandle.Read(h, kCentralHeaderSize) != kCentralHeaderSize) throw Fail(msg::CentralHeaderReadError);
      }
      if (Get32(h) != kCentralHeaderSig) throw Fail(msg::CentralSignatureWrong);
      SpanDirEntry& e = SpanDirList[i];
      e.NameLength = Get16(h + 28);
      e.Name.resize(e.NameLength);
      if (InHandle.Read(e.Name.data(), e.NameLength) != e.NameLength) throw Fail(msg::CentralNameReadError);
      e.CompressedSize = Get32(h + 20);
      e.Crc = Get32(h + 16);
      totalSize += int64_t{e.NameLength} + e.CompressedSize + Get16(h + 30) + Get16(h + 32);
      if (!InHandle.Skip(int64_t{Get16(h + 30)} + Get16(h + 32))) throw Fail(msg::InputSeekError);
    }

    OpenVolume(0);
    ReportWriteProgress = true;
    if (self.OnProgress) {
      self.OnProgress(self, ProgressType::ProgrTotalFiles, "", static_cast<int64_t>(total));
      self.OnProgress(self, ProgressType::ProgrTotalSize, "", totalSize);
    }
    uint8_t sig[4];
    if (InHandle.Read(sig, 4) != 4 || Get32(sig) != kSpanMarkerSig) throw Fail(msg::ExtLocalSignatureError);

    // A record never straddles volumes: a short read at a volume's end
    // goes on at the start of the next one.
    auto readRecord = [&](uint8_t* buf, size_t n, int message) {
      if (InHandle.Read(buf, n) == n) return;
      if (InHandle.Error() || !InHandle.AtEnd() || DiskNr >= self.LastDiskNumber) throw Fail(message);
      OpenVolume(DiskNr + 1);
      if (InHandle.Read(buf, n) != n) throw Fail(message);
    };

    std::string name;
    for (size_t i = 0; i < total; ++i) {
      uint8_t l[kLocalHeaderSize];
      readRecord(l, kLocalHeaderSize, msg::LocalHeaderReadError);
      if (Get32(l) != kLocalHeaderSig) throw Fail(msg::LocalSignatureWrong);
      const uint16_t nameLength = Get16(l + 26), extraLength = Get16(l + 28), flag = Get16(l + 6);
      name.resize(nameLength);
      if (InHandle.Read(name.data(), nameLength) != nameLength) throw Fail(msg::LocalNameReadError);
      const size_t k = FindSpanDirEntry(i, name);
      SpanDirEntry& e = SpanDirList[k];
      e.Used = true;
      e.Disk = 0;
      e.LocalOffset = OutHandle.Tell();
      uint32_t csize = Get32(l + 18);
      if (csize == 0) csize = e.CompressedSize;
      else if (csize != e.CompressedSize) throw Fail(msg::SizeMismatch);
      const std::string shown = SlashesToBackslashes(e.Name.substr(0, std::min<size_t>(255, e.Name.size())));
      if (self.OnMessage) self.OnMessage(self, 0, LoadMessageText(msg::Copying, "Copying: ") + shown);
      if (self.OnProgress)
        self.OnProgress(self, ProgressType::ProgrNewFile, shown,
                        static_cast<int64_t>(kLocalHeaderSize) + nameLength + extraLength + Get32(l + 18) +
                            ((flag & kFlagDataDescriptor) ? 16 : 0));
      WriteChecked(l, kLocalHeaderSize, msg::LocalHeaderWriteError);
      WriteChecked(reinterpret_cast<const uint8_t*>(name.data()), nameLength, msg::LocalHeaderWriteError);
      ReadAcrossVolumes(extraLength, msg::LocalExtraReadError);
      ReadAcrossVolumes(csize, msg::ZippedDataReadError);
      if (flag & kFlagDataDescriptor) {
        // 16 bytes with the descriptor's signature, 12 without.
        uint8_t d[16];
        ReadVolumesInto(d, 12, msg::DataDescriptorError);
        size_t n = 12;
        if (Get32(d) == kSpanMarkerSig && Get32(d + 4) == e.Crc) {
          ReadVolumesInto(d + 12, 4, msg::DataDescriptorError);
          n = 16;
        }
        WriteChecked(d, n, msg::DataDescriptorError);
      }
    }

    // Second pass: the directory, rewritten for the joined file.
    ReportWriteProgress = false;
    for (SpanDirEntry& e : SpanDirList) e.Used = false;
    uint32_t cdOffset = static_cast<uint32_t>(OutHandle.Tell());
    for (size_t i = 0; i < total; ++i) {
      readRecord(h, kCentralHeaderSize, msg::CentralHeaderReadError);
      if (Get32(h) != kCentralHeaderSig) throw Fail(msg::CentralSignatureWrong);
      const uint16_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
      name.resize(nameLength);
      if (InHandle.Read(name.data(), nameLength) != nameLength) throw Fail(msg::CentralNameReadError);
      if (i == 0) cdOffset = static_cast<uint32_t>(OutHandle.Tell());
      const size_t k = FindSpanDirEntry(i, name);
      SpanDirList[k].Used = true;
      Put32(h + 42, static_cast<uint32_t>(SpanDirList[k].LocalOffset));
      Put16(h + 34, 0);
      WriteChecked(h, kCentralHeaderSize, msg::CentralHeaderWriteError);
      WriteChecked(reinterpret_cast<const uint8_t*>(name.data()), nameLength, msg::CentralHeaderWriteError);
      ReadAcrossVolumes(extraLength, msg::CentralExtraReadError);
      ReadAcrossVolumes(commentLength, msg::FileCommentReadError);
    }

    // The end record of the last volume, then its comment.
    uint8_t end[kEndRecordSize];
    readRecord(end, kEndRecordSize, msg::EndRecordReadError);
    if (Get32(end) != kEndRecordSig) throw Fail(msg::EndRecordReadError);
    Put16(end + 4, 0);
    Put16(end + 6, 0);
    Put32(end + 16, cdOffset);
    WriteChecked(end, kEndRecordSize, msg::EndRecordWriteError);
    ReadAcrossVolumes(Get16(end + 20), msg::ArchiveCommentReadError);
  } catch (const EZipArchiver& e) {
    ReportException(e);
    result = -7;
  } catch (const std::bad_alloc&) {
    ReportMessage(msg::OutOfMemory);
    result = -8;
  } catch (...) {
    ReportMessage(msg::SpanUnknown);
    result = -9;
  }
  ReportWriteProgress = false;
  if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrEndOfBatch, "", 0);
  FreeSpanDirList();
  SpanBuffer.clear();
  SpanBuffer.shrink_to_fit();
  InHandle.Close();
  if (OutHandle.IsOpen()) {
    StampFd(OutHandle.Fd(), FileDate);
    OutHandle.Close();
  }
  if (result != 0 && !outName.empty()) ::unlink(outName.c_str());
  outFileName = result == 0 ? outName : std::string();
  CheckedFixedRoot.clear();
  if (!wasBusy) UnzipEngineBusy = false;
  return result;
}

}  // namespace zip
