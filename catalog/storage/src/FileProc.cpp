/*
 * Opens a catalog-program file through the platform file table, optionally asking the user first
 * whether to replace an existing file or create a missing one, and turns run-time error numbers
 * into message boxes whose answers decide whether to go on. OpenFileWithPrompt runs a small step
 * machine (look up, take a free file number, open) where any error goes to FileErrorBox. A Retry
 * answer repeats the step that failed; any other answer gives up with 0. Small path helpers used
 * by the rest of storage follow.
 */
#include "storage/FileProc.h"

#include "platform/FileIo.h"
#include "platform/UiServices.h"

#include <cerrno>

namespace qiv {

namespace {

// The lookup before the questions: found, not found, or a run-time error.
enum class Lookup { Found, Missing, Error };

// An unreachable path becomes a run-time error number taken from errno right after the kind check;
// anything that is neither a file nor unreachable, such as a folder, counts as missing.
Lookup LookUp(const std::string& path, int& error) {
  switch (plat::io::KindOf(path)) {
    case plat::io::PathKind::File: return Lookup::Found;
    case plat::io::PathKind::Unreachable: error = plat::ErrnoToRuntimeError(errno); return Lookup::Error;
    default: return Lookup::Missing;
  }
}

// Any mode not matched, kModeBinary among them, maps to the binary file mode.
plat::FileMode ModeOf(int16_t mode) {
  switch (mode) {
    case kModeOutput: return plat::FileMode::Output;
    case kModeInput: return plat::FileMode::Input;
    case kModeAppend: return plat::FileMode::Append;
    case kModeRandom: return plat::FileMode::Random;
    default: return plat::FileMode::Binary;
  }
}

}  // namespace

int16_t OpenFileWithPrompt(plat::FileTable& files, const std::string& path, int16_t mode, int16_t recordLength,
                           int16_t confirm) {
  // Out-of-range modes give 0, the same value as a refusal or failure; a successful open returns
  // the positive file number.
  if (mode < kModeOutput || mode > kModeBinary) return 0;

  // The steps run under one error trap; a retry repeats the step that failed.
  enum Step { kLookup, kFreeFile, kOpen, kDone };
  // With confirm zero no question is asked and the lookup is skipped.
  int step = confirm ? kLookup : kFreeFile;
  int fileNo = 0;
  while (step != kDone) {
    int error = 0;
    switch (step) {
      case kLookup: {
        const Lookup found = LookUp(path, error);
        // The step stays kLookup, so a Retry answer looks the path up again.
        if (found == Lookup::Error) break;
        // Only output mode asks about replacing; an existing file opened for input, append, random
        // or binary access needs no question.
        if (found == Lookup::Found && mode == kModeOutput) {
          if (plat::Ui().MessageBox("Replace contents of " + path + "?", "Replace File?", plat::MsgButtons::OKCancel,
                                    plat::MsgIcon::Exclamation) == plat::MsgResult::Cancel)
            return 0;
        } else if (found == Lookup::Missing) {
          if (plat::Ui().MessageBox("The file " + path + " does not exist. Do you want to create it?", "Create File?",
                                    plat::MsgButtons::OKCancel, plat::MsgIcon::None) == plat::MsgResult::Cancel)
            return 0;
        }
        step = kFreeFile;
        break;
      }
      case kFreeFile:
        fileNo = files.FreeFile();
        // A non-positive number means the table has no free slot; the step stays kFreeFile so a
        // retry asks again.
        if (fileNo <= 0) error = plat::rterr::TooManyFiles;
        else step = kOpen;
        break;
      case kOpen: {
        // The table opens a file that allows only reading for reading in
        // the random and binary modes (read-only catalogs are opened so).
        error = files.Open(fileNo, path, ModeOf(mode), plat::FileAccess::Default, recordLength);
        if (error == 0) step = kDone;
        break;
      }
    }
    // FileErrorBox gives 0 only for Retry, so every other answer, and every error it has no text
    // for, ends the open with 0.
    if (error != 0 && FileErrorBox(int16_t(error)) != 0) return 0;
  }
  return int16_t(fileNo);
}

int16_t OpenFileWithPrompt(const std::string& path, int16_t mode, int16_t recordLength, int16_t confirm) {
  return OpenFileWithPrompt(plat::Files(), path, mode, recordLength, confirm);
}

// Returns 0 for Retry, 1 for Ignore, 2 for OK, Cancel or Abort, and 3 for any other answer or for
// an error number it has no text for, which is not shown at all.
int16_t FileErrorBox(int16_t errorNumber) {
  std::string text;
  plat::MsgButtons buttons = plat::MsgButtons::OK;
  switch (errorNumber) {
    case 52:
    case 64: text = "That file name is illegal."; break;
    case 54: text = "Can't open your file for that type of access."; break;
    case 55: text = "That file is already open."; break;
    case 57: text = "The disk is full."; break;
    case 62:
      text = std::string("This file has a nonstandard end-of-file marker,") + "or an attempt was made to read beyond " +
             "the end-of-file marker.";
      break;
    case 68:
      text = "That device appears to be unavailable.";
      // Only this error offers Retry; the others show just OK, which gives 2.
      buttons = plat::MsgButtons::RetryCancel;
      break;
    case 71: text = "The disk is not ready."; break;
    case 76: text = "That path doesn't exist."; break;
    default: return 3;
  }
  switch (plat::Ui().MessageBox(text, "File Error", buttons, plat::MsgIcon::Exclamation)) {
    case plat::MsgResult::Retry: return 0;
    case plat::MsgResult::Ignore: return 1;
    case plat::MsgResult::OK:
    case plat::MsgResult::Cancel:
    case plat::MsgResult::Abort: return 2;
    default: return 3;
  }
}

// Gives -1 for an existing file and 0 otherwise, the -1/0 truth values used throughout these
// functions.
int16_t FileExists(const std::string& path) { return plat::io::IsFile(path) ? -1 : 0; }

// Adds a slash only when folder lacks one at its end, and an empty folder leaves name as it is:
// "data" or "data/" with "A.DAT" both give "data/A.DAT".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace qiv
