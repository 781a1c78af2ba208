// Joining a spanned set into one plain archive that the decompressing
// engine can read: every local entry and the central directory are copied
// volume after volume, with offsets recomputed for the joined file and every
// disk number set to 0.
#include "ZipArchiverImpl.h"
#include "ZipDirSource.h"
#include "ZipSpanCommon.h"

#include "engines/EngineAbi.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <new>

namespace zip {

using namespace zipdir::layout;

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

// A write that failed names the file written and the system's reason.
void TZipArchiver::Impl::WriteChecked(const uint8_t* buf, size_t count, int message) {
  if (OutHandle.Write(buf, count) != count)
    throw NotCreated(message, OutHandle.Path(), OutHandle.Error() ? OutHandle.Error() : EIO);
  if (ReportWriteProgress && self.OnProgress)
    self.OnProgress(self, ProgressType::ProgrStep, "", static_cast<int64_t>(count));
}

void TZipArchiver::Impl::NextVolumeForRead(int message) {
  // Short: the volume must be at its end, and there must be another.
  if (InHandle.Error() || !InHandle.AtEnd()) throw Fail(message);
  if (SpanNext.disk >= 0 && DiskNr >= SpanNext.disk) throw EZipArchiver::CreateWithText(msg::PartShort, ShortPart());
  if (DiskNr >= self.LastDiskNumber) throw Fail(message);
  const int64_t size = InHandle.Size();
  if (SpanLeftSize < 0 || size < SpanLeftSize) {
    SpanLeftPart = InFileName;
    SpanLeftSize = size;
  }
  OpenVolume(DiskNr + 1);
}

std::string TZipArchiver::Impl::ShortPart() const {
  const bool endsBeforeNext = DiskNr == SpanNext.disk && InHandle.Size() < SpanNext.offset;
  return endsBeforeNext || SpanLeftPart.empty() ? InFileName : SpanLeftPart;
}

void TZipArchiver::Impl::ReadVolumesInto(uint8_t* buf, size_t count, int message) {
  while (count > 0) {
    const size_t got = InHandle.Read(buf, count);
    buf += got;
    count -= got;
    if (count == 0) break;
    NextVolumeForRead(message);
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
    if (failed) throw Fail(message);
    NextVolumeForRead(message);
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
  const int result = RunSpanBody([&] { JoinVolumes(inFileName, outFileName, outName); },
                                 [&](const EZipArchiver& e) { return NamingPartFile(e); });
  SpanNext = {-1, 0};
  SpanLeftPart.clear();
  SpanLeftSize = -1;
  EndSpanBatch();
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

// A read that failed in a part file of a fixed or network drive names the
// part; a failed write is the joined file's, and named as such already.
EZipArchiver TZipArchiver::Impl::NamingPartFile(const EZipArchiver& e) {
  if (InHandle.IsOpen() && OutHandle.Error() == 0 && DiskNr >= 0 && e.ResId != msg::PartMissing &&
      e.ResId != msg::PartShort && IsFixedOrNetwork(plat::Volumes().GetDriveType(DriveRoot)))
    return EZipArchiver(e.ResId, e.Display,
                        e.Text() +
                            FormatMessageText(LoadMessageText(msg::InPartFile, "\nin part file: %s"), {InFileName}));
  return e;
}

void TZipArchiver::Impl::JoinVolumes(const std::string& inFileName, const std::string& outFileName,
                                     std::string& outName) {
  SpanBuffer.assign(kPiece, 0);
  CreateJoinedFile(outFileName, outName);
  EndRecord r = FindLastVolume(inFileName);
  UseClassicEnd(r);
  RefuseOtherPartNames(inFileName, r);
  FileDate = FdDosTime(InHandle.Fd());
  self.LastDiskNumber = r.thisDisk;
  DiskNr = r.thisDisk;
  if (r.cdDisk != r.thisDisk) OpenVolume(r.cdDisk);
  if (!InHandle.Seek(r.cdOffset)) throw Fail(msg::InputSeekError);

  // First pass over the central directory: names, sizes and where each
  // local entry lies.
  const size_t total = r.totalEntries;
  int64_t totalSize = 0;
  const std::vector<SpanPlace> from = ReadDirectoryToJoin(total, totalSize);
  // The local entries in the order they lie on the volumes; the
  // directory follows the last.
  std::vector<size_t> order(total);
  for (size_t i = 0; i < total; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return from[a].disk != from[b].disk ? from[a].disk < from[b].disk : from[a].offset < from[b].offset;
  });
  const SpanPlace directory{r.cdDisk, r.cdOffset};

  ReportWriteProgress = true;
  if (self.OnProgress) {
    self.OnProgress(self, ProgressType::ProgrTotalFiles, "", static_cast<int64_t>(total));
    self.OnProgress(self, ProgressType::ProgrTotalSize, "", totalSize);
  }
  const std::string firstMissing = OpenFirstVolume();
  // An entry on a part that is missing or ends too early is left out of
  // the joined archive, and said so; the others are joined. A damaged
  // part fails the whole join as before.
  std::vector<std::string> lost(total);
  int lostId = 0;
  size_t kept = 0;
  std::string name;
  for (size_t j = 0; j < total; ++j) {
    const size_t k = order[j];
    const SpanPlace next = j + 1 < total ? from[order[j + 1]] : directory;
    const int id = JoinEntryOrLeaveOut(SpanDirList[k], {from[k], next}, firstMissing, lost[k], name);
    if (id == 0) ++kept;
    else if (lostId == 0) lostId = id;
  }
  if (kept == 0 && total > 0) throw EZipArchiver(lostId, true, lost[order[0]]);

  // Second pass: the directory, rewritten for the joined file, without
  // the entries left out.
  ReportWriteProgress = false;
  const uint32_t cdOffset = static_cast<uint32_t>(OutHandle.Tell());
  WriteJoinedDirectory(directory, lost);
  WriteJoinedEndRecord(r, cdOffset, static_cast<uint32_t>(OutHandle.Tell()) - cdOffset, kept);
  ReportLeftOut(lost);
}

// The joined file: a new private file in a folder (named with or without
// its "/"), or the name given.
void TZipArchiver::Impl::CreateJoinedFile(const std::string& outFileName, std::string& outName) {
  if (outFileName.empty() || outFileName.back() == '/' || plat::io::IsFolder(outFileName)) {
    std::string tmpl = (outFileName.empty() ? outFileName : AppendSlash(outFileName)) + "zipXXXXXX.zip";
    const int fd = ::mkostemps(tmpl.data(), 4, O_CLOEXEC);
    if (fd < 0) throw NotCreated(msg::TempFileNotCreated, tmpl, errno);
    outName = tmpl;
    OutHandle.Adopt(fd, outName);
    return;
  }
  outName = WithZipExtension(outFileName);
  EraseArchiveFile(outName, self.HowToDelete);
  if (!OutHandle.Create(outName, 0600)) {
    const EZipArchiver refusal = NotCreated(msg::OutputNotCreated, outName, errno);
    outName.clear();
    throw refusal;
  }
}

// The last volume: the one with the end record.
EndRecord TZipArchiver::Impl::FindLastVolume(const std::string& inFileName) {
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
    if (found) return r;
  }
}

std::vector<SpanPlace> TZipArchiver::Impl::ReadDirectoryToJoin(size_t total, int64_t& totalSize) {
  CreateSpanDirList(total);
  std::vector<SpanPlace> from(total);
  VolumeSource source(*this, self.LastDiskNumber);
  zipdir::CentralRecord c;
  for (size_t i = 0; i < total; ++i) {
    ReadRecordOrFail(source, c);
    SpanDirEntry& e = SpanDirList[i];
    e.NameLength = c.nameLength;
    e.Name.assign(c.rawName);
    e.CompressedSize = c.csize;
    e.Crc = c.crc;
    from[i] = {c.diskStart, c.localOffset};
    totalSize += int64_t{c.nameLength} + c.csize + c.extraLength + c.commentLength;
  }
  return from;
}

// A set whose volume 0 is missing under this program's naming while a
// part of the other common naming (NAME.z01 beside NAME.zip) stands there
// is no set with missing parts: it is refused, naming the part found.
void TZipArchiver::Impl::RefuseOtherPartNames(const std::string& lastPart, const EndRecord& r) {
  if (r.thisDisk == 0 || !IsFixedOrNetwork(plat::Volumes().GetDriveType(DriveRoot))) return;
  if (plat::io::Exists(ReadingPartName(lastPart, 0))) return;
  const std::filesystem::path first = std::filesystem::path(lastPart).replace_extension(".z01");
  if (!plat::io::Exists(first.string())) return;
  throw EZipArchiver::CreateWithText(msg::PartsNamedOtherwise, first.string());
}

// Volume 0 starts with the split signature; a set whose first part is
// missing still gives what the other parts hold. Returns why the first
// part is missing, empty when it is there.
std::string TZipArchiver::Impl::OpenFirstVolume() {
  try {
    OpenVolume(0);
  } catch (const EZipArchiver& e) {
    if (e.ResId != msg::PartMissing) throw;
    InHandle.Close();
    DiskNr = -1;
    return e.Text();
  }
  uint8_t sig[4];
  if (InHandle.Read(sig, 4) != 4 || Get32(sig) != kSpanMarkerSig) throw Fail(msg::ExtLocalSignatureError);
  return {};
}

int TZipArchiver::Impl::JoinEntryOrLeaveOut(SpanDirEntry& e, SpanStretch where, const std::string& firstMissing,
                                            std::string& lost, std::string& name) {
  const int64_t begin = OutHandle.Tell();
  try {
    if (!firstMissing.empty() && where.at.disk == 0) throw EZipArchiver(msg::PartMissing, true, firstMissing);
    JoinEntry(e, where, begin, name);
    return 0;
  } catch (const EZipArchiver& x) {
    SpanNext = {-1, 0};
    if (x.ResId != msg::PartMissing && x.ResId != msg::PartShort) throw;
    lost = x.Text();
    // Nothing of it stays in the joined archive.
    if (::ftruncate(OutHandle.Fd(), begin) != 0 || !OutHandle.Seek(begin)) throw Fail(msg::LocalHeaderWriteError);
    InHandle.Close();
    DiskNr = -1;
    return x.ResId;
  }
}

void TZipArchiver::Impl::ReadLocalHeaderToJoin(const SpanDirEntry& e, SpanPlace at, uint8_t* l, std::string& name) {
  if (DiskNr != at.disk) OpenVolume(at.disk);
  // Records never straddle volumes: a header past the end is a short part.
  SpanNext = at;
  if (InHandle.Size() < at.offset + static_cast<int64_t>(kLocalHeaderSize))
    throw EZipArchiver::CreateWithText(msg::PartShort, InFileName);
  if (!InHandle.Seek(at.offset)) throw Fail(msg::InputSeekError);
  if (InHandle.Read(l, kLocalHeaderSize) != kLocalHeaderSize) throw Fail(msg::LocalHeaderReadError);
  if (Get32(l) != kLocalHeaderSig) throw Fail(msg::LocalSignatureWrong);
  const uint16_t nameLength = Get16(l + 26);
  name.resize(nameLength);
  if (InHandle.Read(name.data(), nameLength) != nameLength) throw Fail(msg::LocalNameReadError);
  if (name != e.Name) throw Fail(msg::LocalHeaderNotFound);
}

void TZipArchiver::Impl::JoinEntry(SpanDirEntry& e, SpanStretch where, int64_t begin, std::string& name) {
  const SpanPlace next = where.next;
  uint8_t l[kLocalHeaderSize];
  ReadLocalHeaderToJoin(e, where.at, l, name);
  const uint16_t nameLength = Get16(l + 26), extraLength = Get16(l + 28), flag = Get16(l + 6);
  e.Disk = 0;
  e.LocalOffset = begin;
  const uint32_t csize = LocalCompressedSize(l, e.CompressedSize);
  const std::string shown = SlashesToBackslashes(e.Name.substr(0, std::min<size_t>(255, e.Name.size())));
  if (self.OnMessage) self.OnMessage(self, 0, LoadMessageText(msg::Copying, "Copying: ") + shown);
  if (self.OnProgress)
    self.OnProgress(self, ProgressType::ProgrNewFile, shown,
                    static_cast<int64_t>(kLocalHeaderSize) + nameLength + extraLength + csize +
                        ((flag & kFlagDataDescriptor) ? 16 : 0));
  // From here on a volume that ends before the next start is short.
  SpanNext = next;
  SpanLeftPart.clear();
  SpanLeftSize = -1;
  const int startDisk = DiskNr;
  WriteChecked(l, kLocalHeaderSize, msg::LocalHeaderWriteError);
  WriteChecked(reinterpret_cast<const uint8_t*>(name.data()), nameLength, msg::LocalHeaderWriteError);
  ReadAcrossVolumes(extraLength, msg::LocalExtraReadError);
  ReadAcrossVolumes(csize, msg::ZippedDataReadError);
  if (flag & kFlagDataDescriptor) JoinDataDescriptor(e.Crc);
  // An entry that went on to later volumes must end where the next start
  // lies: otherwise a volume it passed was short.
  if (DiskNr != startDisk) {
    const bool there = (DiskNr == next.disk && InHandle.Tell() == next.offset) ||
                       (InHandle.AtEnd() && DiskNr + 1 == next.disk && next.offset == 0);
    if (!there) throw EZipArchiver::CreateWithText(msg::PartShort, ShortPart());
  }
  SpanNext = {-1, 0};
  e.Used = true;
}

void TZipArchiver::Impl::JoinDataDescriptor(uint32_t crc) {
  // 16 bytes with the descriptor's signature, 12 without.
  uint8_t d[16];
  ReadVolumesInto(d, 12, msg::DataDescriptorError);
  size_t n = 12;
  if (Get32(d) == kSpanMarkerSig && Get32(d + 4) == crc) {
    ReadVolumesInto(d + 12, 4, msg::DataDescriptorError);
    n = 16;
  }
  WriteChecked(d, n, msg::DataDescriptorError);
}

void TZipArchiver::Impl::WriteJoinedDirectory(SpanPlace directory, const std::vector<std::string>& lost) {
  if (DiskNr != directory.disk) OpenVolume(directory.disk);
  if (!InHandle.Seek(directory.offset)) throw Fail(msg::InputSeekError);
  for (SpanDirEntry& e : SpanDirList) e.Used = false;
  VolumeSource source(*this, self.LastDiskNumber);
  zipdir::CentralRecord c;
  uint8_t h[kCentralHeaderSize];
  std::string name;
  for (size_t i = 0; i < SpanDirList.size(); ++i) {
    ReadRecordOrFail(source, c);
    name.assign(c.rawName);
    const size_t k = FindSpanDirEntry(i, name);
    SpanDirList[k].Used = true;
    if (!lost[k].empty()) continue;
    // The record as read (sizes in its own fields), on volume 0 at the
    // entry's place in the joined file; its name, extra field and comment
    // follow one another.
    c.localOffset = static_cast<uint32_t>(SpanDirList[k].LocalOffset);
    c.diskStart = 0;
    c.StoreHeader(h);
    WriteChecked(h, kCentralHeaderSize, msg::CentralHeaderWriteError);
    WriteChecked(reinterpret_cast<const uint8_t*>(c.rawName.data()),
                 size_t(c.nameLength) + c.extraLength + c.commentLength, msg::CentralHeaderWriteError);
  }
}

// The end record of one volume, the entries kept and where the directory
// lies in the joined file, then the set's comment from the last volume.
void TZipArchiver::Impl::WriteJoinedEndRecord(const EndRecord& r, uint32_t cdOffset, uint32_t cdSize, size_t kept) {
  if (DiskNr != self.LastDiskNumber) OpenVolume(self.LastDiskNumber);
  uint8_t end[kEndRecordSize];
  if (!InHandle.Seek(EndRecordPos) || InHandle.Read(end, kEndRecordSize) != kEndRecordSize ||
      Get32(end) != kEndRecordSig)
    throw Fail(msg::EndRecordReadError);
  EndRecord joined = r;
  joined.thisDisk = joined.cdDisk = 0;
  joined.entriesOnDisk = joined.totalEntries = static_cast<uint16_t>(kept);
  joined.cdSize = cdSize;
  joined.cdOffset = cdOffset;
  joined.commentLength = Get16(end + 20);
  joined.Store(end);
  WriteChecked(end, kEndRecordSize, msg::EndRecordWriteError);
  ReadAcrossVolumes(joined.commentLength, msg::ArchiveCommentReadError);
}

// Each entry left out fails as the engine's failures do, naming the part
// it needed.
void TZipArchiver::Impl::ReportLeftOut(const std::vector<std::string>& lost) {
  for (size_t i = 0; i < lost.size(); ++i) {
    if (lost[i].empty()) continue;
    const std::string text = SlashesToBackslashes(SpanDirList[i].Name) + ": " + lost[i];
    self.LastMessage = text;
    self.LastEngineError = ENG_E_OPEN_ARCHIVE;
    ++EngineErrorCount;
    ++SpanLeftOut;
    SpanLeftOutPlaces.push_back(uint32_t(i));
    if (self.OnMessage) self.OnMessage(self, ENG_E_OPEN_ARCHIVE, text);
  }
}

}  // namespace zip
