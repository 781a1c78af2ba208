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
// This header holds what the application uses: the published properties
// and events, the public state and the operations. The component's inner
// state and its internal operations live in src/ZipArchiverImpl.h.
#include "zip/ZipFile.h"
#include "zip/ZipMessages.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  AddDirNames,
  AddRecurseDirs,
  AddMove,
  AddFreshen,
  AddUpdate,
  AddZipTime,
  AddForceDOS,
  AddHiddenFiles,
  AddEncrypt,
  AddSeparateDirs,
  AddDiskSpan,
  AddDiskSpanErase
};
using AddOpts = TSet<AddOptsEnum, uint16_t>;

enum class ExtrOptsEnum : unsigned { ExtrDirNames, ExtrOverWrite, ExtrFreshen, ExtrUpdate, ExtrTest };
using ExtrOpts = TSet<ExtrOptsEnum, uint8_t>;

enum class SFXOptsEnum : unsigned { SFXAskCmdLine, SFXAskFiles, SFXAutoRun, SFXHideOverWriteBox, SFXCheckSize };
using SFXOpts = TSet<SFXOptsEnum, uint8_t>;

enum class OvrOpts { OvrConfirm, OvrAlways, OvrNever };
enum class CodePageOpts { cpAuto, cpNone, cpOEM };
enum class DeleteOpts { htdFinal, htdAllowUndo };
enum class ProgressType {
  ProgrNewFile = 0,
  ProgrStep = 1,
  ProgrEndOfBatch = 2,
  ProgrTotalFiles = 3,
  ProgrTotalSize = 4
};

class EntryNames;

// The name or comment of a listed entry: a read-only handle on text kept
// by the EntryNames that made it (its length, then its bytes). It reads as
// a std::string_view; a default handle is the empty text. Copy it with
// str() to keep the text longer than its EntryNames keeps it.
class EntryText {
public:
  constexpr EntryText() = default;
  size_t size() const {
    if (p_ == nullptr) return 0;
    if (p_[0] != kLongText) return p_[0];
    uint32_t n;
    std::memcpy(&n, p_ + 1, sizeof n);
    return n;
  }
  bool empty() const { return size() == 0; }
  const char* data() const {
    if (p_ == nullptr) return "";
    return reinterpret_cast<const char*>(p_ + (p_[0] != kLongText ? 1 : 1 + sizeof(uint32_t)));
  }
  std::string_view view() const { return {data(), size()}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  explicit operator std::string() const { return str(); }
  friend bool operator==(EntryText a, std::string_view b) { return a.view() == b; }
  friend bool operator==(EntryText a, const std::string& b) { return a.view() == std::string_view(b); }
  friend bool operator==(EntryText a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(EntryText a, EntryText b) { return a.view() == b.view(); }
  // The second text of a pair EntryNames::Add kept (empty when none).
  EntryText Following() const {
    if (p_ == nullptr) return {};
    const unsigned char* next = reinterpret_cast<const unsigned char*>(data()) + size();
    return next[0] == 0 ? EntryText() : EntryText(next);
  }

private:
  friend class EntryNames;
  // A length of 255 or more is this byte, then four bytes of length.
  static constexpr unsigned char kLongText = 0xFF;
  explicit EntryText(const unsigned char* p) : p_(p) {}
  const unsigned char* p_ = nullptr;
};
std::ostream& operator<<(std::ostream& out, EntryText text);

// Storage for entry texts: pieces of memory that are filled one after
// another and never move, so every EntryText handed out stays valid until
// the next Reset (or the end of the store). A store is not copied.
class EntryNames {
public:
  EntryNames() = default;
  EntryNames(const EntryNames&) = delete;
  EntryNames& operator=(const EntryNames&) = delete;
  // Forgets every text handed out and makes room for `room` bytes of
  // texts in one piece (each text takes its bytes and one to five more).
  // The first piece is kept and filled again when it is large enough
  // (and not much larger); a room of 0 frees everything.
  void Reset(size_t room);
  // Keeps a copy of text, and of second right after it (what the handle's
  // Following() reads); two empty texts take no room.
  EntryText Add(std::string_view text, std::string_view second = {});
  // Bytes taken by the pieces (filled or not).
  size_t Capacity() const;

private:
  struct Piece {
    std::unique_ptr<unsigned char[]> bytes;
    size_t size = 0;
  };
  void AddPiece(size_t size);
  unsigned char* Put(unsigned char* p, std::string_view text);
  std::vector<Piece> pieces_;
  size_t used_ = 0;  // of the last piece
};

// One central-directory entry. The integer fields are those of the
// central header, in its order, as stored. The two texts are kept by the
// component that listed the entry and, like DirEntries, are valid from one
// List to the next: a caller that keeps a name longer copies it (str()).
struct ZipDirEntry {
  uint16_t VersionMadeBy = 0;  // low byte ZIP version, high byte host system
  uint16_t VersionNeeded = 0;
  uint16_t Flag = 0;  // bit 0 encrypted, bit 3 data descriptor, bit 11 UTF-8 name
  uint16_t CompressionMethod = 0;
  uint32_t DateTime = 0;  // DOS time in the low 16 bits, date in the high 16
  uint32_t Crc32 = 0;
  uint32_t CompressedSize = 0;
  uint32_t UncompressedSize = 0;
  uint16_t FileNameLength = 0;  // as stored
  uint16_t ExtraFieldLength = 0;
  uint16_t FileCommentLength = 0;
  uint16_t DiskNumberStart = 0;
  uint16_t InternalAttributes = 0;
  uint32_t ExternalAttributes = 0;
  uint32_t LocalHeaderOffset = 0;  // as stored, not corrected by ZipDataOffset
  EntryText FileName;              // UTF-8; "/" stays the separator
  // Empty when none. The comment is kept right after the name, so an entry
  // holds one handle for both.
  EntryText FileComment() const { return FileName.Following(); }
};

// One entry picked from DirEntries: its place there (the central
// directory's order, from 0) and its name as listed.
struct PickedEntry {
  uint32_t Place = 0;
  std::string Name;
  bool operator==(const PickedEntry&) const = default;
};
// Entries picked one by one from the listed directory (the rows a user
// selected). Each stands for exactly that entry, found at its place under
// its name; none is ever read as a pattern, so letter case, "*" and "?"
// stay what they are. File specifications a user types are FSpecArgs.
using PickedEntries = std::vector<PickedEntry>;

class TZipArchiver;
using TNotifyEvent = std::function<void(TZipArchiver& Sender)>;
using TProgressEvent =
    std::function<void(TZipArchiver& Sender, ProgressType ProgrType, const std::string& Filename, int64_t FileSize)>;
using TMessageEvent = std::function<void(TZipArchiver& Sender, int ErrCode, const std::string& Message)>;
// The ErrCode of an OnMessage that is a note of the compressing engine, not
// an error: a name that is not valid UTF-8 was stored as its bytes, and the
// message says the name it is read back as.
constexpr int EngineNoteNameBytes = 23;
// The ErrCode of the engines' message that the operation was cancelled
// (the caller asked for it): no failure of the archive or of a file.
constexpr int EngineCancelled = 15;
// The ErrCode of the engines' message that entries were kept back because
// their compression method is not one the engines decode (it names the
// method and the entries): a refusal, said once.
constexpr int EngineMethodRefused = 9;
// Asked during an extract or test (never when Unattended) for the password
// of an encrypted entry; again: the last one given was wrong. Answers 0
// with the password in Password, 1 to skip the entry, -1 to cancel.
using TPasswordEvent =
    std::function<int(TZipArchiver& Sender, const std::string& Entry, bool Again, std::string& Password)>;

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
  // The folder an extract writes into, opened once by the operation and
  // handed to the engine (the process's current folder is never changed);
  // empty: the current folder. One that cannot be opened ends the
  // operation before anything is written, with the folder and the reason.
  std::string ExtrBaseDir;
  // Our own, the same for an add: the folder that relative file
  // specifications are read from; empty: the current folder.
  std::string AddBaseDir;
  ExtrOpts ExtrOptions;
  SFXOpts SFXOptions{SFXOptsEnum::SFXCheckSize};
  // File specifications of the next add, delete or extract; every engine
  // operation empties it after the engine call.
  std::vector<std::string> FSpecArgs;
  // Entries of the next delete, extract or test picked from DirEntries;
  // taken besides FSpecArgs (both empty: an extract or test takes every
  // entry) and emptied with it; an add leaves them out.
  PickedEntries FPickedEntries;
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
  TPasswordEvent OnPassword;

  // Caption of the component's message boxes (the application's title).
  std::string ApplicationTitle = "Arvok";

  // ---- Public state ----
  // One record per central-directory entry, in directory order; valid
  // (names and comments too) from one List to the next.
  std::vector<ZipDirEntry> DirEntries;
  // 0 while ZipFilename is empty, else the number of entries.
  int Count() const;
  bool CancelRequested = false;
  int64_t ZipDataOffset = 0;   // file position of the first local header
  int32_t LastDiskNumber = 0;  // the end record's number of this disk
  bool IsSpanned = false;
  std::string ZipComment;
  int FilesProcessed = 0;
  int LastErrCode = 0;
  int LastEngineError = 0;
  std::string LastMessage;
  intptr_t OwnerHandle = 0;  // the application's main window, for engine requests

  // ---- Operations ----
  // Rereads ZipFilename into DirEntries and raises OnDirUpdate; on failure
  // empties ZipFilename.
  void List();
  // Add or freshen/update/move the files FSpecArgs names into ZipFilename;
  // delete the entries FSpecArgs names; extract or test them. Results in
  // FilesProcessed, the messages and (after an add or delete that did
  // something) a new List.
  void AddFiles();
  void DeleteFiles();
  void ExtractFiles();
  // Self-extractors and whole files: 0 when done, else below 0.
  int MakeSelfExtracting();
  int MakeZipFromSelfExtracting();
  int CopyArchiveFile(const std::string& source, const std::string& destination);
  int EraseArchiveFile(const std::string& path, DeleteOpts how);
  // The engine's version, 0 when it cannot be loaded.
  int GetZipEngineVersion();
  int GetUnzipEngineVersion();

  // The component's inner state and operations (src/ZipArchiverImpl.h).
  struct Impl;

private:
  friend struct Impl;
  friend Impl& Internals(TZipArchiver& z);
  std::unique_ptr<Impl> d_;
  std::string FZipFilename;
  std::string FDLLDirectory;
};

// The entry at place of z's DirEntries, picked (its name copied).
PickedEntry PickAt(const TZipArchiver& z, uint32_t place);

// Whether a message OnMessage got is one of the component's own refusals:
// code 0 and the text it has just reported (LastMessage) under a critical
// number of its own (LastErrCode); not an engine's message, a note or the
// progress of a step.
bool IsOwnRefusal(const TZipArchiver& z, int code, const std::string& text);

// The inner part of a component, for the component's own files and tests.
TZipArchiver::Impl& Internals(TZipArchiver& z);

}  // namespace zip
