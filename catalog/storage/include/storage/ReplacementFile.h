#pragma once
// A file written to replace another: it is written under a temporary name
// in the same folder and renamed over the old file only once complete, so
// a failure or a stop on the way leaves the old file as it was. The
// exports that replace a file (ASCII file, dBase III table) write through
// one; a report format, written at once, uses plat::io::ReplaceFile.
#include <string>

namespace qiv {

class ReplacementFile {
public:
  // Makes an empty temporary file beside path (a link is followed: the
  // file it points to is the one replaced). Ready() is false when that
  // failed; Error() then holds the run-time error number.
  explicit ReplacementFile(const std::string& path);
  // Removes the temporary file unless it was committed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Ready() const { return !temp_.empty(); }
  int Error() const { return error_; }
  // The file to write: ".NAME.XXXXXXXX.TMP" beside the target, the eight
  // characters upper-case hexadecimal.
  const std::string& TempPath() const { return temp_; }
  // Gives the temporary file an existing target's permissions and renames
  // it over the target. False with Error() set; the old file is then as it
  // was and the temporary is removed.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

private:
  std::string target_;
  std::string temp_;
  int error_ = 0;
};

// What a failed replacement of path says after the error's own line
// ("Error:  61   Disk full"): the one form of a failed write, naming the
// file, the reason and that nothing was written into it (and that a file
// of that name from before is kept, when there is one). Without a path, the
// error's line alone.
std::string ReplacementFailureText(int runtimeError, const std::string& path);
// "Nothing was written into it." and, when path is there, that it is kept.
std::string NothingWrittenText(const std::string& path);

}  // namespace qiv
