#include "dbase/QIVDB3.h"

#include "storage/CatalogFiles.h"
#include "storage/SaveMark.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/ReplacementFile.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qiv {

using namespace DBFENG;

namespace {

// A failure of the engine: its text of err, then, on a line of its own,
// what was being done.
void ShowFailure(int16_t err, const std::string& phrase) {
  DbErrorText(err, Db3ErrorMessage);
  plat::Ui().Message(Db3ErrorMessage + "\n" + phrase, kProgramTitle, plat::MsgIcon::Exclamation);
}

// A failure of a file this exchange handles itself (the export's
// replacement, the new catalog's files): the system's reason for err. The
// engine's own text of a number would name a cause that is not this one
// (70 is its record lock).
void ShowFileFailure(int err, const std::string& phrase) {
  Db3ErrorMessage = "Error " + std::to_string(err) + "\n" + plat::RuntimeErrorText(err);
  plat::Ui().Message(Db3ErrorMessage + "\n" + phrase, kProgramTitle, plat::MsgIcon::Exclamation);
}

// The busy pointer for the length of a scope, restored on every way out.
struct BusyPointer {
  BusyPointer() { plat::Ui().SetBusy(true); }
  ~BusyPointer() { plat::Ui().SetBusy(false); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

// CatalogDir for the length of a scope (the new catalog's settings go
// into the folder the import works in).
struct FolderScope {
  FolderScope(CatalogState& st, const std::string& folder) : st_(st), saved_(st.Paths.CatalogDir) {
    st.Paths.CatalogDir = folder;
  }
  ~FolderScope() { st_.Paths.CatalogDir = saved_; }
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
  CatalogState& st_;
  std::string saved_;
};

std::string Padded(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  out.resize(n, ' ');
  return out;
}

bool ValidCatalogName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// A table Db3Create is writing: it goes under its own name only when
// Db3Close completes it, and never once a record could not be written.
struct PendingTable {
  std::unique_ptr<ReplacementFile> file;
  std::string path;     // the table it is to replace, as the messages name it
  bool failed = false;  // a record was lost; its message has been shown
};

// The tables being written, by handle.
std::map<int16_t, PendingTable>& PendingTables() {
  static std::map<int16_t, PendingTable> tables;
  return tables;
}

PendingTable* Pending(int16_t handle) {
  auto it = PendingTables().find(handle);
  return it == PendingTables().end() ? nullptr : &it->second;
}

// The file the engine makes of path: its own name upper-cased, ".DBF"
// added when it has no extension.
std::string TableFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string name = plat::AnsiUpperCase(slash == std::string::npos ? path : path.substr(slash + 1));
  if (name.find('.') == std::string::npos) name += ".DBF";
  return dir + name;
}

// The record count the header of the table at path states (unsigned on
// disk), 0 when it cannot be read.
int64_t DeclaredRecords(const std::string& path) {
  const int fd = plat::io::OpenRegular(path, O_RDONLY);
  if (fd < 0) return 0;
  unsigned char b[8] = {};
  const ssize_t n = plat::io::ReadAt(fd, b, sizeof b, 0);
  ::close(fd);
  if (n != ssize_t(sizeof b)) return 0;
  return int64_t(b[4]) | int64_t(b[5]) << 8 | int64_t(b[6]) << 16 | int64_t(b[7]) << 24;
}

// The code page of a table's text, from the language-driver byte of its
// header (offset 29); nullptr where the text is taken as it stands: the
// catalog's own Windows-1252, no mark at all (0, as our export writes) and
// marks of pages this system cannot convert.
const char* TableCodePage(const std::string& path) {
  const int fd = plat::io::OpenRegular(path, O_RDONLY);
  if (fd < 0) return nullptr;
  unsigned char driver = 0;
  const ssize_t n = plat::io::ReadAt(fd, &driver, 1, 29);
  ::close(fd);
  if (n != 1) return nullptr;
  switch (driver) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B: return "CP437";
    case 0x02:
    case 0x0A:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37: return "CP850";
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x40:
    case 0x64:
    case 0x87: return "CP852";
    case 0x24: return "CP860";
    case 0x67: return "CP861";
    case 0x1C:
    case 0x6C: return "CP863";
    case 0x08:
    case 0x17:
    case 0x66: return "CP865";
    case 0x26:
    case 0x65: return "CP866";
    case 0x6A:
    case 0x86: return "CP737";
    case 0x6B:
    case 0x88: return "CP857";
    case 0x50:
    case 0x7C: return "CP874";
    case 0x13:
    case 0x7B: return "CP932";
    case 0x4D:
    case 0x7A: return "CP936";
    case 0x4E:
    case 0x79: return "CP949";
    case 0x4F:
    case 0x78: return "CP950";
    case 0xC8: return "CP1250";
    case 0xC9: return "CP1251";
    case 0xCB: return "CP1253";
    case 0xCA: return "CP1254";
    case 0x7D: return "CP1255";
    case 0x7E: return "CP1256";
    case 0xCC: return "CP1257";
    case 0x04: return "MACINTOSH";
    case 0x96: return "MAC-CYRILLIC";
    case 0x97: return "MAC-CENTRALEUROPE";
    default: return nullptr;  // 0x03, 0x57, 0x58, 0x59: Windows-1252 already
  }
}

// Field texts from a table's code page into the catalog's Windows-1252. A
// character 1252 cannot hold, and a byte that is no character of the
// table's page, becomes "?"; a text keeps its length in bytes (a
// double-byte character that becomes one "?" leaves a blank at the end).
class TableText {
public:
  explicit TableText(const char* page) {
    if (page) cd_ = iconv_open("UTF-32LE", page);
  }
  ~TableText() {
    if (cd_ != iconv_t(-1)) iconv_close(cd_);
  }
  TableText(const TableText&) = delete;
  TableText& operator=(const TableText&) = delete;

  // Whether the table's page is converted at all.
  bool Converts() const { return cd_ != iconv_t(-1); }

  std::string ToCatalog(const std::string& text) {
    if (!Converts()) return text;
    bool plain = true;
    for (char c : text) plain = plain && uint8_t(c) < 0x80;
    if (plain) return text;  // every one of these pages is ASCII below 0x80
    std::string out;
    out.reserve(text.size());
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (inLeft > 0) {
      char32_t chars[64];
      char* o = reinterpret_cast<char*>(chars);
      size_t outLeft = sizeof chars;
      const size_t r = iconv(cd_, &in, &inLeft, &o, &outLeft);
      const int why = errno;
      const size_t got = (sizeof chars - outLeft) / sizeof(char32_t);
      for (size_t k = 0; k < got; ++k) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(&chars[k]);
        const char32_t c = char32_t(b[0]) | char32_t(b[1]) << 8 | char32_t(b[2]) << 16 | char32_t(b[3]) << 24;
        const int ansi = plat::UnicodeToAnsi(c);
        out += ansi < 0 ? '?' : char(ansi);
      }
      if (r == size_t(-1) && why != E2BIG) {
        // No character of the page (or cut short at the end): one "?"
        // for the byte, and on after it.
        out += '?';
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    if (out.size() < text.size()) out.resize(text.size(), ' ');
    return out;
  }

private:
  iconv_t cd_ = iconv_t(-1);
};

// The line each export field was made from: the k-th line in use.
std::vector<int> ExportLines(const CatalogHeader& header) {
  std::vector<int> lines;
  for (int i = 0; i < kLineCount; ++i)
    if (header.LineLengths[size_t(i)] != 0) lines.push_back(i);
  return lines;
}

}  // namespace

// ---- Export --------------------------------------------------------------

void Db3ExportDialog(CatalogState& st, std::string& name, const Db3NamePrompt& prompt) {
  name.clear();
  const std::optional<std::string> answer =
      prompt("DBASE III Export", "Enter DBASEIII File Name, Extension will be .DBF", st.Catalog.CatalogName, "0");
  if (!answer) return;
  // The engine makes the file under the upper-cased name; asking about and
  // later deleting any other spelling would miss it.
  const std::string typed = plat::AnsiUpperCase(*answer);
  if (typed.empty()) return;
  const std::string path = Db3ExportPath(st.Paths, typed);
  if (FileExists(path)) {
    const plat::MsgResult r = plat::Ui().MessageBox("DBASE III File: " + path + " already exists, OVERWRITE?",
                                                    kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    if (r != plat::MsgResult::Yes) return;
  }
  name = typed;
}

std::string Db3ExportPath(const ProgramPaths& paths, const std::string& name) {
  return JoinPath(paths.ProgramDir, name + ".DBF");
}

void Db3FieldName(std::string& name) {
  size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  std::string out = name.substr(0, std::min<size_t>(n, 10));
  for (char& c : out) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    else c = '_';
  }
  name = out;
}

void Db3Create(const std::string& path, FieldList& fieldList, int16_t& handle) {
  // The table is made beside the old one and replaces it at Db3Close: a
  // failure on the way leaves the old file as it was.
  const std::string target = TableFileName(path);
  auto table = std::make_unique<ReplacementFile>(target);
  handle = -1;
  if (!table->Ready()) {
    ShowFileFailure(table->Error(), "When Creating DBaseIII File: " + path);
    return;
  }
  int16_t err = 0;
  handle = 0;
  std::string p = table->TempPath();
  DbCreate(p, handle, fieldList, 6, err);
  if (err) {
    ShowFailure(err, "When Creating DBaseIII File: " + path);
    handle = -1;
    return;
  }
  PendingTables()[handle] = PendingTable{std::move(table), target, false};
}

void Db3CreateFromCatalog(const CurrentCatalog& cat, const std::string& path, int16_t& handle, int16_t& fieldCount) {
  FieldList fieldList(size_t(kLineCount) + 1);
  int16_t count = 0;
  for (int i : ExportLines(cat.CurrentHeader)) {
    ++count;
    auto& row = fieldList[size_t(count)];
    row[1] = "0";
    row[2] = std::to_string(cat.CurrentHeader.LineLengths[size_t(i)]);
    row[3] = "C";
    std::string fieldName = cat.LineDefs[size_t(i)].Name;
    Db3FieldName(fieldName);
    row[4] = fieldName;
  }
  fieldList[0][0] = std::to_string(count);
  fieldCount = count;
  Db3Create(path, fieldList, handle);
}

bool Db3WriteEntry(const CurrentCatalog& cat, ReportOutput& output, const EntryRecord& entry, int16_t handle,
                   int16_t fieldCount) {
  const std::vector<int> lines = ExportLines(cat.CurrentHeader);
  const int n = std::clamp<int>(fieldCount, 0, int(lines.size()));
  std::vector<std::string> values(size_t(kLineCount) + 1);
  for (int k = 1; k <= n; ++k) {
    const int line = lines[size_t(k - 1)];
    values[size_t(k)] = cat.Formulas[size_t(line)].Active ? CalcLineValue(cat, entry, line) : entry.Lines[size_t(line)];
  }
  // The totals count what the table received: values are read before the
  // append (which replaces value 0 with the record) and added after it.
  std::array<float, kLineCount> adds{};
  for (int k = 1; k <= n; ++k) {
    const int line = lines[size_t(k - 1)];
    // What the field holds: a calculated value longer than the line is cut.
    const size_t width = size_t(std::max<int16_t>(cat.CurrentHeader.LineLengths[size_t(line)], 0));
    if (IsTotaledLine(cat.LineDefs[size_t(line)].LineType) == -1)
      adds[size_t(line)] = float(plat::Val(std::string_view(values[size_t(k)]).substr(0, width)));
  }
  // A table that has lost a record is not completed: the rest of the walk
  // adds nothing to it and says nothing more (a full disk would otherwise
  // give one box per entry).
  PendingTable* table = Pending(handle);
  if (table && table->failed) return false;
  int16_t err = 0;
  int16_t count = int16_t(n);
  int32_t recno = 0;
  int16_t h = handle;
  DbAppend(h, err, count, values, recno);
  if (err) {
    ShowFailure(err, "When Writing DBaseIII File: " + (table ? table->path : std::string()));
    if (table) table->failed = true;
    return false;
  }
  output.DbfRecordCount = recno;
  for (int i = 0; i < kLineCount; ++i)
    if (adds[size_t(i)] != 0) output.LineTotals[size_t(i)] = output.LineTotals[size_t(i)] + adds[size_t(i)];
  return true;
}

bool Db3Close(int16_t& handle) {
  int16_t err = 0;
  PendingTable table;
  if (auto it = PendingTables().find(handle); it != PendingTables().end()) {
    table = std::move(it->second);
    PendingTables().erase(it);
  }
  // A table that lost a record is dropped (its message has been shown): the
  // old file stays.
  DbClose(handle, err, table.failed ? 2 : 0);
  handle = -1;
  if (table.failed) return false;
  const std::string phrase = "When Closing DBIII File" + (table.path.empty() ? std::string() : ": " + table.path);
  if (err) {
    ShowFailure(err, phrase);
    return false;
  }
  if (table.file && !table.file->Commit()) {
    ShowFileFailure(table.file->Error(), phrase);
    return false;
  }
  return true;
}

Db3CatalogExport Db3ExportCatalog(CatalogState& st, int16_t fileNo, const std::string& path) {
  Db3CatalogExport result;
  int16_t handle = -1, fieldCount = 0;
  Db3CreateFromCatalog(st.Catalog, path, handle, fieldCount);
  if (handle == -1) return result;
  st.Output.LineTotals.fill(0);
  EntryScanner scan(st, st.Catalog.CurrentHeader, fileNo);
  const int64_t last = HeldEntries(st.Catalog.CurrentHeader, st.Files->Lof(fileNo));
  bool lost = false;  // a record could not be written: the table is not kept
  for (int64_t n = 1; n <= last && result.Unread == 0 && !lost; ++n) {
    EntryRecord e;
    if (scan.Read(e, n) != -1) result.Unread = n;
    else if (Db3WriteEntry(st.Catalog, st.Output, e, handle, fieldCount)) ++result.Entries;
    else lost = true;
  }
  if (result.Unread) {
    Db3Discard(handle);
    return result;
  }
  result.Written = Db3Close(handle);
  return result;
}

void Db3Discard(int16_t& handle) {
  int16_t err = 0;
  DbClose(handle, err, 0);
  PendingTables().erase(handle);  // the table made goes, the old one stays
  handle = -1;
}

// ---- Import --------------------------------------------------------------

bool Db3OpenForImport(std::string& path, int16_t& handle, FieldList& fieldList, int32_t& recordCount) {
  fieldList.assign(1, {});
  fieldList[0][0] = "0";
  recordCount = 0;
  int16_t err = 0;
  int16_t type = 3;
  handle = 0;
  DbOpen(handle, err, path, type, 4);
  if (err) {
    ShowFailure(err, "When Opening DBaseIII File: " + path);
    handle = -1;
    return false;
  }
  auto fail = [&](int16_t e, const std::string& phrase) {
    ShowFailure(e, phrase + path);
    int16_t closeErr = 0;
    DbClose(handle, closeErr, 2);
    handle = -1;
    fieldList.assign(1, {});
    fieldList[0][0] = "0";
    recordCount = 0;
    return false;
  };
  int16_t memo = 0, fields = 0, recordLength = 0;
  std::string updated;
  DbTableInfo(handle, err, type, memo, recordCount, fields, recordLength, updated);
  if (err) return fail(err, "When Reading Header of DBaseIII File: ");
  // The engine reads no record longer than this: the table says so at once,
  // before a catalog is made for records that cannot come in.
  if (recordLength > kLongestRecord) return fail(dberr::RecordTooLong, "When Reading Header of DBaseIII File: ");
  fields = std::max<int16_t>(fields, 0);
  fieldList.assign(size_t(fields) + 1, {});
  fieldList[0][0] = std::to_string(fields);
  for (int16_t k = 1; k <= fields; ++k) {
    int16_t no = k, width = 0, decimals = 0;
    std::string name, fieldType;
    DbFieldInfo(handle, err, no, name, fieldType, width, decimals);
    if (err) return fail(err, "When Reading Header of DBaseIII File: ");
    auto& row = fieldList[size_t(k)];
    row[2] = std::to_string(width);
    row[3] = fieldType;
    row[4] = name;
  }
  return true;
}

bool Db3Import(CatalogState& st, const std::string& path, const std::string& catalogName) {
  return Db3Import(st, path, catalogName, st.Paths.CatalogDir);
}

namespace {

// A catalog takes its lines from a table's first 20 fields.
constexpr int kImportedFields = kLineCount - 1;

// The fields past those a catalog takes, as the import's message names
// them ("" when there are none): the numbers, and the first few names.
std::string FieldsLeftOut(const FieldList& fieldList) {
  const int fields = std::min(int(plat::Val(fieldList[0][0])), int(fieldList.size()) - 1);
  if (fields <= kImportedFields) return {};
  constexpr int kNamesShown = 5;
  std::string names;
  for (int k = kImportedFields + 1; k <= fields && k <= kImportedFields + kNamesShown; ++k) {
    std::string name = fieldList[size_t(k)][4];
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    names += (names.empty() ? "" : ", ") + name;
  }
  if (fields > kImportedFields + kNamesShown)
    names += " and " + std::to_string(fields - kImportedFields - kNamesShown) + " more";
  const std::string first = std::to_string(kImportedFields + 1);
  const std::string which = fields == kImportedFields + 1
                                ? "Field " + first + " (" + names + ") was"
                                : "Fields " + first + " to " + std::to_string(fields) + " (" + names + ") were";
  return which + " not imported: a catalog takes its lines from the first " + std::to_string(kImportedFields) +
         " fields.";
}

// Whether record r of the table open as handle carries the deletion mark
// ("*"); a record that cannot be read carries none.
bool MarkedDeleted(int16_t handle, int32_t r) {
  int16_t err = 0;
  int32_t recno = r;
  std::string record;
  DbGetRecord(handle, err, recno, record);
  return err == 0 && !record.empty() && record[0] == '*';
}

// The records of the table that carry the deletion mark.
int64_t CountDeletedRecords(int16_t handle, int32_t recordCount) {
  int64_t deleted = 0;
  for (int32_t r = 1; r <= recordCount; ++r) deleted += MarkedDeleted(handle, r) ? 1 : 0;
  return deleted;
}

// What the import's message says of the records marked deleted ("" when
// there are none): they come in as deleted entries, kept and not shown.
std::string DeletedRecordsLine(int64_t deleted) {
  if (deleted <= 0) return {};
  const bool one = deleted == 1;
  return std::to_string(deleted) + " of them " + (one ? "is" : "are") + " marked deleted in the table: " +
         (one ? "it is imported as a deleted entry" : "they are imported as deleted entries") +
         ", which View > Find Deleted shows and Edit > Undelete Entry brings back.";
}

// One import of a table as a new catalog, in its steps. What the import
// made goes again when a step fails: a catalog without its entries (or of
// blank entries only) would claim records it does not hold.
class TableImport {
public:
  TableImport(CatalogState& st, const std::string& catalogName, const std::string& folder)
      : st_(st), name_(catalogName), folder_(folder), stem_(JoinPath(folder.empty() ? "/" : folder, catalogName)) {}

  // The new catalog's files, definition and header from the table's
  // fields; its entries file open. False after the message.
  bool MakeCatalog(const FieldList& fieldList, int32_t recordCount) {
    if (!CreateFiles()) return false;
    bool defaultsWritten;
    {
      FolderScope scope(st_, folder_);
      defaultsWritten = NewCatalogDefaults(st_, name_, lineDefs_, header_);
    }
    if (!defaultsWritten) return WriteFailed(LastSystemError(), stem_ + ".SET");
    DefineLines(fieldList, recordCount);
    if (const int e = CreateCatalog(st_, stem_, lineDefs_, header_); e != 0) return WriteFailed(e, stem_);
    // A failed open has said why where it can (the file-error box).
    fileNo_ = OpenFileWithPrompt(*st_.Files, stem_ + ".DAT", kModeBinary, header_.RecordLength, 0);
    if (fileNo_ == 0) return false;
    // The entries, then the count that takes them in, as one change.
    change_.emplace(st_, fileNo_, MarkedChange::Save);
    return change_->Held() || WriteFailed(change_->Error(), stem_ + ".DAT");
  }

  // Entry r from record r, for every record. False after the message when
  // an entry could not be written; the unreadable records are counted.
  bool ImportRecords(int16_t handle, int32_t recordCount, const std::string& tablePath);
  // The entries file closed; false after the message.
  bool CloseEntries() {
    const int counted = WriteCatalogHeader(*change_, st_, fileNo_, header_);
    change_.reset();
    if (counted != 0) return WriteFailed(counted, stem_ + ".DAT");
    const int e = st_.Files->Close(fileNo_);
    fileNo_ = 0;
    return e == 0 || WriteFailed(e, stem_ + ".DAT");
  }
  void Remove() {
    change_.reset();
    ::unlink(SaveMarkPath(folder_.empty() ? "/" : folder_, name_).c_str());
    if (fileNo_) st_.Files->Close(fileNo_);
    fileNo_ = 0;
    std::remove((stem_ + ".DAT").c_str());
    std::remove((stem_ + ".SET").c_str());
  }
  int64_t Unread() const { return unread_; }
  int16_t FirstError() const { return firstError_; }

private:
  // Both files made (or found) first, so that a folder or disk that takes
  // no new file is told with the system's reason before anything else.
  bool CreateFiles() {
    for (const char* ext : {".SET", ".DAT"}) {
      const int fd = plat::io::OpenRegular(stem_ + ext, O_WRONLY | O_CREAT);
      if (fd < 0) return WriteFailed(plat::ErrnoToRuntimeError(errno), stem_ + ext);
      ::close(fd);
    }
    return true;
  }
  static int LastSystemError() {
    const int e = plat::ErrnoToRuntimeError(errno);
    return e != 0 ? e : plat::rterr::DeviceIOError;
  }
  bool WriteFailed(int e, const std::string& file) {
    plat::Ui().Message("Error " + std::to_string(e) + "\n" + plat::RuntimeErrorText(e) +
                           "\nWhen Writing Catalog: " + file,
                       kProgramTitle, plat::MsgIcon::Exclamation);
    return false;
  }
  void DefineLines(const FieldList& fieldList, int32_t recordCount);

  CatalogState& st_;
  const std::string name_, folder_, stem_;
  LineDefTable lineDefs_;
  CatalogHeader header_;
  int16_t fileNo_ = 0;
  std::optional<CatalogChange> change_;
  int m_ = 0;  // the lines taken from fields
  int64_t unread_ = 0;
  int16_t firstError_ = 0;
};

void TableImport::DefineLines(const FieldList& fieldList, int32_t recordCount) {
  m_ = std::clamp(int(plat::Val(fieldList[0][0])), 0, kImportedFields);
  header_.EntryCount = float(recordCount);
  int32_t sum = 0;
  for (int i = 0; i < kLineCount; ++i) {
    LineDef& def = lineDefs_[size_t(i)];
    def.LineType = kLinePlain;
    if (i < m_) {
      const auto& row = fieldList[size_t(i) + 1];
      def.Name = Padded(row[4], kLineNameSize);
      const int16_t width = int16_t(plat::Val(row[2]));
      header_.LineLengths[size_t(i)] = width;
      sum += width;
    } else {
      def.Name = Padded("LINE " + std::to_string(i + 1), kLineNameSize);
      header_.LineLengths[size_t(i)] = 0;
    }
  }
  header_.RecordLength = int16_t(std::max<int32_t>(17 + sum, kHeaderSize));
  // A new catalog has no calculated line.
  for (LineFormula& f : st_.Catalog.Formulas) f = LineFormula{};
}

bool TableImport::ImportRecords(int16_t handle, int32_t recordCount, const std::string& tablePath) {
  TableText tableText(TableCodePage(tablePath));
  // A table that cannot be read record by record says so once, not once
  // per record: the first failure is shown, the rest are counted.
  std::vector<std::string> texts;
  for (int32_t r = 1; r <= recordCount; ++r) {
    EntryRecord entry;
    int16_t err = 0, count = 0;
    int32_t recno = r;
    DbReadFields(handle, err, count, texts, recno);
    if (err) {
      if (unread_++ == 0) {
        firstError_ = err;
        ShowFailure(err, "When Reading DBaseIII File: " + tablePath);
      }
    } else {
      for (int i = 0; i < m_ && size_t(i) + 1 < texts.size(); ++i)
        entry.Lines[size_t(i)] = tableText.ToCatalog(texts[size_t(i) + 1]);
    }
    // A record the table's owner deleted stays deleted: kept, and found
    // only by Find Deleted and Undelete.
    const bool deleted =
        err == 0 ? !texts.empty() && !texts[0].empty() && texts[0][0] == '*' : MarkedDeleted(handle, r);
    entry.Status = deleted ? kStatusDeleted : kStatusActive;
    entry.NextEntry = entry.PrevEntry = entry.MemoNo = 0;
    if (const int e = WriteEntry(*change_, st_, entry, header_, float(r), fileNo_); e != 0)
      return WriteFailed(e, stem_ + ".DAT");
  }
  return true;
}

// What a table shorter than its header, or one of unreadable records only,
// gave: said here. False when no catalog is kept.
bool TellWhatWasRead(const TableImport& import, const std::string& tablePath, int32_t recordCount) {
  // A header may claim more records than the file holds (the last one cut
  // short, or a count of billions): the records there are imported, the
  // rest are reported; with none there the import failed.
  const int64_t declared = DeclaredRecords(tablePath);
  if (declared > recordCount) {
    plat::Ui().Message(std::to_string(declared - recordCount) + " records of " + tablePath +
                           " could not be read: the file is shorter than its header says.",
                       kProgramTitle, recordCount > 0 ? plat::MsgIcon::Information : plat::MsgIcon::Exclamation);
  }
  const int64_t unread = import.Unread();
  // Records were declared and not one could be read: nothing was imported.
  if (declared > 0 && unread == recordCount) {
    if (unread > 0)
      plat::Ui().Message(std::to_string(unread) + " records of " + tablePath +
                             " could not be read; no catalog was made.",
                         kProgramTitle, plat::MsgIcon::Exclamation);
    return false;
  }
  if (unread > 1) {
    DbErrorText(import.FirstError(), Db3ErrorMessage);
    plat::Ui().Message(std::to_string(unread) + " records of " + tablePath +
                           " could not be read; their entries are blank.",
                       kProgramTitle, plat::MsgIcon::Exclamation);
  }
  return true;
}

}  // namespace

bool Db3Import(CatalogState& st, const std::string& path, const std::string& catalogName, const std::string& folder) {
  if (!ValidCatalogName(catalogName)) return false;
  if (const std::string why = SharedIndexNamesRefusal(folder, catalogName); !why.empty()) {
    plat::Ui().Message(why + " Nothing was imported.", kProgramTitle, plat::MsgIcon::Exclamation);
    return false;
  }
  BusyPointer busy;
  std::string tablePath = path;
  int16_t handle = -1;
  FieldList fieldList;
  int32_t recordCount = 0;
  if (!Db3OpenForImport(tablePath, handle, fieldList, recordCount)) return false;
  TableImport import(st, catalogName, folder);
  auto abandon = [&] {
    import.Remove();
    Db3Close(handle);
    return false;
  };
  // The count is told once the catalog that takes the records is there.
  if (!import.MakeCatalog(fieldList, recordCount)) return abandon();
  // The count, how many of them are deleted, and the fields the catalog
  // has no line for.
  std::string told = "DBASE contains " + std::to_string(recordCount) + " Records";
  for (const std::string& line :
       {DeletedRecordsLine(CountDeletedRecords(handle, recordCount)), FieldsLeftOut(fieldList)})
    if (!line.empty()) told += "\n" + line;
  plat::Ui().Message(told, kProgramTitle);
  if (!import.ImportRecords(handle, recordCount, tablePath) || !import.CloseEntries()) return abandon();
  Db3Close(handle);
  if (TellWhatWasRead(import, tablePath, recordCount)) return true;
  import.Remove();
  return false;
}

}  // namespace qiv
