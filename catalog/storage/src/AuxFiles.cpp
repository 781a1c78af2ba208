#include "storage/AuxFiles.h"

#include "Bytes.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace qiv {

using namespace bytes;

namespace {

std::string CatalogFile(const CatalogState& st, const char* ext) {
  return JoinPath(st.Paths.CatalogDir, st.Catalog.CatalogName + ext);
}

// Trailing blanks and the NUL bytes of a record beyond the end of its file.
std::string TrimStored(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}

int ReadAll(plat::FileTable& files, int16_t fileNo, int64_t offset, std::string& out, size_t n) {
  out.assign(n, '\0');
  size_t got = 0;
  return files.ReadAt(fileNo, offset, out.data(), n, &got);
}

ReportColumn ParseColumn(const std::string& b, size_t at) {
  ReportColumn c;
  c.Lead = {b[at], b[at + 1]};
  c.Width = GetInt16(b, at + 2);
  c.Row = GetInt16(b, at + 4);
  c.Column = GetInt16(b, at + 6);
  c.LinesPerEntry = GetInt16(b, at + 8);
  c.Trail = {b[at + 10], b[at + 11]};
  return c;
}

std::string ColumnBytes(const ReportColumn& c) {
  std::string b(kReportRecordSize, '\0');
  b[0] = c.Lead[0];
  b[1] = c.Lead[1];
  PutInt16(b, 2, c.Width);
  PutInt16(b, 4, c.Row);
  PutInt16(b, 6, c.Column);
  PutInt16(b, 8, c.LinesPerEntry);
  b[10] = c.Trail[0];
  b[11] = c.Trail[1];
  return b;
}

constexpr size_t kOwnerAt = 42;
constexpr size_t kOwnerSize = 40;

}  // namespace

bool MemoRecordOffset(float memoNo, int64_t& offset) {
  if (!(memoNo >= 1)) return false;
  // A damaged or hostile entry can hold any single, up to 1.7e38.
  const double rec = plat::RoundHalfEven(memoNo);
  if (!(rec <= kMaxMemoNumber)) return false;
  offset = (int64_t(rec) - 1) * kMemoRecordSize;
  return true;
}

std::string ReadMemo(CatalogState& st, float n) {
  int64_t at = 0;
  if (!MemoRecordOffset(n, at)) return "";
  plat::FileTable& files = *st.Files;
  const int16_t fileNo = OpenFileWithPrompt(files, CatalogFile(st, ".MEM"), kModeRandom, kMemoRecordSize, 0);
  if (fileNo == 0) return "";
  std::string text;
  const int error = ReadAll(files, fileNo, at, text, kMemoRecordSize);
  files.Close(fileNo);
  return error == 0 ? TrimStored(text) : std::string();
}

float NewMemoNumber(int64_t fileLength) {
  if (fileLength < 0) fileLength = 0;
  return float((fileLength + kMemoRecordSize - 1) / kMemoRecordSize + 1);
}

int WriteMemo(CatalogState& st, float& memoNo, const std::string& text) {
  const float givenNo = memoNo;
  plat::FileTable& files = *st.Files;
  const bool fileWasThere = FileExists(CatalogFile(st, ".MEM")) == -1;
  const int16_t fileNo = OpenFileWithPrompt(files, CatalogFile(st, ".MEM"), kModeRandom, kMemoRecordSize, 0);
  if (fileNo == 0) return plat::rterr::PathFileAccessError;
  // A number no record can have (below 1, not a number, too large) gets a
  // new record, as a missing one does; so does one past the records of the
  // file (a damaged entry), which would otherwise leave a hole of any size.
  const int64_t length = files.Lof(fileNo);
  int64_t at = 0;
  if (!MemoRecordOffset(memoNo, at) ||
      at > (std::max<int64_t>(length, 0) + kMemoRecordSize - 1) / kMemoRecordSize * kMemoRecordSize) {
    memoNo = NewMemoNumber(length);
    MemoRecordOffset(memoNo, at);
  }
  const std::string record = Fixed(text, kMemoRecordSize);
  // The file holds whole records only: a write that fails part way (a disk
  // that fills up inside the record) is undone. A new record is cut off
  // again; a record written in place gets its old bytes back.
  const int64_t oldLength = files.Lof(fileNo);
  std::string old;
  if (at < oldLength && ReadAll(files, fileNo, at, old, kMemoRecordSize) != 0) old.clear();
  int error = files.WriteAt(fileNo, at, record.data(), record.size());
  if (error != 0) {
    if (at >= oldLength) {
      if (::truncate(CatalogFile(st, ".MEM").c_str(), off_t(oldLength)) != 0) {
        // Nothing more can be done: the record is past every entry's number.
      }
    } else if (!old.empty()) {
      old.resize(size_t(std::min<int64_t>(kMemoRecordSize, oldLength - at)));
      files.WriteAt(fileNo, at, old.data(), old.size());
    }
  }
  const int closed = files.Close(fileNo);
  if (error == 0) error = closed;
  if (error != 0) memoNo = givenNo;
  // A memo file made for a memo that could not be written goes again.
  if (error != 0 && !fileWasThere) ::unlink(CatalogFile(st, ".MEM").c_str());
  return error;
}

void ReadMacros(CatalogState& st) {
  plat::FileTable& files = *st.Files;
  std::string b(size_t(kMacroCount) * kMacroRecordSize, '\0');
  // Reading never makes the file (the random mode would).
  const std::string path = CatalogFile(st, ".MCR");
  if (FileExists(path) == -1)
    if (const int16_t fileNo = OpenFileWithPrompt(files, path, kModeRandom, kMacroRecordSize, 0)) {
      ReadAll(files, fileNo, 0, b, b.size());
      files.Close(fileNo);
    }
  for (size_t i = 0; i < kMacroCount; ++i)
    st.Macro.Macros[i] = TrimStored(b.substr(i * kMacroRecordSize, kMacroTextSize));
}

bool ReplaceProgramFile(const std::string& path, const std::string& bytes) {
  return !RefusedAsReadOnlyFile(path) && plat::io::ReplaceFile(path, bytes);
}

bool WriteMacros(CatalogState& st) {
  std::string b;
  for (size_t i = 0; i < kMacroCount; ++i) {
    std::string rec = Fixed(st.Macro.Macros[i], kMacroTextSize) + std::string(2, '\0');
    PutInt16(rec, kMacroTextSize, 2);
    b += rec;
  }
  // A new file in the old one's place: a failed write leaves the old macros.
  return ReplaceProgramFile(CatalogFile(st, ".MCR"), b);
}

void InitMacroKeys(MacroTable& macros) {
  macros.MacroDigitKeys[0] = 9;
  for (int d = 1; d <= 9; ++d) macros.MacroDigitKeys[size_t(d)] = int16_t(d - 1);
  int16_t next = 10;
  for (char c = 'A'; c <= 'Z'; ++c) {
    const bool excluded = std::string_view("EFHORUV").find(c) != std::string_view::npos;
    macros.MacroLetterKeys[size_t(c - 'A')] = excluded ? int16_t(-1) : next++;
  }
}

int16_t ReadReportFormat(plat::FileTable& files, const ProgramPaths& paths, const std::string& name,
                         ReportColumns& columns, ReportColumn& options) {
  const std::string path = JoinPath(paths.ProgramDir, name + ".FMT");
  if (FileExists(path) != -1) return 0;
  const int16_t fileNo = OpenFileWithPrompt(files, path, kModeRandom, kReportRecordSize, 0);
  if (fileNo == 0) return 0;
  if (files.Lof(fileNo) <= 0) {
    files.Close(fileNo);
    return 0;
  }
  std::string b;
  const int error = ReadAll(files, fileNo, 0, b, size_t(kReportColumnCount + 1) * kReportRecordSize);
  files.Close(fileNo);
  if (error != 0) return 0;
  for (size_t i = 0; i < kReportColumnCount; ++i) {
    columns[i] = ParseColumn(b, i * kReportRecordSize);
    if (columns[i].LinesPerEntry < 1 || columns[i].LinesPerEntry > 21) return 0;
    // A format file may come from anywhere: places stay within the rows and
    // the columns a block can have, widths are never negative.
    ReportColumn& c = columns[i];
    c.Row = std::clamp<int16_t>(c.Row, 0, kReportMaxRows);
    c.Column = std::clamp<int16_t>(c.Column, 0, kReportMaxColumn);
    c.Width = std::max<int16_t>(c.Width, 0);
  }
  options = ParseColumn(b, size_t(kReportColumnCount) * kReportRecordSize);
  return -1;
}

bool WriteReportFormat(const ProgramPaths& paths, const std::string& name, ReportColumns& columns,
                       const ReportColumn& options) {
  std::string b;
  for (auto& c : columns) {
    c.LinesPerEntry = columns[0].LinesPerEntry;
    b += ColumnBytes(c);
  }
  b += ColumnBytes(options);
  // A new file in the old one's place: a failed write leaves the old format.
  // A format that may not be written stays as it is, as when it was
  // written in place.
  const std::string path = JoinPath(paths.ProgramDir, name + ".FMT");
  if (ReplaceProgramFile(path, b)) return true;
  // A failure the file-error box has no text for (a full disk) is still
  // told, with the file.
  const int err = plat::ErrnoToRuntimeError(errno);
  if (FileErrorBox(int16_t(err)) == 3)
    plat::Ui().Message("Error: " + plat::StrSingle(float(err)) + "   " + plat::RuntimeErrorText(err) + "\n" + path,
                       kProgramTitle, plat::MsgIcon::Exclamation);
  return false;
}

void ClampReportWidths(const CurrentCatalog& cat, ReportColumns& columns) {
  for (size_t i = 0; i < kLineCount; ++i) {
    const int16_t w = cat.CurrentHeader.LineLengths[i];
    if (w <= 0 || columns[i].Width < 0) columns[i].Width = 0;
    else if (columns[i].Width > w) columns[i].Width = w;
  }
}

void ReadProgramSettings(plat::FileTable& files, const ProgramPaths& paths, ProgramSettings& program) {
  std::string b(kOwnerSize + 4, '\0');
  if (const int16_t fileNo = OpenFileWithPrompt(files, JoinPath(paths.ProgramDir, "BRENLOW.SET"), kModeBinary, 0, 0)) {
    ReadAll(files, fileNo, kOwnerAt, b, b.size());
    files.Close(fileNo);
  }
  program.OwnerTextStored = b.substr(0, kOwnerSize);
  program.OwnerText = OemToAnsi(program.OwnerTextStored);
  program.CarriedValue = GetInt16(b, kOwnerSize);
  program.SecurityCode = GetInt16(b, kOwnerSize + 2);
}

namespace {

// The whole of path as it is now: "" when there is no file yet. False with
// errno set when it is there but cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = plat::io::OpenRegular(path, O_RDONLY);
  if (fd < 0) return errno == ENOENT;
  char buf[4096];
  ssize_t n = 0;
  while ((n = plat::io::Read(fd, buf, sizeof buf)) > 0) bytes.append(buf, size_t(n));
  const int err = errno;
  ::close(fd);
  errno = err;
  return n == 0;
}

// Bytes 42 to 85 as program holds them.
std::string ProgramSettingsBytes(const ProgramSettings& program) {
  // The stored bytes go back as they were while the text is unchanged, so a
  // character the code pages do not share survives.
  std::string b =
      (program.OwnerTextStored.size() == kOwnerSize && OemToAnsi(program.OwnerTextStored) == program.OwnerText)
          ? program.OwnerTextStored
          : AnsiToOem(Fixed(program.OwnerText, kOwnerSize));
  b.resize(kOwnerSize + 4, '\0');
  PutInt16(b, kOwnerSize, program.CarriedValue);
  PutInt16(b, kOwnerSize + 2, program.SecurityCode);
  return b;
}

}  // namespace

std::string ProgramSettingsPath(const ProgramPaths& paths) { return JoinPath(paths.ProgramDir, "BRENLOW.SET"); }

bool WriteProgramSettings(const ProgramPaths& paths, const ProgramSettings& program) {
  const std::string path = ProgramSettingsPath(paths);
  std::string file;
  if (!ReadWholeFile(path, file)) return false;
  const std::string b = ProgramSettingsBytes(program);
  if (file.size() < kOwnerAt + b.size()) file.resize(kOwnerAt + b.size(), '\0');
  file.replace(kOwnerAt, b.size(), b);
  // A new file in the old one's place: a failed write leaves the old code.
  return ReplaceProgramFile(path, file);
}

}  // namespace qiv
