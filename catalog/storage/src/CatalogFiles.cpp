#include "storage/CatalogFiles.h"
#include "storage/IndexOwners.h"

#include "Bytes.h"
#include "SettingsBlock.h"
#include "storage/CatalogLock.h"
#include "storage/FileProc.h"
#include "storage/SaveMark.h"

#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "qivlib/TextOps.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace qiv {

using namespace bytes;

namespace {

constexpr size_t kSettingsStart = settingsblock::kStart;
constexpr size_t kSettingsEnd = settingsblock::kEnd;

void Fail(const std::string& text) {
  plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::OK, plat::MsgIcon::None);
}

int64_t FileSize(const std::string& path) {
  struct stat s;
  if (::stat(path.c_str(), &s) != 0) return -1;
  return int64_t(s.st_size);
}

// Reads n bytes at offset; bytes beyond the end of the file are NUL.
int ReadBytes(plat::FileTable& files, int16_t fileNo, int64_t offset, std::string& out, size_t n) {
  out.assign(n, '\0');
  size_t got = 0;
  return files.ReadAt(fileNo, offset, out.data(), n, &got);
}

int16_t SumOfWidths(const CatalogHeader& h, int32_t* sum) {
  int32_t s = 0;
  for (int16_t w : h.LineLengths)
    if (w > 0) s += w;
  *sum = s;
  return 0;
}

// Byte offset of entry entryNo's slot; false when it cannot be addressed.
bool SlotOffset(const CatalogHeader& h, float entryNo, int64_t& offset) {
  const double n = plat::RoundHalfEven(entryNo);
  if (!std::isfinite(n) || n < 1 || n > 4.0e12) return false;
  offset = int64_t(h.RecordLength) * int64_t(n);
  return offset >= 0;
}

// True while the read-only catalog that is open owns the file about to be
// written: its writes are skipped without a message. Other catalogs' files
// are written whatever the open one is.
bool GuardedFileNo(const CatalogState& st, int16_t fileNo) {
  if (st.Catalog.CatalogReadOnly != -1 || fileNo <= 0 || st.Catalog.CatalogFileNo <= 0) return false;
  if (fileNo == st.Catalog.CatalogFileNo) return true;
  // The same entries file opened under another number is still its file.
  return st.Files->IsOpen(fileNo) && st.Files->PathOf(fileNo) == st.Files->PathOf(st.Catalog.CatalogFileNo);
}
bool GuardedStem(const CatalogState& st, const std::string& stem) {
  if (st.Catalog.CatalogReadOnly != -1 || st.Catalog.CatalogFileNo <= 0) return false;
  if (!st.Files->IsOpen(st.Catalog.CatalogFileNo)) return false;
  return st.Files->PathOf(st.Catalog.CatalogFileNo) == stem + ".DAT";
}

std::string HeaderBytes(const CatalogHeader& h) {
  std::string b(kHeaderSize, '\0');
  PutMbf(b, 0, h.EntryCount);
  for (int i = 0; i < kLineCount; ++i) PutInt16(b, 4 + 2 * size_t(i), h.LineLengths[size_t(i)]);
  PutInt16(b, 46, h.RecordLength);
  b.replace(48, 6, h.Reserved.data(), 6);
  return b;
}

CatalogHeader ParseHeader(const std::string& b) {
  CatalogHeader h;
  h.EntryCount = GetMbf(b, 0);
  for (int i = 0; i < kLineCount; ++i) h.LineLengths[size_t(i)] = GetInt16(b, 4 + 2 * size_t(i));
  h.RecordLength = GetInt16(b, 46);
  for (size_t i = 0; i < 6; ++i) h.Reserved[i] = b[48 + i];
  return h;
}

int16_t LetterLine(char c) { return (c >= 'A' && c <= 'U') ? int16_t(c - 'A') : int16_t(-1); }

// Opens path (a .SET) to write its settings; a file the read-only rule
// calls read-only is not opened (for root too). Without error: through the
// file-error box. With it: without a box, the failure's number put in
// *error.
int16_t OpenSettingsFile(plat::FileTable& files, const std::string& path, int* error) {
  if (RefusedAsReadOnlyFile(path)) {
    const int refused = errno == EROFS ? plat::rterr::ReadOnlyFileSystem : plat::rterr::PermissionDenied;
    if (error) *error = refused;
    else FileErrorBox(int16_t(refused));
    return 0;
  }
  if (!error) return OpenFileWithPrompt(files, path, kModeBinary, 0, 0);
  const int fileNo = files.FreeFile();
  *error = fileNo > 0 ? files.Open(fileNo, path, plat::FileMode::Binary) : plat::rterr::TooManyFiles;
  return *error == 0 ? int16_t(fileNo) : 0;
}

// Puts the parts of change into the settings block of stem.SET as the file
// holds it now. The block goes out in one write, so a failure leaves the old
// settings whole rather than some fields new and some old. 0 when written,
// else the run-time error number (PathFileAccessError when the box has told
// it).
int PutSettingsBlock(plat::FileTable& files, const std::string& stem, const SettingsChange& change, bool quiet) {
  int error = plat::rterr::PathFileAccessError;
  const int16_t fileNo = OpenSettingsFile(files, stem + ".SET", quiet ? &error : nullptr);
  if (fileNo == 0) return error;
  std::string block;
  error = ReadBytes(files, fileNo, int64_t(kSettingsStart), block, kSettingsEnd - kSettingsStart);
  if (error == 0) {
    settingsblock::Put(block, change.Values, change.Parts);
    error = files.WriteAt(fileNo, int64_t(kSettingsStart), block.data(), block.size());
  }
  const int closed = files.Close(fileNo);
  return error != 0 ? error : closed;
}

// A change of the settings of CatalogDir/name under the catalog's write
// lock, so that what another program stores between our read and our write
// is not lost; a new catalog's first block (every part) needs none.
int WriteSettingsBlock(CatalogState& st, const std::string& name, const SettingsChange& change, bool quiet) {
  const std::string stem = JoinPath(st.Paths.CatalogDir, name);
  if (GuardedStem(st, stem) || change.Parts == 0) return 0;
  std::optional<CatalogWriteLock> lock;
  if (change.Parts != kAllSettingsParts) {
    lock.emplace(stem + ".DAT");
    if (!lock->Held()) return lock->Error();
  }
  return PutSettingsBlock(*st.Files, stem, change, quiet);
}

}  // namespace

bool EntrySlotOffset(const CatalogHeader& header, float entryNo, int64_t& offset) {
  return SlotOffset(header, entryNo, offset);
}

uint32_t NumberingOf(const CatalogHeader& header) {
  uint32_t n = 0;
  for (size_t i = 0; i < 4; ++i) n |= uint32_t(uint8_t(header.Reserved[i])) << (8 * i);
  return n;
}

void SetNumbering(CatalogHeader& header, uint32_t numbering) {
  for (size_t i = 0; i < 4; ++i) header.Reserved[i] = char(uint8_t(numbering >> (8 * i)));
}

std::optional<uint32_t> ReadNumbering(plat::FileTable& files, int16_t fileNo) {
  std::string raw;
  if (ReadBytes(files, fileNo, 0, raw, kHeaderSize) != 0) return std::nullopt;
  return NumberingOf(ParseHeader(raw));
}

int32_t RecordLengthFor(const CatalogHeader& header) {
  int32_t sum = 0;
  SumOfWidths(header, &sum);
  return std::max<int32_t>(17 + sum, kHeaderSize);
}

bool FileIsReadOnly(const std::string& path) {
  struct stat s;
  // What cannot be looked at cannot be written either.
  if (::stat(path.c_str(), &s) != 0) return errno != ENOENT && errno != ENOTDIR;
  if ((s.st_mode & 0222) == 0) return true;
  // access() answers for the mount and an immutable file even to root.
  return ::access(path.c_str(), W_OK) != 0 && errno != ENOENT;
}

bool RefusedAsReadOnlyFile(const std::string& path) {
  if (!FileIsReadOnly(path)) return false;
  errno = ::access(path.c_str(), W_OK) != 0 && errno == EROFS ? EROFS : EACCES;
  return true;
}

bool CatalogIsReadOnly(const std::string& folder, const std::string& name) {
  const std::string stem = JoinPath(folder, name);
  return FileIsReadOnly(stem + ".DAT") || FileIsReadOnly(stem + ".SET");
}

int16_t OpenCatalog(CatalogState& st, const std::string& folder, const std::string& name) {
  const std::string stem = JoinPath(folder, name);
  const std::string dat = stem + ".DAT";
  const std::string set = stem + ".SET";
  if (FileExists(dat) != -1) return 0;
  st.Catalog.CatalogReadOnly = CatalogIsReadOnly(folder, name) ? -1 : 0;
  if (FileSize(dat) <= 0) return 0;
  if (FileExists(set) != -1 || FileSize(set) <= 0) return 0;
  ReadCatalogDefinition(st, folder, name, st.Catalog.LineDefs, st.Catalog.CurrentHeader);
  if (!(st.Catalog.CurrentHeader.EntryCount >= 0)) return 0;
  const int16_t fileNo = OpenFileWithPrompt(*st.Files, dat, kModeBinary, 0, 0);
  // A save or sort that was cut short left its mark: the indexes are
  // rebuilt before anyone reads them.
  if (fileNo > 0) RepairInterruptedChange(st, folder, name, fileNo);
  if (fileNo > 0) TellSharedIndexNames(folder, name);
  return fileNo;
}

namespace {
// The 21 line definitions at the start of a definition file's bytes def.
LineDefTable LineDefsOf(const std::string& def) {
  LineDefTable lineDefs;
  for (size_t i = 0; i < kLineCount; ++i) {
    const size_t at = i * kSetRecordSize;
    lineDefs[i].Name = OemToAnsi(std::string_view(def).substr(at, kLineNameSize));
    lineDefs[i].LineType = GetInt16(def, at + kLineNameSize);
  }
  return lineDefs;
}
}  // namespace

void ReadCatalogDefinition(CatalogState& st, const std::string& folder, const std::string& name, LineDefTable& lineDefs,
                           CatalogHeader& header) {
  plat::FileTable& files = *st.Files;
  const std::string stem = JoinPath(folder, name);

  // A definition file that cannot be opened reads like an empty one.
  std::string def(size_t(kSetRecordSize) * 67, '\0');
  if (const int16_t fileNo = OpenFileWithPrompt(files, stem + ".SET", kModeRandom, kSetRecordSize, 0)) {
    ReadBytes(files, fileNo, 0, def, def.size());
    files.Close(fileNo);
  }
  lineDefs = LineDefsOf(def);
  for (size_t i = 0; i < kLineCount; ++i) {
    LineFormula& f = st.Catalog.Formulas[i];
    const size_t at = (46 + i) * kSetRecordSize;
    f.Active = -1;
    const int16_t a = LetterLine(def[at]);
    if (a < 0) {
      f.Active = 0;
      continue;
    }
    f.OperandA = a;
    switch (def[at + 1]) {
      case '+': f.Operator = 0; break;
      case '-': f.Operator = 1; break;
      case '*': f.Operator = 2; break;
      case '/': f.Operator = 3; break;
      default: f.Active = 0; break;
    }
    const int16_t b = LetterLine(def[at + 2]);
    if (b >= 0) f.OperandB = b;
    else f.Active = 0;
  }

  std::string raw;
  int error = -1;
  int64_t size = 0;
  if (const int16_t fileNo = OpenFileWithPrompt(files, stem + ".DAT", kModeRandom, kHeaderSize, 0)) {
    error = ReadBytes(files, fileNo, 0, raw, kHeaderSize);
    size = files.Lof(fileNo);
    files.Close(fileNo);
  }
  if (error != 0) {
    Fail("Error");
    header = CatalogHeader{};
    return;
  }
  header = ParseHeader(raw);
  header.EntryCount = HeldEntryCount(header, size);
}

float HeldEntryCount(const CatalogHeader& header, int64_t fileSize) {
  const float count = header.EntryCount;
  if (!(count > 0)) return count;  // none, negative or not a number: the open refuses the last two
  const int64_t held = header.RecordLength > 0 && fileSize > 0 ? (fileSize - 1) / header.RecordLength : 0;
  return double(count) > double(held) ? float(held) : count;
}

int64_t HeldEntries(const CatalogHeader& header, int64_t fileSize) {
  const float count = HeldEntryCount(header, fileSize);
  return count > 0 ? int64_t(count) : 0;
}

namespace {
// The header's bytes into fileNo, for the writes that change no count: a
// new catalog's empty header, and the count the file already holds.
int PutHeader(CatalogState& st, int16_t fileNo, const CatalogHeader& header) {
  if (GuardedFileNo(st, fileNo)) return 0;
  const std::string b = HeaderBytes(header);
  return st.Files->WriteAt(fileNo, 0, b.data(), b.size());
}
}  // namespace

namespace {
// path.SET's line definitions, the shared Formulas and the closing 0, in
// place; the settings block is not written. 0 or the first error.
int WriteDefinitionFile(CatalogState& st, const std::string& path, const LineDefTable& lineDefs) {
  plat::FileTable& files = *st.Files;
  const int16_t fileNo = OpenFileWithPrompt(files, path + ".SET", kModeRandom, kSetRecordSize, 0);
  if (fileNo == 0) return plat::rterr::PathFileAccessError;
  std::string defs(size_t(kSetRecordSize) * kLineCount, '\0');
  for (size_t i = 0; i < kLineCount; ++i) {
    defs.replace(i * kSetRecordSize, kLineNameSize, AnsiToOem(Fixed(lineDefs[i].Name, kLineNameSize)));
    PutInt16(defs, i * kSetRecordSize + kLineNameSize, lineDefs[i].LineType);
  }
  std::string formulas;
  for (size_t i = 0; i < kLineCount; ++i) {
    const LineFormula& f = st.Catalog.Formulas[i];
    std::string text(kSetRecordSize, ' ');
    if (f.Active) {
      text[0] = char('A' + f.OperandA);
      text[1] = "+-*/"[f.Operator & 3];
      text[2] = char('A' + f.OperandB);
    }
    formulas += text;
  }
  const std::string closing(2, '\0');
  int err = files.WriteAt(fileNo, 0, defs.data(), defs.size());
  if (err == 0) err = files.WriteAt(fileNo, int64_t(46) * kSetRecordSize, formulas.data(), formulas.size());
  if (err == 0) err = files.WriteAt(fileNo, int64_t(67) * kSetRecordSize, closing.data(), closing.size());
  const int closed = files.Close(fileNo);
  return err != 0 ? err : closed;
}
}  // namespace

int CreateCatalog(CatalogState& st, const std::string& path, const LineDefTable& lineDefs, CatalogHeader& header) {
  // A catalog whose index files would be another's is never made (the
  // roads that make one say why first).
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && !SharedIndexNamesRefusal(path.substr(0, slash), path.substr(slash + 1)).empty())
    return plat::rterr::FileAlreadyExists;
  plat::FileTable& files = *st.Files;
  int err = WriteDefinitionFile(st, path, lineDefs);
  auto note = [&err](int e) {
    if (err == 0) err = e;
  };
  if (const int16_t fileNo = OpenFileWithPrompt(files, path + ".DAT", kModeBinary, 0, 0)) {
    header.Reserved.fill('\0');
    // The header of a catalog being made (its count as the caller gives it).
    note(PutHeader(st, fileNo, header));
    note(files.Close(fileNo));
  } else {
    note(plat::rterr::PathFileAccessError);
  }
  return err;
}

int WriteCatalogDefinition(CatalogChange& change, CatalogState& st, const std::string& path,
                           const LineDefTable& lineDefs) {
  if (!change.Held()) return change.Report(plat::rterr::PermissionDenied);
  return change.Report(WriteDefinitionFile(st, path, lineDefs));
}

void NewCatalogDefinition(LineDefTable& lineDefs, CatalogHeader& header) {
  header.EntryCount = 0;
  header.LineLengths.fill(0);
  header.RecordLength = 0;
  for (size_t i = 0; i < kLineCount; ++i) {
    lineDefs[i].LineType = kLinePlain;
    lineDefs[i].Name = Fixed("Line " + std::to_string(i + 1), kLineNameSize);
  }
}

bool NewCatalogDefaults(CatalogState& st, const std::string& name, LineDefTable& lineDefs, CatalogHeader& header) {
  NewCatalogDefinition(lineDefs, header);
  if (!SharedIndexNamesRefusal(st.Paths.CatalogDir, name).empty()) {
    errno = EEXIST;
    return false;
  }
  // A new catalog gets the defaults themselves, not the open catalog's case
  // mode and report name.
  return WriteSettingsBlock(st, name, SettingsChange{kAllSettingsParts, CatalogSettings{}}, false) == 0;
}

int16_t ReadEntry(CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo, int16_t fileNo) {
  int64_t offset = 0;
  if (entryNo < 1) {
    Fail("Unable to read the selected catalog.");
    return 0;
  }
  // Read before the record: an entry renumbered between the two reads is
  // taken as read under the older numbering, never the newer.
  const std::optional<uint32_t> numbering = ReadNumbering(*st.Files, fileNo);
  if (!numbering) return 0;
  entry.Numbering = *numbering;
  int32_t sum = 0;
  SumOfWidths(header, &sum);
  std::string slot;
  if (SlotOffset(header, entryNo, offset)) {
    if (ReadBytes(*st.Files, fileNo, offset, slot, size_t(sum) + 16) != 0) return 0;
  } else {
    if (!st.Files->IsOpen(fileNo)) return 0;
    slot.assign(size_t(sum) + 16, '\0');  // beyond any file: reads as NUL
  }
  entry.Status = GetMbf(slot, 0);
  size_t at = 4;
  for (size_t i = 0; i < kLineCount; ++i) {
    const int16_t w = header.LineLengths[i];
    if (w <= 0) continue;
    std::string text = slot.substr(at, size_t(w));
    at += size_t(w);
    if (text[0] == '\0') text.assign(size_t(w), ' ');
    qivlib::FormatStringIn(text, st.Catalog.CurrentSettings.EncryptedFlag);
    entry.Lines[i] = std::move(text);
  }
  entry.NextEntry = GetMbf(slot, at);
  entry.PrevEntry = GetMbf(slot, at + 4);
  entry.MemoNo = GetMbf(slot, at + 8);
  return -1;
}

void EncodeEntrySlot(const CurrentCatalog& cat, const EntryRecord& entry, const CatalogHeader& header, char* slot,
                     size_t slotSize, LineFilter filter) {
  std::memset(slot, 0, slotSize);
  unsigned char mbf[4];
  const auto putMbf = [&](size_t at, float v) {
    if (!qivlib::FloatToMbf(v, mbf)) mbf[0] = mbf[1] = mbf[2] = mbf[3] = 0;
    std::memcpy(slot + at, mbf, 4);
  };
  putMbf(0, entry.Status);
  const int16_t mode = filter.Mode.value_or(cat.CurrentSettings.EncryptedFlag);
  size_t at = 4;
  std::string filtered;
  for (size_t i = 0; i < kLineCount; ++i) {
    const int16_t w = header.LineLengths[i];
    if (w <= 0) continue;
    const std::string* text = &entry.Lines[i];
    if (mode != 0) {  // the filter is the identity in the one mode catalogs are opened in
      filtered = *text;
      qivlib::FormatStringOut(filtered, mode);
      text = &filtered;
    }
    const size_t n = std::min(text->size(), size_t(w));
    std::memcpy(slot + at, text->data(), n);
    std::memset(slot + at + n, ' ', size_t(w) - n);
    at += size_t(w);
  }
  putMbf(at, entry.NextEntry);
  putMbf(at + 4, entry.PrevEntry);
  putMbf(at + 8, entry.MemoNo);
}

int WriteEntry(CatalogChange& change, CatalogState& st, EntryRecord& entry, const CatalogHeader& header, float entryNo,
               int16_t fileNo, LineFilter filter) {
  if (GuardedFileNo(st, fileNo)) return 0;
  if (!change.Guards(fileNo)) return change.Report(plat::rterr::PermissionDenied);
  if (entryNo < 1) {
    Fail("Unable to read the selected catalog.");
    return 0;
  }
  const int32_t slotSize = RecordLengthFor(header);
  // A slot too small for the entry would spill into its neighbour.
  if (header.RecordLength < slotSize) return change.Report(plat::rterr::BadRecordLength);
  int64_t offset = 0;
  if (!SlotOffset(header, entryNo, offset)) return change.Report(plat::rterr::BadRecordNumber);

  std::string slot(size_t(slotSize), '\0');
  EncodeEntrySlot(st.Catalog, entry, header, slot.data(), slot.size(), filter);
  int32_t sum = 0;
  SumOfWidths(header, &sum);
  entry.Filler.assign(size_t(slotSize) - (size_t(sum) + 16), '\0');
  return change.Report(st.Files->WriteAt(fileNo, offset, slot.data(), slot.size()));
}

bool EntryWritesSkipped(const CatalogState& st, int16_t fileNo) { return GuardedFileNo(st, fileNo); }

int CutEntriesFile(CatalogChange& change, CatalogState& st, int16_t fileNo, int64_t length) {
  if (GuardedFileNo(st, fileNo)) return 0;
  if (!change.Guards(fileNo)) return plat::rterr::PermissionDenied;
  // Never into the header: the count and the widths stay.
  return st.Files->CutTo(fileNo, std::max<int64_t>(length, kHeaderSize));
}

namespace {
// The header with the numbering the file holds where that is the later
// one: a header read before another program's Eliminate Deleted never
// takes the file's numbering back.
// A header whose file cannot be read is not written: it might lower it.
int PutHeaderKeepingNumbering(CatalogState& st, int16_t fileNo, const CatalogHeader& header) {
  std::string raw;
  if (const int err = ReadBytes(*st.Files, fileNo, 0, raw, kHeaderSize)) return err;
  CatalogHeader h = header;
  SetNumbering(h, std::max(NumberingOf(header), NumberingOf(ParseHeader(raw))));
  return PutHeader(st, fileNo, h);
}
}  // namespace

int WriteCatalogHeader(CatalogChange& change, CatalogState& st, int16_t fileNo, const CatalogHeader& header) {
  if (GuardedFileNo(st, fileNo)) return 0;
  if (!change.Guards(fileNo)) return change.Report(plat::rterr::PermissionDenied);
  return change.Report(PutHeaderKeepingNumbering(st, fileNo, header));
}

int ReadCatalogHeader(plat::FileTable& files, int16_t fileNo, CatalogHeader& header) {
  std::string raw;
  if (const int err = ReadBytes(files, fileNo, 0, raw, kHeaderSize)) return err;
  header = ParseHeader(raw);
  header.EntryCount = HeldEntryCount(header, files.Lof(fileNo));
  return 0;
}

void StoreCatalogHeader(CatalogState& st, int16_t fileNo) {
  CatalogWriteLock lock(st.Files->PathOf(fileNo));
  CatalogHeader onFile;
  if (!lock.Held() || ReadCatalogHeader(*st.Files, fileNo, onFile) != 0) return;
  st.Catalog.CurrentHeader.EntryCount = onFile.EntryCount;
  PutHeaderKeepingNumbering(st, fileNo, st.Catalog.CurrentHeader);
}

void CloseCatalog(CatalogState& st, int16_t fileNo) {
  StoreCatalogHeader(st, fileNo);
  st.Files->Close(fileNo);
}

namespace {
// The settings of a definition file's first kSettingsEnd bytes b.
CatalogSettings SettingsOf(const std::string& b) { return settingsblock::Read(b.substr(kSettingsStart)); }
}  // namespace

CatalogSettings StoredCatalogSettings(plat::FileTable& files, const std::string& path) {
  // A definition file that cannot be opened reads like an empty one.
  std::string b(kSettingsEnd, '\0');
  if (const int16_t fileNo = OpenFileWithPrompt(files, path + ".SET", kModeBinary, 0, 0)) {
    ReadBytes(files, fileNo, 0, b, kSettingsEnd);
    files.Close(fileNo);
  }
  return SettingsOf(b);
}

void CopySortState(const CatalogSettings& from, CatalogSettings& to) {
  to.SortFlag = from.SortFlag;
  to.FirstSorted = from.FirstSorted;
  to.LastSorted = from.LastSorted;
  to.SortLevelCount = from.SortLevelCount;
  to.SortNames = from.SortNames;
}

// The one maker of a SettingsOnDisk: the read of a catalog's definition
// under its write lock.
struct UnderLockRead {
  static SettingsOnDisk Settings(const std::string& b) { return SettingsOnDisk(SettingsOf(b)); }
};

std::optional<StoredDefinition> ReadStoredDefinition(const CatalogWriteLock& lock, plat::FileTable& files,
                                                     const std::string& path) {
  if (!lock.Held()) return std::nullopt;
  const int fileNo = files.FreeFile();
  if (fileNo <= 0 || files.Open(fileNo, path + ".SET", plat::FileMode::Binary, plat::FileAccess::Read) != 0)
    return std::nullopt;
  std::string b;
  const int error = ReadBytes(files, int16_t(fileNo), 0, b, kSettingsEnd);
  files.Close(fileNo);
  if (error != 0) return std::nullopt;
  StoredDefinition stored{LineDefsOf(b), UnderLockRead::Settings(b), {}};
  stored.SortLines = SortLinesOf(stored.LineDefs, stored.Settings.Values());
  return stored;
}

bool TakeOverStoredSettings(CatalogState& st, SettingsParts parts) {
  const std::string stem = JoinPath(st.Paths.CatalogDir, st.Catalog.CatalogName);
  const CatalogWriteLock lock(stem + ".DAT");
  const std::optional<StoredDefinition> stored = ReadStoredDefinition(lock, *st.Files, stem);
  if (!stored) return false;
  st.Catalog.CurrentSettings.Adopt(parts, stored->Settings);
  st.Catalog.SortLines = SortLinesOf(st.Catalog.LineDefs, st.Catalog.CurrentSettings);
  return true;
}

std::array<int16_t, kLineCount> SortLinesOf(const LineDefTable& lineDefs, const CatalogSettings& s) {
  std::array<int16_t, kLineCount> lines{};
  for (int level = 0; s.SortFlag == 1.0f && level < s.SortLevelCount; ++level) {
    const std::string want = TrimRight(s.SortNames[size_t(s.SortLevelCount - 1 - level)]);
    int16_t line = -1;
    for (size_t j = 0; j < kLineCount && line < 0; ++j)
      if (TrimRight(lineDefs[j].Name) == want) line = int16_t(j);
    lines[size_t(level)] = line;
  }
  return lines;
}

CatalogSettings SortLevelsRenamed(CatalogSettings s, const LineDefTable& from, const LineDefTable& to) {
  const auto field = [](std::string_view name) { return Fixed(name, kLineNameSize); };
  for (int k = 0; k < s.SortLevelCount && k < kSortSlots; ++k) {
    std::string& level = s.SortNames[size_t(k)];
    for (size_t i = 0; i < kLineCount; ++i)
      if (field(from[i].Name) != field(to[i].Name) && field(level) == field(from[i].Name)) {
        level = field(to[i].Name);
        break;
      }
  }
  return s;
}

void FollowRenamedLines(const std::string& oldSet, std::string& newSet) {
  std::string before = oldSet;
  before.resize(std::max(before.size(), kSettingsEnd), '\0');
  const CatalogSettings held = SettingsOf(before);
  if (held.SortFlag != 1.0f || newSet.size() < kSettingsEnd) return;
  const CatalogSettings renamed = SortLevelsRenamed(held, LineDefsOf(before), LineDefsOf(newSet));
  if (renamed.SortNames == held.SortNames) return;
  std::string block = newSet.substr(kSettingsStart, settingsblock::kSize);
  settingsblock::Put(block, renamed, kSortOrderPart);
  newSet.replace(kSettingsStart, block.size(), block);
}

void UseCatalogSettings(CatalogState& st, const CatalogSettings& s) {
  st.Catalog.CurrentSettings.Load(s);
  if (s.SortFlag != 1.0f) return;
  const std::array<int16_t, kLineCount> lines = SortLinesOf(st.Catalog.LineDefs, s);
  std::copy_n(lines.begin(), s.SortLevelCount, st.Catalog.SortLines.begin());
}

void ReadCatalogSettings(CatalogState& st, const std::string& path) {
  UseCatalogSettings(st, StoredCatalogSettings(*st.Files, path));
}

SettingsChange SessionChange(const CatalogState& st, SettingsParts parts) {
  return SettingsChange{parts, st.Catalog.CurrentSettings.Values()};
}

// A write of the open catalog's parts that reached the file stores them.
static bool NoteStored(CatalogState& st, const std::string& name, const SettingsChange& change, int error) {
  if (error != 0) return false;
  if (name == st.Catalog.CatalogName) st.Catalog.CurrentSettings.Stored(change.Parts);
  return true;
}

bool WriteCatalogSettings(CatalogState& st, const std::string& name, const SettingsChange& change) {
  return NoteStored(st, name, change, WriteSettingsBlock(st, name, change, false));
}

bool StoreCatalogSettings(CatalogState& st, const std::string& name, const SettingsChange& change,
                          const std::string& notStored) {
  const int error = WriteSettingsBlock(st, name, change, true);
  if (NoteStored(st, name, change, error)) return true;
  plat::Ui().Message(WriteFailureText(JoinPath(st.Paths.CatalogDir, name + ".SET"), plat::RuntimeErrorText(error),
                                      notStored),
                     kProgramTitle, plat::MsgIcon::Exclamation);
  return false;
}

bool StoreUnstoredSettings(CatalogState& st, const std::string& name, const std::string& notStored) {
  const SettingsParts parts = st.Catalog.CurrentSettings.Unstored();
  if (parts == 0) return true;
  return StoreCatalogSettings(st, name, SessionChange(st, parts), notStored);
}

std::string WriteFailureText(const std::string& path, const std::string& reason, const std::string& notDone) {
  return "Unable to write " + path + ": " + reason + ". " + notDone;
}

std::string WriteFailureReason(const std::string& path, int err) {
  if (err == EACCES && FileIsReadOnly(path)) return "the file is read-only";
  return plat::RuntimeErrorText(plat::ErrnoToRuntimeError(err));
}

std::string SessionSettingsNotStored(const std::string& name) {
  return "The report, listing and search settings chosen for " + name + " in this session were not stored.";
}

std::string CalcLineValue(const CurrentCatalog& cat, const EntryRecord& entry, int lineIndex) {
  if (lineIndex < 0 || lineIndex >= kLineCount) return "";
  const LineFormula& f = cat.Formulas[size_t(lineIndex)];
  if (!f.Active || f.OperandA < 0 || f.OperandA >= kLineCount || f.OperandB < 0 || f.OperandB >= kLineCount) return "";
  const double a = float(plat::Val(TrimRight(entry.Lines[size_t(f.OperandA)])));
  const double b = float(plat::Val(TrimRight(entry.Lines[size_t(f.OperandB)])));
  double r = 0;
  switch (f.Operator) {
    case 0: r = a + b; break;
    case 1: r = a - b; break;
    case 2: r = a * b; break;
    case 3:
      if (b == 0) return "0";
      r = a / b;
      break;
    default: return "0";
  }
  const float v = float(r);
  // Beyond a single's range there is no number to show; the line says
  // "Overflow" instead of showing a wrong one.
  if (!std::isfinite(v)) return "Overflow";
  return plat::SingleToText(v);
}

int16_t IsKeyedLine(int16_t lineType) { return (lineType == 3 || lineType == 5) ? -1 : 0; }
int16_t IsTotaledLine(int16_t lineType) { return (lineType == 4 || lineType == 5) ? -1 : 0; }

void InitCatalogExtensions(CurrentCatalog& cat) { cat.CatalogExtensions = {".DAT", ".SET", ".MCR", ".MEM"}; }

std::string FileNameOfPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qiv
