// Writing a spanned set: the archive the engine built is copied record by
// record onto volumes (disks of a removable drive, or numbered part files
// on a fixed or network drive), with the disk numbers and offsets of the
// central directory and the end record rewritten for the volumes.
#include "ZipArchiverImpl.h"
#include "ZipDirSource.h"
#include "ZipSpanCommon.h"

#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <filesystem>
#include <new>

namespace zip {

using namespace zipdir::layout;

using namespace span;

namespace {

constexpr const char* kLabelPrefix = "PKBACK# ";

bool IsFixedOrNetwork(plat::DriveType t) { return t == plat::DriveType::Fixed || t == plat::DriveType::Remote; }

bool NamesMatch(const std::string& a, const std::string& b) {
  const size_t n = std::min<size_t>(255, a.size());
  if (std::min<size_t>(255, b.size()) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

EZipArchiver Fail(int id, bool shown = true) { return EZipArchiver::CreateWithId(id, shown); }

struct BusyCursor {
  BusyCursor() { plat::Ui().SetBusy(true); }
  ~BusyCursor() { plat::Ui().SetBusy(false); }
};

std::string DrivePartOf(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(path, ec).lexically_normal();
  std::string root = plat::Volumes().DriveRootOf(abs.parent_path().string());
  if (root.empty()) root = TZipArchiver::Impl::AppendSlash(abs.parent_path().string());
  return root;
}

}  // namespace

namespace span {

// The lock every writer of an archive holds on its name, the one the
// compressing engine takes: an exclusive flock on the file of that name,
// made empty when there is none (so a second writer waits) and removed
// again at the end when it is still that empty file. On a file system
// without locks the write goes on as before.
class NameLock {
public:
  NameLock() = default;
  NameLock(const NameLock&) = delete;
  NameLock& operator=(const NameLock&) = delete;
  ~NameLock() { Release(); }

  // Raises 11056 for a name that holds something other than a file, 11007
  // when cancelled while waiting.
  void Take(TZipArchiver& z, const std::string& name) {
    name_ = name;
    bool told = false;
    for (;;) {
      struct stat st {};
      if (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw EZipArchiver::CreateWithText(msg::NotRegularFile, name);
      // Without blocking: a pipe made meanwhile must not hold the writer.
      fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      if (fd_ < 0) {
        if (errno != ENOENT) return;
        fd_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0) {
          if (errno == EEXIST) {
            // Missing when followed, yet taken: a link to nowhere.
            if (::lstat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
              throw EZipArchiver::CreateWithText(msg::NotRegularFile, name);
            continue;
          }
          return;  // the folder takes no file: the volumes will say so
        }
        placeholder_ = true;
      }
      if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        Release();
        throw EZipArchiver::CreateWithText(msg::NotRegularFile, name);
      }
      while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return;
        if (!told && z.OnMessage)
          z.OnMessage(z, 0, FormatMessageText(LoadMessageText(msg::WaitingForWriter, ""), {name}));
        told = true;
        plat::Ui().PumpEvents();
        if (z.CancelRequested) {
          Release();
          throw Fail(msg::UserCanceled, false);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      struct stat named {};
      if (::stat(name.c_str(), &named) != 0 || (named.st_dev == st.st_dev && named.st_ino == st.st_ino)) return;
      // Replaced meanwhile: lock what stands there now.
      placeholder_ = false;
      Release();
    }
  }

  void Release() {
    if (fd_ < 0) return;
    struct stat held {
    }, named{};
    if (placeholder_ && ::fstat(fd_, &held) == 0 && ::lstat(name_.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino && named.st_size == 0)
      ::unlink(name_.c_str());
    placeholder_ = false;
    ::close(fd_);
    fd_ = -1;
  }

private:
  std::string name_;
  int fd_ = -1;
  bool placeholder_ = false;
};

}  // namespace span

// ---------------------------------------------------------------------------
// The span list, and the ending the writer and the joiner share

int TZipArchiver::Impl::RunSpanBody(const std::function<void()>& body,
                                    const std::function<EZipArchiver(const EZipArchiver&)>& explain) {
  try {
    body();
    return 0;
  } catch (const EZipArchiver& e) {
    ReportException(explain ? explain(e) : e);
    return -7;
  } catch (const std::bad_alloc&) {
    ReportMessage(msg::OutOfMemory);
    return -8;
  } catch (...) {
    ReportMessage(msg::SpanUnknown);
    return -9;
  }
}

void TZipArchiver::Impl::EndSpanBatch() {
  ReportWriteProgress = false;
  if (self.OnProgress) self.OnProgress(self, ProgressType::ProgrEndOfBatch, "", 0);
  FreeSpanDirList();
  SpanBuffer.clear();
  SpanBuffer.shrink_to_fit();
}

void TZipArchiver::Impl::CreateSpanDirList(size_t count) {
  SpanDirList.clear();
  SpanDirList.resize(count);
}

void TZipArchiver::Impl::FreeSpanDirList() {
  SpanDirList.clear();
  SpanDirList.shrink_to_fit();
}

size_t TZipArchiver::Impl::FindSpanDirEntry(size_t order, const std::string& name) {
  if (order < SpanDirList.size() && !SpanDirList[order].Used && SpanDirList[order].Name == name) return order;
  for (size_t i = 0; i < SpanDirList.size(); ++i)
    if (!SpanDirList[i].Used && NamesMatch(SpanDirList[i].Name, name)) return i;
  throw Fail(msg::LocalHeaderNotFound);
}

// ---------------------------------------------------------------------------
// Volumes

void TZipArchiver::Impl::CloseOutputVolume() {
  if (!OutHandle.IsOpen()) return;
  StampFd(OutHandle.Fd(), FileDate);
  OutHandle.Close();
}

void TZipArchiver::Impl::OpenOutputVolume() {
  if (DiskNr >= kMaxVolumes) throw Fail(msg::TooManyVolumes);
  // The Retry answers of an unattended run, over every question of this
  // volume.
  int retries = 0;
  for (;;) {
    // Step 3: a usable disk, and the name of this volume on it.
    OutDriveType = AskForDisk();
    NameOutputVolume();
    // A name taken by anything, a link to nowhere too, is asked about.
    struct stat st {};
    const bool replace = ::lstat(OutVolumeName.c_str(), &st) == 0;
    if (replace && !MayReplaceVolume(st, retries)) continue;
    if (!CreateOutputVolume(replace, retries)) continue;
    if (!OutputVolumeHasRoom(retries)) continue;
    LabelOutputVolume();
    BytesOnVolume = 0;
    LastVolumeName = OutVolumeName;
    return;
  }
}

void TZipArchiver::Impl::NameOutputVolume() {
  const bool fixed = IsFixedOrNetwork(OutDriveType);
  OutVolumeName = fixed ? WritingPartName(OutFileName, DiskNr) : NowOnDrive(OutFileName);
  if (fixed || !self.AddOptions.Has(AddOptsEnum::AddDiskSpanErase)) return;
  VolumeLabel = kLabelPrefix + VolumeNumberText(DiskNr);
  // Asked even when ConfirmErase is off: a wrong answer wipes a disk.
  int retries = 0;
  const plat::MsgResult a =
      Ask({"Erase disk now?\nNote: all data on the disk will be lost.", plat::MsgButtons::OKCancel,
           plat::MsgIcon::Question, EZipArchiver::CreateWithId(msg::UnattendedSpanning, true)},
          retries);
  if (a != plat::MsgResult::OK) return;
  const int r = FormatDisk();
  if (r == plat::fmtres::Cancelled) throw Fail(msg::UserCanceled, false);
  if (r == plat::fmtres::Error) throw Fail(msg::UserCanceled, true);
  // The formatted disk may come back under another path.
  OutVolumeName = NowOnDrive(OutFileName);
}

// Step 4-5: a file of this volume's name is there: Yes replaces it, No
// asks for another disk (false). Unattended it is never replaced.
bool TZipArchiver::Impl::MayReplaceVolume(const struct stat& st, int& retries) {
  int n = 1;
  if (VolumeLabel.size() >= 11) {
    const std::string digits = VolumeLabel.substr(8, 3);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) n = std::stoi(digits);
  }
  std::string text;
  if (ToDosTime(st.st_mtime) == FileDate && n - 1 < DiskNr)
    text =
        FormatMessageText(LoadMessageText(msg::OverwritePreviousDisk, "Overwrite previous disk no %d"), {int64_t{n}});
  else text = FormatMessageText(LoadMessageText(msg::OverwriteFile, "Overwrite previous file %s"), {OutVolumeName});
  const plat::MsgResult a = Ask({text, plat::MsgButtons::YesNoCancel, plat::MsgIcon::Exclamation,
                                 EZipArchiver::CreateWithText(msg::PartFileExists, OutVolumeName), "Confirm", 2},
                                retries);
  if (a == plat::MsgResult::No) {
    BytesOnVolume = 0;
    NewDisk = true;
    return false;
  }
  if (a != plat::MsgResult::Yes) throw Fail(msg::UserCanceled, false);
  return true;
}

// Step 6: create, with Cancel or Retry when it fails. The volume is a new
// file: one that another writer made meanwhile is never written into, its
// name counts as taken (false). A refusal names the file and the reason.
bool TZipArchiver::Impl::CreateOutputVolume(bool replace, int& retries) {
  if (replace) ::unlink(OutVolumeName.c_str());
  while (!OutHandle.CreateNew(OutVolumeName)) {
    const int err = errno;
    if (err == EEXIST && !replace) return false;
    const EZipArchiver refusal = NotCreated(msg::OutputNotCreated, OutVolumeName, err);
    const plat::MsgResult a =
        Ask({"Could not create output file on the destination disk. Please check the disk is not write-protected.",
             plat::MsgButtons::RetryCancel, plat::MsgIcon::Critical, refusal},
            retries);
    if (a != plat::MsgResult::Retry) throw refusal;
  }
  // Part files are removed again when the set fails; the volumes on the
  // disks of a removable drive, most of them out of the drive by then,
  // stay as they are.
  struct stat st {};
  if (IsFixedOrNetwork(OutDriveType) && ::fstat(OutHandle.Fd(), &st) == 0)
    MadeVolumes.push_back({OutVolumeName, static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
  return true;
}

// Step 7-8: the space this volume may take. A volume with too little
// (none at all is never accepted, whatever MinFreeVolumeSize says) is
// taken away again; Retry asks for another disk (false).
bool TZipArchiver::Impl::OutputVolumeHasRoom(int& retries) {
  GetDiskSpace(dsFree);
  if (self.MaxVolumeSize > 0 && FreeOnDisk > self.MaxVolumeSize) FreeOnDisk = self.MaxVolumeSize;
  if (DiskNr == 0) FreeOnDisk -= self.KeepFreeOnDisk1;
  if (FreeOnDisk >= std::max<int64_t>(self.MinFreeVolumeSize, 1)) return true;
  const std::string made = OutHandle.Path();
  OutHandle.Close();
  ::unlink(made.c_str());
  const std::string text = LoadMessageText(msg::NotEnoughSpace, "This disk has not enough free space available");
  const plat::MsgResult a = Ask({text, plat::MsgButtons::RetryCancel, plat::MsgIcon::Critical,
                                 EZipArchiver(msg::NotEnoughSpace, true, text + ": " + made)},
                                retries);
  if (a == plat::MsgResult::None) throw Fail(msg::NoMsgBox);
  if (a != plat::MsgResult::Retry) throw Fail(msg::UserCanceled, false);
  BytesOnVolume = 0;
  NewDisk = true;
  return false;
}

// Step 9: the label of a removable disk.
void TZipArchiver::Impl::LabelOutputVolume() {
  if (IsFixedOrNetwork(OutDriveType)) return;
  VolumeLabel = kLabelPrefix + VolumeNumberText(DiskNr);
  if (!plat::Volumes().SetVolumeLabel(DriveRoot, VolumeLabel)) throw Fail(msg::LabelNotSet);
}

void TZipArchiver::Impl::WriteToVolume(const uint8_t* buf, size_t count, int64_t unitSize) {
  plat::Ui().PumpEvents();
  if (self.CancelRequested) throw Fail(msg::UserCanceled, false);
  while (count > 0 || (unitSize > 0 && !OutHandle.IsOpen())) {
    if (!OutHandle.IsOpen()) OpenOutputVolume();
    if (unitSize > 0 && unitSize > FreeOnDisk) {
      // A unit that does not fit even an empty volume would start volume
      // after volume: refuse it at once.
      if (BytesOnVolume == 0) throw Fail(msg::NotEnoughSpace);
      CloseOutputVolume();
      BytesOnVolume = 0;
      NewDisk = true;
      ++DiskNr;
      continue;
    }
    if (count == 0) break;
    const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), FreeOnDisk));
    if (n > 0) {
      if (OutHandle.Write(buf, n) != n) throw Fail(msg::OutputWriteError);
      if (ReportWriteProgress && self.OnProgress)
        self.OnProgress(self, ProgressType::ProgrStep, "", static_cast<int64_t>(n));
      BytesOnVolume += static_cast<int64_t>(n);
      FreeOnDisk -= static_cast<int64_t>(n);
    }
    unitSize = 0;
    if (n < count) {
      CloseOutputVolume();
      FreeOnDisk = 0;
      BytesOnVolume = 0;
      ++DiskNr;
      NewDisk = true;
      buf += n;
      count -= n;
    } else {
      count = 0;
    }
  }
}

void TZipArchiver::Impl::CopyChecked(size_t count, int message) {
  while (count > 0) {
    const size_t want = std::min(count, SpanBuffer.size());
    if (InHandle.Read(SpanBuffer.data(), want) != want) throw Fail(message);
    WriteToVolume(SpanBuffer.data(), want, 0);
    count -= want;
  }
}

void TZipArchiver::Impl::NameSetByLastVolume() {
  if (IsFixedOrNetwork(OutDriveType) && !LastVolumeName.empty()) self.FZipFilename = LastVolumeName;
}

// ---------------------------------------------------------------------------
// WriteSpan

int TZipArchiver::Impl::WriteSpan(const std::string& inFileName, const std::string& outFileName) {
  const bool wasBusy = ZipEngineBusy;
  ZipEngineBusy = true;
  BusyCursor busy;
  DriveRoot = DrivePartOf(outFileName);
  DiskNr = 0;
  CheckedFixedRoot.clear();
  FreeOnDisk = 0;
  NewDisk = true;
  BytesOnVolume = 0;
  InFileName = inFileName;
  OutFileName = outFileName;
  OutHandle.Close();
  LastVolumeName.clear();
  MadeVolumes.clear();
  ReportWriteProgress = false;
  NameLock lock;
  if (self.Verbose && self.OnMessage)
    self.OnMessage(self, 0, "Now creating spanning chunks from " + inFileName + " to " + outFileName);

  const int result = RunSpanBody([&] { SplitIntoVolumes(inFileName, outFileName, lock); });
  EndSpanBatch();
  CloseOutputVolume();
  InHandle.Close();
  if (result != 0) RemoveMadeVolumes();
  MadeVolumes.clear();
  lock.Release();
  CheckedFixedRoot.clear();
  // The count of volumes was a running estimate while writing; a later
  // extract of a plain archive must not take it for a set.
  self.LastDiskNumber = 0;
  ZipEngineBusy = wasBusy;
  return result;
}

void TZipArchiver::Impl::SplitIntoVolumes(const std::string& inFileName, const std::string& outFileName,
                                          NameLock& lock) {
  SpanBuffer.assign(kPiece, 0);
  struct stat st {};
  if (::stat(inFileName.c_str(), &st) != 0) throw Fail(msg::InputMissing);
  EndRecord r;
  LocateEndOfCentralDir(r, true);
  UseClassicEnd(r);
  FileDate = ToDosTime(st.st_mtime);
  // Part files are written under the set's name, locked as any writer
  // locks an archive (one disk at a time is the lock of a removable
  // drive, where every volume bears that very name).
  if (IsFixedOrNetwork(plat::Volumes().GetDriveType(DriveRoot))) lock.Take(self, outFileName);
  const size_t total = r.totalEntries;
  const int64_t cdStart = DirectoryEnd - static_cast<int64_t>(r.cdSize);
  if (cdStart < 0) throw Fail(msg::CentralHeaderReadError);
  // The directory first: the names and sizes every local entry is
  // checked against.
  ReadDirectoryToSplit(total, cdStart);

  const uint8_t marker[4] = {0x50, 0x4b, 0x07, 0x08};
  WriteToVolume(marker, 4, 0);
  ReportWriteProgress = true;
  if (self.OnProgress) {
    self.OnProgress(self, ProgressType::ProgrTotalFiles, "", static_cast<int64_t>(total));
    self.OnProgress(self, ProgressType::ProgrTotalSize, "", ArchiveSize);
  }
  std::string name;
  for (size_t i = 0; i < total; ++i) CopyLocalEntryToVolumes(i, name);
  const SpanPlace directory = CopyDirectoryToVolumes(r, cdStart);
  WriteEndRecordToVolume(r, directory);
  ReportWriteProgress = false;
}

void TZipArchiver::Impl::ReadDirectoryToSplit(size_t total, int64_t cdStart) {
  CreateSpanDirList(total);
  if (!InHandle.Seek(cdStart)) throw Fail(msg::InputSeekError);
  VolumeSource source(*this, 0);
  zipdir::CentralRecord c;
  for (size_t i = 0; i < total; ++i) {
    ReadRecordOrFail(source, c);
    SpanDirEntry& e = SpanDirList[i];
    e.NameLength = c.nameLength;
    e.Name.assign(c.rawName);
    e.CompressedSize = c.csize;
    e.Crc = c.crc;
  }
  if (!InHandle.Seek(0)) throw Fail(msg::InputSeekError);
}

void TZipArchiver::Impl::CopyLocalEntryToVolumes(size_t i, std::string& name) {
  uint8_t l[kLocalHeaderSize];
  if (InHandle.Read(l, kLocalHeaderSize) != kLocalHeaderSize) throw Fail(msg::LocalHeaderReadError);
  if (Get32(l) != kLocalHeaderSig) throw Fail(msg::LocalSignatureWrong);
  const uint16_t nameLength = Get16(l + 26), extraLength = Get16(l + 28), flag = Get16(l + 6);
  name.resize(nameLength);
  if (InHandle.Read(name.data(), nameLength) != nameLength) throw Fail(msg::LocalNameReadError);
  const size_t k = FindSpanDirEntry(i, name);
  SpanDirEntry& e = SpanDirList[k];
  e.Used = true;
  const uint32_t csize = LocalCompressedSize(l, e.CompressedSize);
  const size_t descriptor = (flag & kFlagDataDescriptor) ? DescriptorLength(extraLength + int64_t{csize}, e.Crc) : 0;
  const std::string shown = SlashesToBackslashes(name.substr(0, std::min<size_t>(255, name.size())));
  if (self.OnMessage) self.OnMessage(self, 0, LoadMessageText(msg::Copying, "Copying: ") + shown);
  if (self.OnProgress)
    self.OnProgress(self, ProgressType::ProgrNewFile, shown,
                    static_cast<int64_t>(kLocalHeaderSize + nameLength + extraLength + csize + descriptor));
  WriteToVolume(l, kLocalHeaderSize, static_cast<int64_t>(kLocalHeaderSize) + nameLength + extraLength);
  e.Disk = static_cast<uint16_t>(DiskNr);
  e.LocalOffset = BytesOnVolume - static_cast<int64_t>(kLocalHeaderSize);
  WriteToVolume(reinterpret_cast<const uint8_t*>(name.data()), nameLength, 0);
  CopyChecked(extraLength, msg::LocalExtraReadError);
  CopyChecked(csize, msg::ZippedDataReadError);
  if (descriptor) CopyChecked(descriptor, msg::DataDescriptorError);
}

size_t TZipArchiver::Impl::DescriptorLength(int64_t dataLength, uint32_t crc) {
  // A data descriptor comes with or without its signature.
  const int64_t here = InHandle.Tell();
  uint8_t d[8];
  size_t descriptor = 12;
  if (InHandle.Seek(here + dataLength) && InHandle.Read(d, 8) == 8 && Get32(d) == kSpanMarkerSig && Get32(d + 4) == crc)
    descriptor = 16;
  if (!InHandle.Seek(here)) throw Fail(msg::InputSeekError);
  return descriptor;
}

SpanPlace TZipArchiver::Impl::CopyDirectoryToVolumes(const EndRecord& r, int64_t cdStart) {
  if (self.OnMessage) self.OnMessage(self, 0, "Copying: Central directory");
  if (self.OnProgress)
    self.OnProgress(self, ProgressType::ProgrNewFile, "Central directory",
                    static_cast<int64_t>(r.cdSize) + static_cast<int64_t>(kEndRecordSize) + r.commentLength);
  if (!InHandle.Seek(cdStart)) throw Fail(msg::InputSeekError);
  for (SpanDirEntry& e : SpanDirList) e.Used = false;
  SpanPlace directory;
  VolumeSource source(*this, 0);
  zipdir::CentralRecord c;
  uint8_t h[kCentralHeaderSize];
  std::string name;
  for (size_t i = 0; i < SpanDirList.size(); ++i) {
    ReadRecordOrFail(source, c);
    name.assign(c.rawName);
    const size_t k = FindSpanDirEntry(i, name);
    SpanDirList[k].Used = true;
    // The record as read (sizes in its own fields), at its entry's place
    // on the volumes; a record never straddles two.
    c.diskStart = SpanDirList[k].Disk;
    c.localOffset = static_cast<uint32_t>(SpanDirList[k].LocalOffset);
    c.StoreHeader(h);
    WriteToVolume(h, kCentralHeaderSize, static_cast<int64_t>(c.Length()));
    if (i == 0) directory = {DiskNr, BytesOnVolume - static_cast<int64_t>(kCentralHeaderSize)};
    WriteToVolume(reinterpret_cast<const uint8_t*>(c.rawName.data()), c.Length() - kCentralHeaderSize, 0);
  }
  // An empty directory starts where the end record goes.
  if (SpanDirList.empty()) directory = {DiskNr, BytesOnVolume};
  return directory;
}

// The end record goes on the volume that can hold it with the comment.
void TZipArchiver::Impl::WriteEndRecordToVolume(const EndRecord& r, SpanPlace directory) {
  const int64_t endUnit = static_cast<int64_t>(kEndRecordSize) + r.commentLength;
  if (!InHandle.Seek(EndRecordPos + static_cast<int64_t>(kEndRecordSize))) throw Fail(msg::EndRecordReadError);
  const bool nextVolume = !OutHandle.IsOpen() || endUnit > FreeOnDisk;
  const int endDisk = OutHandle.IsOpen() && nextVolume ? DiskNr + 1 : DiskNr;
  if (endDisk >= kMaxVolumes) throw Fail(msg::TooManyVolumes);
  if (SpanDirList.empty() && nextVolume) directory = {endDisk, 0};
  // The record as read (completed from the 64-bit one where that stood in
  // front of it), for the volumes.
  EndRecord out = r;
  out.thisDisk = static_cast<uint16_t>(endDisk);
  out.cdDisk = static_cast<uint16_t>(directory.disk);
  out.cdOffset = static_cast<uint32_t>(directory.offset);
  uint8_t end[kEndRecordSize];
  out.Store(end);
  WriteToVolume(end, kEndRecordSize, endUnit);
  CopyChecked(r.commentLength, msg::ArchiveCommentReadError);
}

// A failed set is no set: what this call made goes (unless another file
// stands under the name by now).
void TZipArchiver::Impl::RemoveMadeVolumes() {
  for (const MadeVolume& v : MadeVolumes) {
    struct stat st {};
    if (::lstat(v.path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_dev) == v.dev &&
        static_cast<uint64_t>(st.st_ino) == v.ino)
      ::unlink(v.path.c_str());
  }
  LastVolumeName.clear();
}

}  // namespace zip
