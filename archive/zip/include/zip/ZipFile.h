#pragma once
// An open file of the archive component (InHandle, OutHandle): a file
// descriptor with a read buffer, so that walking a central directory of
// many small records costs a few large reads instead of three calls per
// record. Positions are 64-bit. It can also stand for bytes in memory
// (read only), so a reader can be run on bytes without a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zip {

class ZipFile {
public:
  ZipFile() = default;
  ~ZipFile();
  ZipFile(const ZipFile&) = delete;
  ZipFile& operator=(const ZipFile&) = delete;
  ZipFile(ZipFile&& o) noexcept;
  ZipFile& operator=(ZipFile&& o) noexcept;

  // Opens for reading. false when the file cannot be opened.
  bool OpenRead(const std::string& path);
  // Reads from bytes in memory; name is what Path() tells. Writes fail.
  bool OpenBytes(std::string bytes, const std::string& name = {});
  // Creates or truncates for writing (and reading).
  bool Create(const std::string& path, unsigned mode = 0644);
  // Creates a file that must not exist yet (a symbolic link counts as
  // existing); false with errno EEXIST when the name is taken.
  bool CreateNew(const std::string& path, unsigned mode = 0644);
  // Takes over a descriptor open for reading and writing (from mkstemps).
  void Adopt(int fd, const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0 || memory_; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }

  // Size of the file now; -1 when it cannot be told.
  int64_t Size() const;
  // Position of the next read or write.
  int64_t Tell() const { return pos_; }
  // Moves to an absolute position; false for a negative one or a failure.
  // A position past the end is allowed (the next read is short).
  bool Seek(int64_t pos);
  bool Skip(int64_t n) { return Seek(pos_ + n); }
  // Reads up to n bytes; fewer only at the end of the file or on an error.
  size_t Read(void* buf, size_t n);
  // Writes n bytes at the position; returns how many were written.
  size_t Write(const void* buf, size_t n);
  // The errno of the first read or write that failed since the file was
  // opened, 0 when none did: a short read is the end of the file only
  // while this is 0.
  int Error() const { return error_; }
  // true when the position is at or past the end of the file.
  bool AtEnd() const;
  // Copies up to n bytes from this file's position to out's position,
  // inside the kernel. false when the kernel cannot copy between these two
  // files (nothing was copied: read and write instead); else true with the
  // bytes copied in copied. Fewer than n: at this file's end, after an
  // error (Error() of both files then tells it), or when the kernel refused
  // after a first part (the next call answers false).
  bool CopyTo(ZipFile& out, size_t n, size_t& copied);

private:
  void DropBuffer();

  int fd_ = -1;
  std::string path_;
  int64_t pos_ = 0;  // logical position
  std::vector<uint8_t> buf_;
  int64_t bufStart_ = 0;  // file position of buf_[0]
  size_t bufLen_ = 0;     // valid bytes in buf_
  std::string bytes_;     // the bytes of a file in memory
  bool memory_ = false;
  int error_ = 0;
  bool kernelCopyRefused_ = false;
};

}  // namespace zip
