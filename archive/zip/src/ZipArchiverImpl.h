#pragma once
// The inside of TZipArchiver: the state its operations share and the
// operations that only the component's own files call. Every operation's
// body lives here; TZipArchiver's public operations forward to it.
//
// The files are split by concern: ZipArchiver.cpp (life, properties),
// ZipMessages.cpp (message table, reporting), ZipList.cpp (directory
// reader), ZipVolumes.cpp (drives and volumes), ZipEngineCalls.cpp
// (engines), ZipSfx.cpp (self-extractors and whole files).
#include "zip/ZipArchiver.h"
#include "zip/ZipFile.h"
#include "zip/ZipFormat.h"

namespace plat {
enum class DriveType : int;
}
struct EngineCallbackRecord;

namespace zip {

struct TZipArchiver::Impl {
  explicit Impl(TZipArchiver& owner) : self(owner) {}
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  TZipArchiver& self;  // the published side

  // ---- Operations behind the public ones ----
  void List();
  void AddFiles();
  void DeleteFiles();
  void ExtractFiles();
  int GetZipEngineVersion();
  int GetUnzipEngineVersion();
  int MakeSelfExtracting();
  int MakeZipFromSelfExtracting();
  int CopyArchiveFile(const std::string& source, const std::string& destination);
  int EraseArchiveFile(const std::string& path, DeleteOpts how);
  void RaiseDirUpdate();

  // ---- Internal operations ----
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
  // When set, List reads these bytes as the file ZipFilename names (tests
  // and fuzzing read archives without writing them first).
  const std::string* ListBytes = nullptr;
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
  // Set when a handler failed inside a callback of the running operation:
  // the failure cannot cross the engine's C frames, so the callback
  // cancels and the operation reports it once the engine has returned.
  bool CallbackFailed = false;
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
  // Copy from in (a count below 0: to its end) and rewrite the central
  // directory read from InHandle, both onto the output descriptor.
  int CopyFileData(ZipFile& in, int outFd, int64_t count);
  int RewriteCentralDir(int outFd, const EndRecord& r, int64_t shift);
};

}  // namespace zip
