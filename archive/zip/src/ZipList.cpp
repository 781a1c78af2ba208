// The directory reader: finds the end record, reads the central directory
// into DirEntries and raises OnDirUpdate.
#include "ZipArchiverImpl.h"
#include "ZipDirSource.h"
#include "ZipSpanCommon.h"

#include "platform/FileIo.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"
#include "zipdir/ZipDir.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <new>

namespace zip {

using namespace zipdir::layout;

namespace {

// Something other than a folder is there.
bool IsPlainFile(const std::string& path) {
  const plat::io::PathKind k = plat::io::KindOf(path);
  return k == plat::io::PathKind::File || k == plat::io::PathKind::Other;
}

zipdir::CodePage PageOf(CodePageOpts cp) {
  switch (cp) {
    case CodePageOpts::cpNone: return zipdir::CodePage::None;
    case CodePageOpts::cpOEM: return zipdir::CodePage::Oem;
    default: return zipdir::CodePage::Auto;
  }
}

// The last part file of the set that the part file `name`, numbered
// `number` (from 1), belongs to: the parts after it are followed up to the
// last that exists, which must end in the set's end record saying it is
// that very volume. Empty when they lead to no such part.
std::string LastPartAfter(const std::string& name, int number) {
  std::string last;
  int lastIndex = -1;
  for (int k = number; k < span::kMaxVolumes; ++k) {
    const std::string part = TZipArchiver::Impl::ReadingPartName(name, k);
    if (!IsPlainFile(part)) break;
    last = part;
    lastIndex = k;
  }
  ZipFile f;
  if (last.empty() || !f.OpenRead(last)) return {};
  const int64_t size = f.Size();
  const int64_t n = std::min(zipdir::kEndScanSize, size);
  if (n < static_cast<int64_t>(kEndRecordSize) || !f.Seek(size - n)) return {};
  std::vector<uint8_t> buf(static_cast<size_t>(n));
  zipdir::EndLocation end;
  if (f.Read(buf.data(), buf.size()) != buf.size() || !zipdir::LocateEndRecord(buf.data(), buf.size(), size, end))
    return {};
  const EndRecord r = EndRecord::Parse(buf.data() + (end.pos - (size - n)));
  return r.thisDisk == lastIndex ? last : std::string();
}

// Whether the local records of the listed entries overlap, from the list.
bool RecordsDisjoint(const std::vector<ZipDirEntry>& entries, int64_t shift, int64_t cdStart, int64_t cdEnd) {
  std::vector<zipdir::RecordSpan> spans;
  spans.reserve(entries.size());
  zipdir::CentralRecord c;
  for (const ZipDirEntry& e : entries) {
    c.csize = e.CompressedSize;
    spans.push_back(zipdir::MinimalRecordSpan(static_cast<int64_t>(e.LocalHeaderOffset) + shift, c));
  }
  return zipdir::RecordsDisjoint(spans, cdStart, cdEnd);
}

// The record's fields as the list keeps them.
void CopyFields(const zipdir::CentralRecord& c, ZipDirEntry& e) {
  e.VersionMadeBy = c.madeBy;
  e.VersionNeeded = c.needed;
  e.Flag = c.flag;
  e.CompressionMethod = c.method;
  e.DateTime = c.dosTime;
  e.Crc32 = c.crc;
  e.CompressedSize = c.csize;
  e.UncompressedSize = c.usize;
  e.FileNameLength = c.nameLength;
  e.ExtraFieldLength = c.extraLength;
  e.FileCommentLength = c.commentLength;
  e.DiskNumberStart = c.diskStart;
  e.InternalAttributes = c.intAttr;
  e.ExternalAttributes = c.extAttr;
  e.LocalHeaderOffset = c.localOffset;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

std::string TZipArchiver::Impl::ConvertOemName(const std::string& text, uint16_t versionMadeBy, uint16_t flag) const {
  return zipdir::DecodeComment(text, flag, versionMadeBy, PageOf(self.CodePage));
}

void TZipArchiver::Impl::UseClassicEnd(EndRecord& r) {
  zipdir::EndLocation end;
  end.rec = r;
  end.pos = EndRecordPos;
  const auto read = [this](int64_t pos, void* buf, size_t n) {
    return InHandle.Seek(pos) && InHandle.Read(buf, n) == n;
  };
  switch (zipdir::ResolveZip64End(end, read)) {
    case zipdir::EndUse::Classic: break;
    case zipdir::EndUse::NeedsZip64: throw EZipArchiver::CreateWithId(msg::Zip64NotSupported, true);
    case zipdir::EndUse::ReadFailed: throw EZipArchiver::CreateWithId(msg::EndRecordReadError, true);
  }
  r = end.rec;
  DirectoryEnd = end.directoryEnd;
}

bool TZipArchiver::Impl::LocateEndOfCentralDir(EndRecord& r, bool raiseErrors) {
  self.ZipComment.clear();
  EndRecordPos = 0;
  if (!(ListBytes ? InHandle.OpenBytes(*ListBytes, InFileName) : InHandle.OpenRead(InFileName))) {
    if (raiseErrors) throw EZipArchiver::CreateWithId(msg::InputMissing, true);
    ReportMessage(msg::ZipNotOpened);
    return false;
  }
  int labelDisk = 0;
  if (VolumeLabel.rfind("PKBACK# ", 0) == 0) {
    const std::string digits = VolumeLabel.substr(8, 3);
    bool number = !digits.empty();
    for (char c : digits) number = number && c >= '0' && c <= '9';
    labelDisk = number ? std::stoi(digits) : 0;
  }
  uint8_t head[8] = {};
  const bool markerSeen =
      InHandle.Read(head, 8) == 8 && Get32(head) == kSpanMarkerSig && Get32(head + 4) == kLocalHeaderSig;
  if (markerSeen) self.IsSpanned = true;
  if (InHandle.Error()) {
    if (raiseErrors) throw EZipArchiver::CreateWithId(msg::EndRecordReadError, true);
    return false;
  }
  try {
    if (ReadEndRecord(r)) return true;
  } catch (...) {
    if (raiseErrors) throw;
    return false;
  }
  if (!raiseErrors) return false;
  RefuseWithoutEndRecord(markerSeen, labelDisk, Get32(head));
  return false;
}

// The end record in the last bytes of InHandle, with the comment and the
// logical size; false when there is none.
bool TZipArchiver::Impl::ReadEndRecord(EndRecord& r) {
  const int64_t size = InHandle.Size();
  ArchiveSize = PhysicalSize = size < 0 ? 0 : size;
  if (size < static_cast<int64_t>(kEndRecordSize)) return false;
  // Look backwards through the largest comment there can be.
  const int64_t n = std::min(zipdir::kEndScanSize, ArchiveSize);
  std::vector<uint8_t> buf(static_cast<size_t>(n) + 1);
  if (!InHandle.Seek(ArchiveSize - n)) throw EZipArchiver::CreateWithId(msg::InputSeekError, true);
  if (InHandle.Read(buf.data(), static_cast<size_t>(n)) != static_cast<size_t>(n))
    throw EZipArchiver::CreateWithId(msg::EndRecordReadError, true);
  zipdir::EndLocation end;
  if (!zipdir::LocateEndRecord(buf.data(), static_cast<size_t>(n), ArchiveSize, end)) return false;
  EndRecordPos = DirectoryEnd = end.pos;
  r = EndRecord::Parse(buf.data() + (end.pos - (ArchiveSize - n)));
  ArchiveSize = end.logicalEnd;
  if (end.garbage) ReportMessage(msg::GarbageWarning);
  const auto* c = reinterpret_cast<const uint8_t*>(end.comment.data());
  const uint8_t* stop = std::find(c, c + end.comment.size(), uint8_t{0});
  self.ZipComment.assign(end.comment.data(), static_cast<size_t>(stop - c));
  return true;
}

// A file without an end record: what it is, when it is a part of a set.
void TZipArchiver::Impl::RefuseWithoutEndRecord(bool markerSeen, int labelDisk, uint32_t first) {
  if (!markerSeen && labelDisk != 0) throw EZipArchiver::CreateWithNumber(msg::NthDiskOfSet, labelDisk);
  if (markerSeen && labelDisk == 1) throw EZipArchiver::CreateWithId(msg::FirstDiskOfSet, true);
  if (markerSeen) throw EZipArchiver::CreateWithId(msg::FirstFileOfSet, true);
  // A part file after the first (a number of 2 or more in front of its
  // extension) that begins with a record of its own, as the parts of a set
  // do that start with a local or central header: it says so, naming the
  // last part when the parts after it lead there.
  const int part = span::PartNumber(InFileName);
  if (!ListBytes && labelDisk == 0 && part >= 2 && PhysicalSize >= 8 &&
      (first == kLocalHeaderSig || first == kCentralHeaderSig)) {
    const std::string last = LastPartAfter(InFileName, part);
    if (last.empty()) throw EZipArchiver::CreateWithNumber(msg::NthDiskOfSet, part);
    throw EZipArchiver(msg::MiddlePartOfSet, true,
                       FormatMessageText(LoadMessageText(msg::MiddlePartOfSet, ""), {int64_t{part}, last}));
  }
  throw EZipArchiver::CreateWithId(msg::NotValidZip, true);
}

void TZipArchiver::Impl::List() {
  // The entries of the last list lend their room, and their names' room,
  // to the next: reading an archive again after a change fills the same
  // pages instead of fresh ones.
  std::vector<ZipDirEntry> room;
  room.swap(self.DirEntries);
  CheckedFixedRoot.clear();
  PhysicalSize = 0;
  CentralDirStart = 0;
  self.ZipDataOffset = 0;
  self.ZipComment.clear();
  self.IsSpanned = false;
  OffsetsShifted = false;
  self.LastDiskNumber = 0;
  if (!ListableName()) {
    Names.Reset(0);
    RaiseDirUpdate();
    return;
  }
  plat::Ui().SetBusy(true);
  bool failed = false;
  EndRecord r;
  try {
    const int64_t start = OpenDirectory(r);
    ReserveListRoom(r, start, room);
    ReadDirectory(r, start);
  } catch (const EZipArchiver& e) {
    ReportException(e);
    failed = true;
  } catch (const std::bad_alloc&) {
    ReportMessage(msg::OutOfMemory);
    failed = true;
  } catch (...) {
    ReportMessage(msg::ListUnknown);
    failed = true;
  }
  plat::Ui().SetBusy(false);
  InHandle.Close();
  if (failed) {
    self.FZipFilename.clear();
    self.ZipDataOffset = 0;
    FreeDirEntries();
  } else {
    self.ZipDataOffset += CentralDirStart - static_cast<int64_t>(r.cdOffset);
    if (self.ZipDataOffset < 0) self.ZipDataOffset = 0;
  }
  RaiseDirUpdate();
}

// A name that does not exist is a new archive: nothing to read; so is an
// empty file, the name a writer takes at once for a new archive (so that a
// second writer waits its turn). A folder, pipe or device of that name is
// no archive at all, and said so. Any other file is read, however small:
// only an end record makes it an archive (an empty archive is nothing but
// that record), so a few bytes of something else are refused like any
// other file that is no archive.
bool TZipArchiver::Impl::ListableName() {
  if (ListBytes) return !ListBytes->empty();
  struct stat what {};
  if (!self.FZipFilename.empty() && ::stat(self.FZipFilename.c_str(), &what) == 0 && !S_ISREG(what.st_mode)) {
    ReportException(EZipArchiver::CreateWithText(msg::NotRegularFile, self.FZipFilename));
    self.FZipFilename.clear();
    return false;
  }
  return IsPlainFile(self.FZipFilename) && what.st_size > 0;
}

// The end record read (completed from the 64-bit records), the volume the
// directory starts on opened and InHandle there: returns where it starts.
int64_t TZipArchiver::Impl::OpenDirectory(EndRecord& r) {
  InFileName = self.FZipFilename;
  const std::string full = AbsolutePath(InFileName);
  DriveRoot = plat::Volumes().DriveRootOf(full);
  if (DriveRoot.empty()) DriveRoot = AppendSlash(std::filesystem::path(full).parent_path().string());
  if (!CheckDrive()) throw EZipArchiver::CreateWithText(msg::DriveNotDefined, DriveRoot);
  LocateEndOfCentralDir(r, true);
  UseClassicEnd(r);
  // Start from the disk the end record lies on, never from a number an
  // earlier operation left behind.
  DiskNr = r.thisDisk;
  self.LastDiskNumber = r.thisDisk;
  if (self.LastDiskNumber > 0) self.IsSpanned = true;
  int64_t start;
  if (r.cdDisk != r.thisDisk) {
    OpenVolume(r.cdDisk);
    ArchiveSize = InHandle.Size();
    start = r.cdOffset;
  } else {
    start = DirectoryEnd - static_cast<int64_t>(r.cdSize);
  }
  CentralDirStart = start;
  self.ZipDataOffset = ArchiveSize == static_cast<int64_t>(kEndRecordSize) ? 0 : ArchiveSize;
  OffsetsShifted = start != static_cast<int64_t>(r.cdOffset);
  if (OffsetsShifted) ReportMessage(msg::StructureWarning);
  if (!InHandle.Seek(start)) throw EZipArchiver::CreateWithId(msg::SeekError, true);
  return start;
}

// Never more records than the directory's bytes can hold. A sixteenth
// more lets the list read again after an add keep its room (pages not
// filled cost nothing).
void TZipArchiver::Impl::ReserveListRoom(const EndRecord& r, int64_t start, std::vector<ZipDirEntry>& room) {
  const int64_t most = std::max<int64_t>(0, InHandle.Size() - start) / static_cast<int64_t>(kCentralHeaderSize);
  self.DirEntries.swap(room);
  const int64_t want = std::min<int64_t>(r.totalEntries, most);
  if (self.DirEntries.capacity() < static_cast<size_t>(want))
    self.DirEntries.reserve(static_cast<size_t>(std::min<int64_t>(want + want / 16, most)));
  // The names and comments fit in the directory's bytes less the fixed
  // part of each header (which covers their length bytes); texts that
  // decode longer take further pieces. The same sixteenth more.
  const int64_t cdBytes = std::min<int64_t>(r.cdSize, std::max<int64_t>(0, InHandle.Size() - start));
  const int64_t textBytes = std::max<int64_t>(0, cdBytes - want * static_cast<int64_t>(kCentralHeaderSize - 10));
  Names.Reset(static_cast<size_t>(std::max<int64_t>(1, textBytes + textBytes / 16)));
}

// Every record the end record counts, into DirEntries; records that
// overlap one another or the directory refuse the archive.
void TZipArchiver::Impl::ReadDirectory(const EndRecord& r, int64_t start) {
  std::string decoded, comment;
  size_t filled = 0;
  VolumeSource source(*this, r.thisDisk);
  const bool oneVolume = r.thisDisk == 0 && r.cdDisk == 0;
  const int64_t shift = start - static_cast<int64_t>(r.cdOffset);
  // Whether records overlap is seen as they come; only a directory out of
  // the records' order has their spans gathered, from the list.
  zipdir::DisjointInOrder disjoint(start, DirectoryEnd);
  zipdir::CentralRecord c;
  for (unsigned i = 0; i < r.totalEntries; ++i) {
    ReadRecordOrFail(source, c);
    ZipDirEntry& e = filled < self.DirEntries.size() ? self.DirEntries[filled] : self.DirEntries.emplace_back();
    ++filled;
    CopyFields(c, e);
    zipdir::DecodeNameInto(decoded, c.rawName, c.extra, c.flag, c.madeBy, PageOf(self.CodePage));
    if (!c.rawComment.empty())
      zipdir::DecodeNameInto(comment, c.rawComment, {}, c.flag, c.madeBy, PageOf(self.CodePage));
    else comment.clear();
    e.FileName = Names.Add(decoded, comment);
    if (self.ZipDataOffset > static_cast<int64_t>(e.LocalHeaderOffset)) self.ZipDataOffset = e.LocalHeaderOffset;
    if (oneVolume) disjoint.Add(zipdir::MinimalRecordSpan(static_cast<int64_t>(c.localOffset) + shift, c));
  }
  self.DirEntries.resize(filled);
  if (oneVolume &&
      !(disjoint.InOrder() ? disjoint.Disjoint() : RecordsDisjoint(self.DirEntries, shift, start, DirectoryEnd)))
    throw EZipArchiver::CreateWithId(msg::OverlappingEntries, true);
  self.LastDiskNumber = r.thisDisk;
}

}  // namespace zip
