#pragma once
// The shell's file operation: copies or moves files and folders into a
// folder, as the file manager would.
//
//  - The target must be an existing absolute folder; anything else is
//    refused with an error box (no rename into a missing folder, no
//    "current folder").
//  - An existing name in the target is replaced only when the user says so
//    (Yes / Yes to all / No / Cancel); folders are merged.
//  - A folder is never copied or moved into itself or below.
//  - Symbolic links are copied as links, never followed.
//  - A move within one file system renames; across file systems it copies
//    completely, then deletes the source (a source whose copy was not
//    complete stays where it was).
//  - Progress with Cancel appears when the work lasts about a second; it
//    counts bytes, so one large file shows its progress too.
//  - One error box per failure, naming the file, with Skip, Skip All (no
//    further boxes in this operation) and Cancel (the operation stops).
// There is no undo.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr uint32_t FO_MOVE = 1;
inline constexpr uint32_t FO_COPY = 2;
inline constexpr uint32_t FOF_ALLOWUNDO = 0x40;  // accepted; there is no undo

enum class ReplaceAnswer { Yes, YesToAll, No, Cancel };
enum class ErrorAnswer { Skip, SkipAll, Cancel };

// What the file operation shows. Errors and the replace question of the
// default face go through Ui() as message boxes (the question offers Yes,
// No and Cancel; Yes to all needs the Qt face or a test's face; an error box
// offers OK, which skips, and Cancel).
class FileOperationUi {
public:
  virtual ~FileOperationUi() = default;
  // target exists; source would replace it.
  virtual ReplaceAnswer AskReplace(const std::string& target, const std::string& source);
  // A failure naming the file; the answer says how the operation goes on.
  virtual ErrorAnswer ShowError(const std::string& text, const std::string& title);
  // A failure after Skip All: counted, not shown.
  virtual void SkippedError(const std::string& /*text*/) {}
  // Progress: Begin once with the whole work, Step for each file and within
  // large files with the work done so far (false = the user cancelled), End
  // on every way out. The work counts one per file, folder or link plus one
  // per byte of each file.
  virtual void BeginProgress(const std::string& /*title*/, uint64_t /*total*/) {}
  virtual bool Step(const std::string& /*current*/, uint64_t /*done*/) { return true; }
  virtual void EndProgress() {}
};

// The installed face (the default one when none is); SetFileOperationUi
// does not take ownership, nullptr goes back to the default.
FileOperationUi& FileOpUi();
void SetFileOperationUi(FileOperationUi* ui);

struct FileOperationOutcome {
  bool ok = false;         // everything asked for was done
  bool cancelled = false;  // the user cancelled (a question or the progress)
  int errors = 0;          // failures (each shown in a box until Skip All)
};

// op is FO_MOVE or FO_COPY; sources are absolute paths.
FileOperationOutcome RunFileOperation(uint32_t op, const std::vector<std::string>& sources, const std::string& target,
                                      uint32_t flags = 0);

// Why a failure the operation reported happened, read from its text
// ("Cannot copy \"NAME\": CAUSE."): the cause without the name, so that
// failures of one kind can be counted together ("Read-only file system").
// A text without a cause is its own cause.
std::string FileOperationErrorCause(const std::string& text);

}  // namespace plat
