#pragma once
// Numbered files as the catalog manager uses them: Open with a mode, a file
// number from FreeFile, record and byte access, and numbered errors that
// callers and stored messages rely on (errno is mapped once, in one table).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace plat {

enum class FileMode { Input, Output, Append, Random, Binary };
enum class FileAccess { Default, Read, Write, ReadWrite };

// The numbered files' error numbers.
namespace rterr {
constexpr int None = 0;
constexpr int BadFileNameOrNumber = 52;
constexpr int FileNotFound = 53;
constexpr int BadFileMode = 54;
constexpr int FileAlreadyOpen = 55;
constexpr int DeviceIOError = 57;
constexpr int FileAlreadyExists = 58;
constexpr int BadRecordLength = 59;
constexpr int DiskFull = 61;
constexpr int InputPastEndOfFile = 62;
constexpr int BadRecordNumber = 63;
constexpr int BadFileName = 64;
constexpr int TooManyFiles = 67;
constexpr int DeviceUnavailable = 68;
constexpr int ReadOnlyFileSystem = 69;  // a disk mounted read-only
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int PathFileAccessError = 75;
constexpr int PathNotFound = 76;
}  // namespace rterr

// errno -> the numbered files' error number (the one table).
int ErrnoToRuntimeError(int e);
// The text for an error number ("File not found").
std::string RuntimeErrorText(int n);

class FileTable {
public:
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The lowest unused file number (1..255); 0 when all are in use.
  int FreeFile() const;
  // Opens path under fileNo. Returns 0 or an error number. Input needs an
  // existing file; Output truncates or creates; Append creates; Random and
  // Binary create a missing file unless access is Read. recLen is the
  // record length for Random (default 128).
  int Open(int fileNo, const std::string& path, FileMode mode, FileAccess access = FileAccess::Default,
           int recLen = 128);
  int Close(int fileNo);
  void CloseAll();
  bool IsOpen(int fileNo) const;
  std::string PathOf(int fileNo) const;
  FileMode ModeOf(int fileNo) const;
  int RecordLength(int fileNo) const;
  // Whether the file open as fileNo is still the one its path names (the
  // same device and inode): another program may have replaced it by a
  // rename since it was opened. False when it is not open or the path
  // names nothing now.
  bool IsFileAtPath(int fileNo) const;
  // Opens the file its path names now under fileNo, in the same mode,
  // access and record length, in place of the one open there (random and
  // binary files only); the old one stays open when the new one cannot be
  // opened (0 or an error number).
  int Reopen(int fileNo);

  // Length of the open file in bytes; -1 when not open.
  int64_t Lof(int fileNo) const;
  // Byte access at a 0-based offset. ReadAt reads what there is: *got says
  // how many bytes (a short read at the end is not an error).
  int ReadAt(int fileNo, int64_t offset, void* buf, size_t n, size_t* got);
  int WriteAt(int fileNo, int64_t offset, const void* buf, size_t n);
  // Cuts the random or binary file open for writing as fileNo back to
  // length bytes; one no longer than that is left as it is. 0 or an error
  // number.
  int CutTo(int fileNo, int64_t length);
  // Random access by 1-based record number; a record past the end reads as
  // zero bytes (files grow by whole records). rec < 1 is BadRecordNumber.
  int GetRecord(int fileNo, int64_t rec, std::string& out);
  int PutRecord(int fileNo, int64_t rec, const std::string& data);
  // Sequential text: one line without its CR LF / LF; InputPastEndOfFile at
  // the end. Print writes text plus CR LF unless noNewline. Output is
  // buffered: once a write of it failed, Print, Flush and Close report that
  // error again (the file has a gap), and nothing more is written.
  int LineInput(int fileNo, std::string& line);
  bool Eof(int fileNo) const;
  int Print(int fileNo, const std::string& text, bool noNewline = false);
  int Flush(int fileNo);

private:
  friend struct FileTableTesting;  // platform/FileNumbersTesting.h
  struct Entry;
  std::function<int(const std::string& path, int flags, int mode)> openHook_;
  std::map<int, std::unique_ptr<Entry>> open_;
};

// The process's file table (the catalog manager's numbered files).
FileTable& Files();

}  // namespace plat
