#pragma once
// TZipArchiver: the archive component. Everything the archive manager does
// to a ZIP archive goes through it. It reads an archive's central directory
// into DirEntries (List), and, in the files that extend it, drives the
// compressing and decompressing engines, converts to and from
// self-extractors and writes and joins spanned sets.
//
// It has no user interface of its own: message boxes and disk prompts go
// through plat::Ui(), drives through plat::Volumes(). With Unattended set
// it never shows a box, and OnMessage still hears every message. No
// exception leaves the component.
//
// The class is split by concern: ZipArchiver.cpp (life, properties),
// ZipMessages.cpp (message table, reporting), ZipList.cpp (directory
// reader), ZipVolumes.cpp (drives and volumes). Engines, self-extractors
// and spanning add files of their own.
#include "zip/ZipFile.h"
#include "zip/ZipFormat.h"
#include "zip/ZipMessages.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace plat {
enum class DriveType : int;
}
struct EngineCallbackRecord;

namespace zip {

// A set over an enumeration: bit n is member n.
template <class E, class Bits>
class TSet {
public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> members) {
    for (E e : members) Include(e);
  }
  static constexpr TSet FromBits(Bits b) {
    TSet s;
    s.bits_ = b;
    return s;
  }
  constexpr Bits ToBits() const { return bits_; }
  constexpr bool Has(E e) const { return (bits_ & Bit(e)) != 0; }
  constexpr TSet& Include(E e) {
    bits_ = static_cast<Bits>(bits_ | Bit(e));
    return *this;
  }
  constexpr TSet& Exclude(E e) {
    bits_ = static_cast<Bits>(bits_ & ~Bit(e));
    return *this;
  }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr bool operator==(const TSet&) const = default;

private:
  static constexpr Bits Bit(E e) { return static_cast<Bits>(Bits{1} << static_cast<unsigned>(e)); }
  Bits bits_ = 0;
};

enum class AddOptsEnum : unsigned {
  AddDirNames, AddRecurseDirs, AddMove, AddFreshen, AddUpdate, AddZipTime, AddForceDOS,
  AddHiddenFiles, AddEncrypt, AddSeparateDirs, AddDiskSpan, AddDiskSpanErase
};
using AddOpts = TSet<AddOptsEnum, uint16_t>;

enum class ExtrOptsEnum : unsigned { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest };
using ExtrOpts = TSet<ExtrOptsEnum, uint8_t>;

enum class SFXOptsEnum : unsigned { SFXAskCmdLine, SFXAskFiles, SFXAutoRun, SFXHideOverWriteBox, SFXCheckSize };
using SFXOpts = TSet<SFXOptsEnum, uint8_t>;

enum class OvrOpts { OvrConfirm, OvrAlways, OvrNever };
enum class CodePageOpts { cpAuto, cpNone, cpOEM };
enum class DeleteOpts { htdFinal, htdAllowUndo };
enum class ProgressType { ProgrNewFile = 0, ProgrStep = 1, ProgrEndOfBatch = 2, ProgrTotalFiles = 3, ProgrTotalSize = 4 };

// One central-directory entry. The integer fields are those of the
// central header, in its order, as stored.
struct ZipDirEntry {
  uint16_t VersionMadeBy = 0;     // low byte ZIP version, high byte host system
  uint16_t VersionNeeded = 0;
  uint16_t Flag = 0;              // bit 0 encrypted, bit 3 data descriptor, bit 11 UTF-8 name
  uint16_t CompressionMethod = 0;
  uint32_t DateTime = 0;          // DOS time in the low 16 bits, date in the high 16
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;    // as stored
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0; // as stored, not corrected by ZipDataOffset
  std::string FileName;           // UTF-8; "/" stays the separator
  std::string FileComment;        // empty when none
};

class TZipArchiver;
using TNotifyEvent = std::function<void(TZipArchiver& Sender)>;
using TProgressEvent =
    std::function<void(TZipArchiver& Sender, ProgressType ProgrType, const std::string& Filename, int64_t FileSize)>;
using TMessageEvent = std::function<void(TZipArchiver& Sender, int ErrCode, const std::string& Message)>;

// Bits of GetDiskSpace.
constexpr int dsFree = 1;
constexpr int dsTotal = 2;

class TZipArchiver {
public:
  TZipArchiver();
  ~TZipArchiver();
  TZipArchiver(const TZipArchiver&) = delete;
  TZipArchiver& operator=(const TZipArchiver&) = delete;

  // ---- Published properties, in their order, with their defaults ----
  std::string Name;
  intptr_t Tag = 0;
  bool Verbose = false;
  bool Trace = false;
  int AddCompLevel = 9;
  AddOpts AddOptions;
  std::string ExtrBaseDir;
  ExtrOpts ExtrOptions;
  SFXOpts SFXOptions{SFXOptsEnum::SFXCheckSize};
  // File specifications of the next add, delete or extract; every engine
  // operation empties it after the engine call.
  std::vector<std::string> FSpecArgs;
  bool Unattended = false;
  // Every assignment stores the name and runs List.
  const std::string& ZipFilename() const { return FZipFilename; }
  void SetZipFilename(const std::string& value);
  std::string Password;
  std::string SFXPath = "ZipStub.bin";
  // Stored without one trailing "/" when the value differs.
  const std::string& DLLDirectory() const { return FDLLDirectory; }
  void SetDLLDirectory(const std::string& value);
  OvrOpts SFXOverWriteMode = OvrOpts::OvrConfirm;
  std::string SFXCaption = "Self-extracting Archive";
  std::string SFXDefaultDir;
  std::string SFXCommandLine;
  std::string TempDir;
  int64_t KeepFreeOnDisk1 = 0;
  int64_t MaxVolumeSize = 0;
  int64_t MinFreeVolumeSize = 65536;
  bool ConfirmErase = true;
  CodePageOpts CodePage = CodePageOpts::cpAuto;
  DeleteOpts HowToDelete = DeleteOpts::htdAllowUndo;
  std::string VersionInfo() const { return "1.52 K"; }
  void SetVersionInfo(const std::string&) {}  // read-only in effect
  TNotifyEvent OnDirUpdate;
  TProgressEvent OnProgress;
  TMessageEvent OnMessage;

  // Caption of the component's message boxes (the application's title).
  std::string ApplicationTitle = "Arvok";

  // ---- Public state ----
  // One record per central-directory entry, in directory order; valid
  // from one List to the next.
  std::vector<ZipDirEntry> DirEntries;
  // 0 while ZipFilename is empty, else the number of entries.
  int Count() const;
  bool CancelRequested = false;
  int64_t ZipDataOffset = 0;      // file position of the first local header
  int32_t LastDiskNumber = 0;     // the end record's number of this disk
  bool IsSpanned = false;
  std::string ZipComment;
  int FilesProcessed = 0;
  int LastErrCode = 0;
  int LastEngineError = 0;
  std::string LastMessage;
  intptr_t OwnerHandle = 0;       // the application's main window, for engine requests

  // ---- Operations ----
  // Rereads ZipFilename into DirEntries and raises OnDirUpdate; on failure
  // empties ZipFilename.
  void List();

  // ---- Internal operations shared by the component's files ----
  // Reports a numbered message: box unless Unattended, then OnMessage.
  void ReportMessage(int id, const std::string& extra = "");
  void ReportException(const EZipArchiver& e);
  // Converts a stored name or comment by the OEM rules (CodePage, and the
  // host and flag of the entry it belongs to); the result is UTF-8.
  std::string ConvertOemName(const std::string& text, uint16_t versionMadeBy, uint16_t flag) const;
  bool CheckDrive();
  bool LocateEndOfCentralDir(EndRecord& r, bool raiseErrors);
  void FreeDirEntries();
  int64_t ArchiveFileSize() const;
  static bool DirExists(const std::string& path);
  // Drives and volumes.
  void GetDiskSpace(int what);
  plat::DriveType AskForDisk();
  bool IsRightVolume(plat::DriveType type);
  void OpenVolume(int n);
  static std::string AppendSlash(const std::string& path);
  // Entry names keep "/" here; this is the identity kept for the callers
  // that show or report names.
  static std::string SlashesToBackslashes(const std::string& name) { return name; }
  // "001" for volume 0, "010" for volume 9.
  static std::string VolumeNumberText(int n);
  // Part files of a set on a fixed or network drive: reading replaces the
  // three characters in front of the extension, writing inserts the number
  // text there.
  static std::string ReadingPartName(const std::string& name, int n);
  static std::string WritingPartName(const std::string& name, int n);
  // Refuses an archive that needs the 64-bit format (raises 11047).
  void CheckNotZip64(const EndRecord& r);

  // ---- Internal state shared by the component's operations ----
  bool ZipEngineBusy = false;
  bool UnzipEngineBusy = false;
  void* ZipRequestPtr = nullptr;
  void* UnzipRequestPtr = nullptr;
  bool CreatingEmptySfx = false;
  int64_t TotalSize = 0;
  std::string InFileName;
  ZipFile InHandle;
  std::string OutFileName;
  ZipFile OutHandle;
  std::string DriveRoot;          // mount point of the archive's file system, ending in "/"
  int32_t DriveNumber = 0;
  std::string VolumeLabel;
  uint32_t VolumeSerial = 0;
  int64_t DiskSize = -1;
  int64_t FreeOnDisk = -1;
  int32_t DiskNr = 0;
  bool NewDisk = false;
  int64_t ArchiveSize = 0;        // logical end: file size corrected by trailing bytes
  int64_t PhysicalSize = 0;
  int64_t EndRecordPos = 0;
  int64_t CentralDirStart = 0;
  bool OffsetsShifted = false;
  // Spanning.
  uint32_t FileDate = 0;
  int64_t BytesOnVolume = 0;
  bool ReportWriteProgress = false;

  // ---- Engine operations (ZipEngineCalls.cpp) ----
  // Add or freshen/update/move the files FSpecArgs names into ZipFilename;
  // delete the entries FSpecArgs names; extract or test them. Results in
  // FilesProcessed, the messages and (after an add or delete that did
  // something) a new List.
  void AddFiles();
  void DeleteFiles();
  void ExtractFiles();
  // The engine's version, 0 when it cannot be loaded.
  int GetZipEngineVersion();
  int GetUnzipEngineVersion();
  // Engine messages with an error code since the last operation started
  // (LastEngineError holds the last code).
  int EngineErrorCount = 0;
  // Answers one engine callback (the engines reach it through a C thunk).
  int EngineCallback(const EngineCallbackRecord& record);
  bool LoadZipEngine();
  bool LoadUnzipEngine();
  void UnloadZipEngine();
  void UnloadUnzipEngine();
  // Join and split of spanned sets: 0 when done.
  int WriteSpan(const std::string& tempArchive, const std::string& target);
  int ReadSpan(const std::string& name, std::string& folder);

  // ---- Self-extractors and whole files (ZipSfx.cpp) ----
  int MakeSelfExtracting();
  int MakeZipFromSelfExtracting();
  int CopyArchiveFile(const std::string& source, const std::string& destination);
  int EraseArchiveFile(const std::string& path, DeleteOpts how);
  // Copy from in (a count below 0: to its end) and rewrite the central
  // directory read from InHandle, both onto the output descriptor.
  int CopyFileData(ZipFile& in, int outFd, int64_t count);
  int RewriteCentralDir(int outFd, const EndRecord& r, int64_t shift);

private:
  void RaiseDirUpdate();

  std::string FZipFilename;
  std::string FDLLDirectory;
};

}  // namespace zip
