#pragma once
// Opening the catalog manager's files by mode, the file-error box, and the
// file-exists test.
#include "platform/FileNumbers.h"

#include <cstdint>
#include <string>

namespace qiv {

// The title of message boxes that name no title of their own.
inline constexpr const char* kProgramTitle = "QIV";

// Open modes.
constexpr int16_t kModeOutput = 1;  // emptied or created
constexpr int16_t kModeInput = 2;   // must exist
constexpr int16_t kModeAppend = 3;  // created when missing
constexpr int16_t kModeRandom = 4;  // records of recordLength bytes; created when missing
constexpr int16_t kModeBinary = 5;  // bytes; created when missing

// Opens path in mode under the lowest free file number of files and returns
// that number, 0 when nothing was opened. A file without write permission
// still opens in modes 4 and 5, for reading. With confirm non-zero it asks
// before emptying an existing file (mode 1) and before creating a missing
// one. Errors 52, 54, 55, 57, 62, 64, 68, 71 and 76 show the file-error box
// (68 offers Retry, which repeats the failed step); other errors and other
// modes give 0 silently.
int16_t OpenFileWithPrompt(plat::FileTable& files, const std::string& path, int16_t mode, int16_t recordLength,
                           int16_t confirm);
// The same on the process's file table.
int16_t OpenFileWithPrompt(const std::string& path, int16_t mode, int16_t recordLength, int16_t confirm);

// Shows the "File Error" box for a known error number and returns the action:
// 0 retry, 1 ignore, 2 give up; 3 without a box for an unknown number.
int16_t FileErrorBox(int16_t errorNumber);

// -1 when path names an existing ordinary file (read-only ones included),
// 0 otherwise, also on any error; never shows a message.
int16_t FileExists(const std::string& path);

// folder + "/" + name ("name" alone for an empty folder).
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace qiv
