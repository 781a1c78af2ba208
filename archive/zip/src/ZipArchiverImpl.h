#pragma once
// The inside of TZipArchiver: the state its operations share and the
// operations that only the component's own files call. Every operation's
// body lives here; TZipArchiver's public operations forward to it.
//
// The files are split by concern: ZipArchiver.cpp (life, properties),
// ZipMessages.cpp (message table, reporting), ZipList.cpp (directory
// reader), ZipVolumes.cpp (drives and volumes), ZipEngineCalls.cpp
// (engines), ZipSfx.cpp (self-extractors and whole files).
#include "platform/UiServices.h"
#include "zip/ZipArchiver.h"
#include "zip/ZipFile.h"
#include "zipdir/ZipRecords.h"

#include <ctime>
#include <functional>
#include <vector>

struct stat;

namespace plat {
enum class DriveType : int;
}
struct EngineCallbackRecord;

namespace zip {

// One entry of a spanned set while it is split or joined.
struct SpanDirEntry {
  uint16_t Disk = 0;        // volume holding the local header (0 when joining)
  int64_t LocalOffset = 0;  // on that volume; when joining, in the joined file
  uint16_t NameLength = 0;
  std::string Name;             // the stored name bytes, whole
  uint32_t CompressedSize = 0;  // from the central header
  uint32_t Crc = 0;             // from the central header (tells the two descriptor forms apart)
  bool Used = false;            // already matched to a record of the other pass
};

// Where a record of a spanned set lies: its volume and its offset there.
struct SpanPlace {
  int disk = 0;
  int64_t offset = 0;
};
// Where an entry of a set starts, and where the next record starts.
struct SpanStretch {
  SpanPlace at, next;
};

namespace span {
class NameLock;
}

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
  // A question the component asks, with what an unattended run says in
  // place of an answer: nobody is there to give one.
  struct Question {
    std::string text;
    plat::MsgButtons buttons;
    plat::MsgIcon icon;
    EZipArchiver unattended;
    std::string title = {};  // the application's title when empty
    int defaultButton = 1;
  };
  // A refusal of a file that could not be made: "TEXT: PATH: REASON".
  static EZipArchiver NotCreated(int id, const std::string& path, int err);
  // Retry answers an unattended run gives within one step (one volume).
  static constexpr int kUnattendedRetries = 2;
  // Every question goes through here. Attended: the box, and its answer.
  // Unattended: Retry while the step's retries (counted in retries) stay
  // below kUnattendedRetries and the question offers it; then, and for
  // every other question, q.unattended is raised, said once by the
  // operation's end.
  plat::MsgResult Ask(const Question& q, int& retries);
  // Converts a stored name or comment by the OEM rules (CodePage, and the
  // host and flag of the entry it belongs to); the result is UTF-8.
  std::string ConvertOemName(const std::string& text, uint16_t versionMadeBy, uint16_t flag) const;
  bool CheckDrive();
  bool LocateEndOfCentralDir(zipdir::layout::EndRecord& r, bool raiseErrors);
  // The steps of LocateEndOfCentralDir and List (ZipList.cpp).
  bool ReadEndRecord(zipdir::layout::EndRecord& r);
  void RefuseWithoutEndRecord(bool markerSeen, int labelDisk, uint32_t first);
  bool ListableName();
  int64_t OpenDirectory(zipdir::layout::EndRecord& r);
  void ReserveListRoom(const zipdir::layout::EndRecord& r, int64_t start, std::vector<ZipDirEntry>& room);
  void ReadDirectory(const zipdir::layout::EndRecord& r, int64_t start);
  void FreeDirEntries();
  int64_t ArchiveFileSize() const;
  // Drives and volumes.
  void GetDiskSpace(int what);
  plat::DriveType AskForDisk();
  bool IsRightVolume(plat::DriveType type);
  void OpenVolume(int n);
  // Asks for disks until the one of volume DiskNr is in the drive.
  plat::DriveType WaitForVolume();
  // The right disk is in, but the set's file is not on it.
  void ReportVolumeWithoutFile(const std::string& path);
  // Cancel at a disk prompt of an extract or test: what was not done.
  EZipArchiver CancelledReading() const;
  // A path on the drive DriveRoot, where that drive is mounted now: the
  // desktop mounts each disk of a removable drive under a path of its own.
  std::string NowOnDrive(const std::string& path) const;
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
  // Completes r, the end record at EndRecordPos, from the 64-bit records
  // in front of it (when there are any) and sets DirectoryEnd; refuses an
  // archive whose values do not fit r (raises 11047).
  void UseClassicEnd(zipdir::layout::EndRecord& r);

  // ---- Internal state shared by the component's operations ----
  // The names and comments of DirEntries: reset by every List that reads
  // an archive, so they live exactly as long as the entries do.
  EntryNames Names;
  // When set, List reads these bytes as the file ZipFilename names (tests
  // and fuzzing read archives without writing them first).
  const std::string* ListBytes = nullptr;
  bool ZipEngineBusy = false;
  bool UnzipEngineBusy = false;
  void* ZipRequestPtr = nullptr;
  void* UnzipRequestPtr = nullptr;
  // The folder of the running engine operation (ExtrBaseDir or AddBaseDir,
  // opened once), or -1: the current folder.
  int BaseFolderFd = -1;
  bool CreatingEmptySfx = false;
  int64_t TotalSize = 0;
  std::string InFileName;
  ZipFile InHandle;
  std::string OutFileName;
  ZipFile OutHandle;
  std::string DriveRoot;  // mount point of the archive's file system, ending in "/"
  int32_t DriveNumber = 0;
  std::string VolumeLabel;
  uint32_t VolumeSerial = 0;
  int64_t DiskSize = -1;
  int64_t FreeOnDisk = -1;
  int32_t DiskNr = 0;
  bool NewDisk = false;
  int64_t ArchiveSize = 0;  // logical end: file size corrected by trailing bytes
  int64_t PhysicalSize = 0;
  int64_t EndRecordPos = 0;
  int64_t DirectoryEnd = 0;  // where the directory ends: EndRecordPos, or the 64-bit end record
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
  // The temporary archive a spanned set was joined into for the engine;
  // the engine's messages name the set instead.
  std::string JoinedArchive;
  // Engine messages with an error code since the running operation started
  // (LastEngineError holds the last code).
  int EngineErrorCount = 0;
  // Entries the join of a set left out, and the entries the engine counted.
  int SpanLeftOut = 0;
  // The places (in the set's directory) of the entries the join left out,
  // in order: a pick's place in the joined archive is its place less those
  // before it.
  std::vector<uint32_t> SpanLeftOutPlaces;
  int64_t EngineTotalFiles = 0;
  // Rewrites an engine's closing line of a test to count what the join
  // left out; returns the message's code then.
  int CountLeftOut(std::string& text, int code) const;
  void PlacePicksInJoined();
  // Answers one engine callback (the engines reach it through a C thunk).
  int EngineCallback(const EngineCallbackRecord& record);
  bool CallUnzipEngine(const std::string& source);
  // Opens folder (when given) into BaseFolderFd for the operation; false
  // after message id, which names it with the system's reason.
  bool OpenBaseFolder(const std::string& folder, int id);
  void CloseBaseFolder();
  // The end of every extract that got its engine.
  void EndExtract(bool loadedHere);
  int PasswordCallback(EngineCallbackRecord& record);
  bool LoadZipEngine();
  bool LoadUnzipEngine();
  void UnloadZipEngine();
  void UnloadUnzipEngine();
  // Join and split of spanned sets: 0 when done (ZipSpanWrite.cpp,
  // ZipSpanRead.cpp).
  int WriteSpan(const std::string& tempArchive, const std::string& target);
  int ReadSpan(const std::string& name, std::string& folder);
  void WriteToVolume(const uint8_t* buf, size_t count, int64_t unitSize);
  void CopyChecked(size_t count, int message);
  void WriteChecked(const uint8_t* buf, size_t count, int message);
  void ReadAcrossVolumes(size_t count, int message);
  // Reads count bytes of the set into buf, going on at the next volume at
  // a volume's end; fails with message when the set ends first.
  void ReadVolumesInto(uint8_t* buf, size_t count, int message);
  // The ending both share: runs body and reports what it raised (a
  // failure of the component's own as explain words it, when given).
  // 0 when done, -7 such a failure, -8 out of memory, -9 anything else.
  int RunSpanBody(const std::function<void()>& body,
                  const std::function<EZipArchiver(const EZipArchiver&)>& explain = nullptr);
  // Ends the batch and frees the span list and buffer, done or not.
  void EndSpanBatch();
  // The steps of WriteSpan (ZipSpanWrite.cpp).
  void SplitIntoVolumes(const std::string& inFileName, const std::string& outFileName, span::NameLock& lock);
  void ReadDirectoryToSplit(size_t total, int64_t cdStart);
  void CopyLocalEntryToVolumes(size_t i, std::string& name);
  // 16 when the descriptor dataLength bytes on has its signature, else 12.
  size_t DescriptorLength(int64_t dataLength, uint32_t crc);
  // Returns where the directory starts on the volumes.
  SpanPlace CopyDirectoryToVolumes(const zipdir::layout::EndRecord& r, int64_t cdStart);
  void WriteEndRecordToVolume(const zipdir::layout::EndRecord& r, SpanPlace directory);
  void RemoveMadeVolumes();
  // The steps of ReadSpan (ZipSpanRead.cpp).
  EZipArchiver NamingPartFile(const EZipArchiver& e);
  void JoinVolumes(const std::string& inFileName, const std::string& outFileName, std::string& outName);
  void CreateJoinedFile(const std::string& outFileName, std::string& outName);
  zipdir::layout::EndRecord FindLastVolume(const std::string& inFileName);
  // Fills the span list; returns where each local entry lies.
  std::vector<SpanPlace> ReadDirectoryToJoin(size_t total, int64_t& totalSize);
  std::string OpenFirstVolume();
  // Copies one entry, or leaves it out when a part it needs is missing or
  // short (lost says why): 0 when copied, else the message number.
  int JoinEntryOrLeaveOut(SpanDirEntry& e, SpanStretch where, const std::string& firstMissing, std::string& lost,
                          std::string& name);
  void JoinEntry(SpanDirEntry& e, SpanStretch where, int64_t begin, std::string& name);
  // Reads the local header at into l and its name, checked against e's.
  void ReadLocalHeaderToJoin(const SpanDirEntry& e, SpanPlace at, uint8_t* l, std::string& name);
  void JoinDataDescriptor(uint32_t crc);
  void WriteJoinedDirectory(SpanPlace directory, const std::vector<std::string>& lost);
  void WriteJoinedEndRecord(const zipdir::layout::EndRecord& r, uint32_t cdOffset, uint32_t cdSize, size_t kept);
  // Refuses a set whose parts follow another writer's naming (NAME.z01).
  void RefuseOtherPartNames(const std::string& lastPart, const zipdir::layout::EndRecord& r);
  void ReportLeftOut(const std::vector<std::string>& lost);
  void CreateSpanDirList(size_t count);
  void FreeSpanDirList();
  // The record for entry number `order` of the other pass: that record when
  // its name bytes are the same, else the first unused record whose name
  // matches case-blind in its first 255 characters (11026 when none).
  size_t FindSpanDirEntry(size_t order, const std::string& name);
  // After a set was written as part files on a fixed or network drive,
  // ZipFilename names its last part (the set's own name does not exist).
  void NameSetByLastVolume();
  void OpenOutputVolume();
  // The steps of OpenOutputVolume (ZipSpanWrite.cpp): the volume's name on
  // the disk in the drive; whether an existing file there may go (false:
  // try the next disk); making the file (false: its name is taken); its
  // room (false: try the next disk); the disk's label.
  void NameOutputVolume();
  bool MayReplaceVolume(const struct stat& st, int& retries);
  bool CreateOutputVolume(bool replace, int& retries);
  bool OutputVolumeHasRoom(int& retries);
  void LabelOutputVolume();
  void CloseOutputVolume();
  // Formats the disk in DriveRoot with VolumeLabel; one format at a time
  // in the process (a second call while one runs answers -1).
  int FormatDisk();
  std::vector<SpanDirEntry> SpanDirList;
  std::vector<uint8_t> SpanBuffer;
  // While the joiner copies an entry: where the next thing the directory
  // places on the volumes starts (the next local header or the directory
  // itself); disk -1 when unknown. A volume that ends before it is short.
  SpanPlace SpanNext{-1, 0};
  // Of the part files the joiner read to their end and left while copying
  // one entry, the smallest: a writer fills every volume it goes on from,
  // so when the entry does not end where it should, that one is short.
  std::string SpanLeftPart;
  int64_t SpanLeftSize = -1;
  // The part file to blame (11061) when the entry being copied does not end
  // where SpanNext lies: the open one when that start lies past its end,
  // else SpanLeftPart (the copy ran on past the start because a part
  // before was short).
  std::string ShortPart() const;
  // Goes on at the next volume when the one open has ended (11061 when the
  // next start lies on this one); message when there is no next.
  void NextVolumeForRead(int message);
  plat::DriveType OutDriveType{};
  std::string OutVolumeName;   // name of the volume open in OutHandle
  std::string LastVolumeName;  // last volume written by WriteSpan
  // The volume files this WriteSpan created (device and inode), removed
  // again when it fails.
  struct MadeVolume {
    std::string path;
    uint64_t dev = 0, ino = 0;
  };
  std::vector<MadeVolume> MadeVolumes;
  std::string CheckedFixedRoot;        // fixed drive already checked by this span operation
  plat::DriveType CheckedFixedType{};  // and its kind

  // ---- Self-extractors and whole files (ZipSfx.cpp) ----
  // Copy from in (a count below 0: to its end) and rewrite the central
  // directory read from InHandle, both onto the output descriptor.
  int CopyFileData(ZipFile& in, int outFd, int64_t count);
  int RewriteCentralDir(int outFd, const zipdir::layout::EndRecord& r, int64_t shift);
};

}  // namespace zip
