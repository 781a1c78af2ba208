// The directory reader: finds the end record, reads the central directory
// into DirEntries and raises OnDirUpdate.
#include "zip/ZipArchiver.h"

#include "platform/Text.h"
#include "platform/UiServices.h"
#include "platform/Volumes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <new>

namespace zip {

namespace {

constexpr int64_t kScanSize = kMaxComment + kEndRecordSize;  // 65557

bool IsPlainFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HasZipExtension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".ZIP";
}

// A record that ends exactly at the end of the file is believed only when
// the directory it names can lie in front of it.
bool Plausible(const EndRecord& r, int64_t pos) {
  if (r.CentralDirDisk != r.ThisDisk) return true;
  return static_cast<int64_t>(r.CentralDirOffset) + static_cast<int64_t>(r.CentralDirSize) <= pos;
}

bool HasHighByte(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsUtf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    size_t len;
    uint32_t cp;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = cp << 6 | (p[i + k] & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

}  // namespace

bool TZipArchiver::OemConversionApplies() const {
  if (EntryUtf8) return false;
  return (CodePage == CodePageOpts::cpAuto && EntryHostSystem == 0) || EntryHostSystem == 6 ||
         (EntryHostSystem == 11 && EntrySpecVersion == 50) || CodePage == CodePageOpts::cpOEM;
}

std::string TZipArchiver::ConvertOemName(const std::string& text) const {
  if (!HasHighByte(text) || EntryUtf8) return text;
  // Text that is left as it is must still be text: bytes that are not
  // UTF-8 are read from the OEM page, as the engines read them.
  if (OemConversionApplies() || !IsUtf8(text)) return plat::OemToUtf8(text);
  return text;
}

void TZipArchiver::CheckNotZip64(const EndRecord& r) {
  if (r.ThisDisk == 0xFFFF || r.CentralDirDisk == 0xFFFF || r.CentralDirSize == 0xFFFFFFFFu ||
      r.CentralDirOffset == 0xFFFFFFFFu)
    throw EZipArchiver::CreateWithId(msg::Zip64NotSupported, true);
  if (EndRecordPos >= static_cast<int64_t>(kZip64LocatorSize)) {
    uint8_t sig[4];
    if (InHandle.Seek(EndRecordPos - static_cast<int64_t>(kZip64LocatorSize)) && InHandle.Read(sig, 4) == 4 &&
        Get32(sig) == kZip64LocatorSig)
      throw EZipArchiver::CreateWithId(msg::Zip64NotSupported, true);
  }
}

bool TZipArchiver::LocateEndOfCentralDir(EndRecord& r, bool raiseErrors) {
  ZipComment.clear();
  EndRecordPos = 0;
  bool markerSeen = false;
  int labelDisk = 0;

  if (!InHandle.OpenRead(InFileName)) {
    if (raiseErrors) throw EZipArchiver::CreateWithId(msg::InputMissing, true);
    ReportMessage(msg::ZipNotOpened);
    return false;
  }
  if (VolumeLabel.rfind("PKBACK# ", 0) == 0) {
    const std::string digits = VolumeLabel.substr(8, 3);
    bool number = !digits.empty();
    for (char c : digits) number = number && c >= '0' && c <= '9';
    labelDisk = number ? std::stoi(digits) : 0;
  }
  uint8_t head[8];
  if (InHandle.Read(head, 8) == 8 && Get32(head) == kSpanMarkerSig && Get32(head + 4) == kLocalHeaderSig) {
    markerSeen = true;
    IsSpanned = true;
  }

  const int64_t size = InHandle.Size();
  try {
    if (size >= static_cast<int64_t>(kEndRecordSize)) {
      ArchiveSize = PhysicalSize = size;
      // Look backwards through the largest comment there can be.
      const int64_t n = std::min(kScanSize, ArchiveSize);
      std::vector<uint8_t> buf(static_cast<size_t>(n) + 1);
      if (!InHandle.Seek(ArchiveSize - n)) throw EZipArchiver::CreateWithId(msg::InputSeekError, true);
      if (InHandle.Read(buf.data(), static_cast<size_t>(n)) != static_cast<size_t>(n))
        throw EZipArchiver::CreateWithId(msg::EndRecordReadError, true);
      // A record whose comment reaches exactly to the end of the file wins;
      // of several such, the one furthest back (its comment holds the
      // others). Without one, the record nearest the end wins.
      int64_t nearest = -1, exact = -1;
      for (int64_t pos = n - static_cast<int64_t>(kEndRecordSize); pos >= 0; --pos) {
        const uint8_t* p = buf.data() + pos;
        if (p[0] != 'P' || Get32(p) != kEndRecordSig) continue;
        const EndRecord c = EndRecord::Parse(p);
        if (nearest < 0) nearest = pos;
        if (pos + static_cast<int64_t>(kEndRecordSize) + c.CommentLength == n &&
            Plausible(c, ArchiveSize - n + pos)) {
          exact = pos;
        }
      }
      if (nearest >= 0) {
        const int64_t pos = exact >= 0 ? exact : nearest;
        const int64_t base = ArchiveSize - n;
        EndRecordPos = base + pos;
        r = EndRecord::Parse(buf.data() + pos);
        const int64_t commentStart = pos + static_cast<int64_t>(kEndRecordSize);
        const int64_t d = commentStart + r.CommentLength - n;
        if (d != 0) {
          ArchiveSize += d;
          bool garbage = true;
          if (d < 0 && PhysicalSize - ArchiveSize < 512 && PhysicalSize % 512 == 0) {
            garbage = false;
            for (int64_t i = commentStart + r.CommentLength; i < n; ++i)
              if (buf[static_cast<size_t>(i)] != 0) {
                garbage = true;
                break;
              }
          }
          if (garbage) ReportMessage(msg::GarbageWarning);
        }
        if (r.CommentLength > 0) {
          const int64_t avail = std::min<int64_t>(r.CommentLength, n - commentStart);
          const uint8_t* c = buf.data() + commentStart;
          const uint8_t* end = std::find(c, c + avail, uint8_t{0});
          ZipComment.assign(reinterpret_cast<const char*>(c), static_cast<size_t>(end - c));
        }
        return true;
      }
    } else {
      ArchiveSize = PhysicalSize = size < 0 ? 0 : size;
    }
  } catch (...) {
    if (raiseErrors) throw;
    return false;
  }

  if (!raiseErrors) return false;
  if (!markerSeen && labelDisk != 0) throw EZipArchiver::CreateWithNumber(msg::NthDiskOfSet, labelDisk);
  if (markerSeen && labelDisk == 1) throw EZipArchiver::CreateWithId(msg::FirstDiskOfSet, true);
  if (markerSeen) throw EZipArchiver::CreateWithId(msg::FirstFileOfSet, true);
  throw EZipArchiver::CreateWithId(msg::NotValidZip, true);
}

void TZipArchiver::List() {
  FreeDirEntries();
  PhysicalSize = 0;
  CentralDirStart = 0;
  ZipDataOffset = 0;
  ZipComment.clear();
  IsSpanned = false;
  OffsetsShifted = false;
  LastDiskNumber = 0;

  if (!IsPlainFile(FZipFilename)) {
    RaiseDirUpdate();
    return;
  }
  if (HasZipExtension(FZipFilename)) {
    struct stat st {};
    if (::stat(FZipFilename.c_str(), &st) == 0 && st.st_size <= static_cast<off_t>(kEndRecordSize)) {
      RaiseDirUpdate();
      return;
    }
  }

  plat::Ui().SetBusy(true);
  bool failed = false;
  EndRecord r;
  try {
    InFileName = FZipFilename;
    const std::string full = AbsolutePath(InFileName);
    DriveRoot = plat::Volumes().DriveRootOf(full);
    if (DriveRoot.empty()) DriveRoot = AppendSlash(std::filesystem::path(full).parent_path().string());
    if (!CheckDrive()) throw EZipArchiver::CreateWithText(msg::DriveNotDefined, DriveRoot);
    LocateEndOfCentralDir(r, true);
    CheckNotZip64(r);

    // Start from the disk the end record lies on, never from a number an
    // earlier operation left behind.
    DiskNr = r.ThisDisk;
    LastDiskNumber = r.ThisDisk;
    if (LastDiskNumber > 0) IsSpanned = true;
    int64_t start;
    if (r.CentralDirDisk != r.ThisDisk) {
      OpenVolume(r.CentralDirDisk);
      ArchiveSize = InHandle.Size();
      start = r.CentralDirOffset;
    } else {
      start = ArchiveSize - static_cast<int64_t>(r.CentralDirSize) - static_cast<int64_t>(kEndRecordSize) -
              r.CommentLength;
    }
    CentralDirStart = start;
    ZipDataOffset = ArchiveSize == static_cast<int64_t>(kEndRecordSize) ? 0 : ArchiveSize;
    OffsetsShifted = start != static_cast<int64_t>(r.CentralDirOffset);
    if (OffsetsShifted) ReportMessage(msg::StructureWarning);
    if (!InHandle.Seek(start)) throw EZipArchiver::CreateWithId(msg::SeekError, true);

    // Never reserve more records than the directory's bytes can hold.
    const int64_t room = std::max<int64_t>(0, InHandle.Size() - start) / static_cast<int64_t>(kCentralHeaderSize);
    DirEntries.reserve(static_cast<size_t>(std::min<int64_t>(r.TotalEntries, room)));

    uint8_t h[kCentralHeaderSize];
    for (unsigned i = 0; i < r.TotalEntries; ++i) {
      // A header never straddles volumes: a short read means the next one.
      while (InHandle.Read(h, kCentralHeaderSize) != kCentralHeaderSize) {
        if (DiskNr >= r.ThisDisk) throw EZipArchiver::CreateWithId(msg::CentralHeaderReadError, true);
        OpenVolume(DiskNr + 1);
      }
      if (Get32(h) != kCentralHeaderSig) throw EZipArchiver::CreateWithId(msg::CentralSignatureWrong, true);

      ZipDirEntry& e = DirEntries.emplace_back();
      e.VersionMadeBy = Get16(h + cdh::VersionMadeBy);
      e.VersionNeeded = Get16(h + cdh::VersionNeeded);
      e.Flag = Get16(h + cdh::Flag);
      e.CompressionMethod = Get16(h + cdh::Method);
      e.DateTime = Get32(h + cdh::DateTime);
      e.Crc32 = Get32(h + cdh::Crc32);
      e.CompressedSize = Get32(h + cdh::CompressedSize);
      e.UncompressedSize = Get32(h + cdh::UncompressedSize);
      e.FileNameLength = Get16(h + cdh::NameLength);
      e.ExtraFieldLength = Get16(h + cdh::ExtraLength);
      e.FileCommentLength = Get16(h + cdh::CommentLength);
      e.DiskNumberStart = Get16(h + cdh::DiskNumberStart);
      e.InternalAttributes = Get16(h + cdh::InternalAttributes);
      e.ExternalAttributes = Get32(h + cdh::ExternalAttributes);
      e.LocalHeaderOffset = Get32(h + cdh::LocalHeaderOffset);
      if (e.CompressedSize == 0xFFFFFFFFu || e.UncompressedSize == 0xFFFFFFFFu ||
          e.LocalHeaderOffset == 0xFFFFFFFFu || e.DiskNumberStart == 0xFFFF)
        throw EZipArchiver::CreateWithId(msg::Zip64NotSupported, true);

      e.FileName.resize(e.FileNameLength);
      if (InHandle.Read(e.FileName.data(), e.FileName.size()) != e.FileName.size())
        throw EZipArchiver::CreateWithId(msg::CentralNameReadError, true);
      EntrySpecVersion = static_cast<uint8_t>(e.VersionMadeBy & 0xFF);
      EntryHostSystem = static_cast<uint8_t>(e.VersionMadeBy >> 8);
      EntryUtf8 = (e.Flag & kFlagUtf8) != 0;
      if (HasHighByte(e.FileName)) e.FileName = ConvertOemName(e.FileName);

      if (!InHandle.Skip(e.ExtraFieldLength)) throw EZipArchiver::CreateWithId(msg::SeekError, true);
      if (e.FileCommentLength > 0) {
        e.FileComment.resize(e.FileCommentLength);
        if (InHandle.Read(e.FileComment.data(), e.FileComment.size()) != e.FileComment.size())
          throw EZipArchiver::CreateWithId(msg::FileCommentReadError, true);
        if (HasHighByte(e.FileComment)) e.FileComment = ConvertOemName(e.FileComment);
      }
      if (ZipDataOffset > static_cast<int64_t>(e.LocalHeaderOffset)) ZipDataOffset = e.LocalHeaderOffset;
    }
    LastDiskNumber = r.ThisDisk;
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
    FZipFilename.clear();
    ZipDataOffset = 0;
    FreeDirEntries();
  } else {
    ZipDataOffset += CentralDirStart - static_cast<int64_t>(r.CentralDirOffset);
    if (ZipDataOffset < 0) ZipDataOffset = 0;
  }
  RaiseDirUpdate();
}

}  // namespace zip
