#include "dbase/QIVDB3.h"

#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/ReplacementFile.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace qiv {

using namespace DBFENG;

namespace {

// A failure: the engine's text of err, then what was being done.
void ShowFailure(int16_t err, const std::string& phrase) {
  DbErrorText(err, Db3ErrorMessage);
  plat::Ui().Message(Db3ErrorMessage + phrase, kProgramTitle, plat::MsgIcon::Exclamation);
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
  FolderScope(CatalogState& st, const std::string& folder) : st_(st), saved_(st.CatalogDir) {
    st.CatalogDir = folder;
  }
  ~FolderScope() { st_.CatalogDir = saved_; }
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
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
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
      prompt("DBASE III Export", "Enter DBASEIII File Name, Extension will be .DBF", st.CatalogName, "0");
  if (!answer) return;
  // The engine makes the file under the upper-cased name; asking about and
  // later deleting any other spelling would miss it.
  const std::string typed = plat::AnsiUpperCase(*answer);
  if (typed.empty()) return;
  const std::string path = Db3ExportPath(st, typed);
  if (FileExists(path)) {
    const plat::MsgResult r = plat::Ui().MessageBox("DBASE III File: " + path + " already exists, OVERWRITE?",
                                                    kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    if (r != plat::MsgResult::Yes) return;
  }
  name = typed;
}

std::string Db3ExportPath(const CatalogState& st, const std::string& name) {
  return JoinPath(st.ProgramDir, name + ".DBF");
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
  int16_t err = table->Ready() ? 0 : int16_t(table->Error());
  handle = 0;
  if (!err) {
    std::string p = table->TempPath();
    DbCreate(p, handle, fieldList, 6, err);
  }
  if (err) {
    ShowFailure(err, "When Creating DBaseIII File: " + path);
    handle = -1;
    return;
  }
  PendingTables()[handle] = PendingTable{std::move(table), target, false};
}

void Db3CreateFromCatalog(CatalogState& st, const std::string& path, int16_t& handle, int16_t& fieldCount) {
  FieldList fieldList(size_t(kLineCount) + 1);
  int16_t count = 0;
  for (int i : ExportLines(st.CurrentHeader)) {
    ++count;
    auto& row = fieldList[size_t(count)];
    row[1] = "0";
    row[2] = std::to_string(st.CurrentHeader.LineLengths[size_t(i)]);
    row[3] = "C";
    std::string fieldName = st.LineDefs[size_t(i)].Name;
    Db3FieldName(fieldName);
    row[4] = fieldName;
  }
  fieldList[0][0] = std::to_string(count);
  fieldCount = count;
  Db3Create(path, fieldList, handle);
}

bool Db3WriteEntry(CatalogState& st, const EntryRecord& entry, int16_t handle, int16_t fieldCount) {
  const std::vector<int> lines = ExportLines(st.CurrentHeader);
  const int n = std::clamp<int>(fieldCount, 0, int(lines.size()));
  std::vector<std::string> values(size_t(kLineCount) + 1);
  for (int k = 1; k <= n; ++k) {
    const int line = lines[size_t(k - 1)];
    values[size_t(k)] = st.Formulas[size_t(line)].Active ? CalcLineValue(st, entry, line) : entry.Lines[size_t(line)];
  }
  // The totals count what the table received: values are read before the
  // append (which replaces value 0 with the record) and added after it.
  std::array<float, kLineCount> adds{};
  for (int k = 1; k <= n; ++k) {
    const int line = lines[size_t(k - 1)];
    // What the field holds: a calculated value longer than the line is cut.
    const size_t width = size_t(std::max<int16_t>(st.CurrentHeader.LineLengths[size_t(line)], 0));
    if (IsTotaledLine(st.LineDefs[size_t(line)].LineType) == -1)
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
  st.Output.DbfRecordCount = recno;
  for (int i = 0; i < kLineCount; ++i)
    if (adds[size_t(i)] != 0) st.Output.LineTotals[size_t(i)] = st.Output.LineTotals[size_t(i)] + adds[size_t(i)];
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
  if (!err && table.file && !table.file->Commit()) err = int16_t(table.file->Error());
  if (err) {
    ShowFailure(err, "When Closing DBIII File" + (table.path.empty() ? std::string() : ": " + table.path));
    return false;
  }
  return true;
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
  if (err) return fail(err, "When Reading Header ofDBaseIII File: ");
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
  return Db3Import(st, path, catalogName, st.CatalogDir);
}

bool Db3Import(CatalogState& st, const std::string& path, const std::string& catalogName,
               const std::string& folder) {
  if (!ValidCatalogName(catalogName)) return false;
  BusyPointer busy;
  std::string tablePath = path;
  int16_t handle = -1;
  FieldList fieldList;
  int32_t recordCount = 0;
  if (!Db3OpenForImport(tablePath, handle, fieldList, recordCount)) return false;

  plat::Ui().Message("DBASE contains " + std::to_string(recordCount) + " Records", kProgramTitle);

  const int fields = int(plat::Val(fieldList[0][0]));
  const int m = std::clamp(fields, 0, 20);
  LineDefTable lineDefs;
  CatalogHeader header;
  const std::string stem = JoinPath(folder.empty() ? "/" : folder, catalogName);
  // What the import made goes again when it fails: a catalog without its
  // entries (or of blank entries only) would claim records it does not hold.
  auto removeCatalog = [&] {
    std::remove((stem + ".DAT").c_str());
    std::remove((stem + ".SET").c_str());
  };
  auto writeFailure = [&](int e, const std::string& file) {
    plat::Ui().Message("Error " + std::to_string(e) + "\n" + plat::RuntimeErrorText(e) + " When Writing Catalog: " + file,
                       kProgramTitle, plat::MsgIcon::Exclamation);
  };
  bool defaultsWritten;
  {
    FolderScope scope(st, folder);
    defaultsWritten = NewCatalogDefaults(st, catalogName, lineDefs, header);
  }
  const int defaultsError = defaultsWritten ? 0 : plat::ErrnoToRuntimeError(errno);
  header.EntryCount = float(recordCount);
  int32_t sum = 0;
  for (int i = 0; i < kLineCount; ++i) {
    LineDef& def = lineDefs[size_t(i)];
    def.LineType = kLinePlain;
    if (i < m) {
      const auto& row = fieldList[size_t(i) + 1];
      def.Name = Padded(row[4], kLineNameSize);
      const int16_t width = int16_t(plat::Val(row[2]));
      header.LineLengths[size_t(i)] = width;
      sum += width;
    } else {
      def.Name = Padded("LINE " + std::to_string(i + 1), kLineNameSize);
      header.LineLengths[size_t(i)] = 0;
    }
  }
  header.RecordLength = int16_t(std::max<int32_t>(17 + sum, kHeaderSize));
  // A new catalog has no calculated line.
  for (LineFormula& f : st.Formulas) f = LineFormula{};

  auto abandon = [&] {
    removeCatalog();
    Db3Close(handle);
    return false;
  };
  if (!defaultsWritten) {
    writeFailure(defaultsError, stem + ".SET");
    return abandon();
  }
  if (const int e = CreateCatalog(st, stem, lineDefs, header); e != 0) {
    writeFailure(e, stem);
    return abandon();
  }
  const int16_t fileNo = OpenFileWithPrompt(*st.Files, stem + ".DAT", kModeBinary, header.RecordLength, 0);
  if (fileNo == 0) return abandon();

  // A table that cannot be read record by record says so once, not once
  // per record: the first failure is shown, the rest are counted.
  int64_t unread = 0;
  int16_t firstError = 0;
  std::vector<std::string> texts;
  for (int32_t r = 1; r <= recordCount; ++r) {
    EntryRecord entry;
    int16_t err = 0, count = 0;
    int32_t recno = r;
    DbReadFields(handle, err, count, texts, recno);
    if (err) {
      if (unread == 0) {
        firstError = err;
        ShowFailure(err, " When Reading DBaseIII File: " + tablePath);
      }
      ++unread;
    } else {
      for (int i = 0; i < m && size_t(i) + 1 < texts.size(); ++i) entry.Lines[size_t(i)] = texts[size_t(i) + 1];
    }
    entry.Status = kStatusActive;
    entry.NextEntry = entry.PrevEntry = entry.MemoNo = 0;
    if (const int e = WriteEntry(st, entry, header, float(r), fileNo); e != 0) {
      st.Files->Close(fileNo);
      writeFailure(e, stem + ".DAT");
      return abandon();
    }
  }
  if (const int e = st.Files->Close(fileNo); e != 0) {
    writeFailure(e, stem + ".DAT");
    return abandon();
  }
  Db3Close(handle);
  // A header may claim more records than the file holds (the last one cut
  // short, or a count of billions): the records there are imported, the
  // rest are reported; with none there the import failed.
  const int64_t declared = DeclaredRecords(tablePath);
  if (declared > recordCount) {
    plat::Ui().Message(std::to_string(declared - recordCount) + " records of " + tablePath +
                           " could not be read: the file is shorter than its header says.",
                       kProgramTitle, recordCount > 0 ? plat::MsgIcon::Information : plat::MsgIcon::Exclamation);
  }
  // Records were declared and not one could be read: nothing was imported,
  // and the catalog made for them goes.
  if (declared > 0 && unread == recordCount) {
    if (unread > 0)
      plat::Ui().Message(std::to_string(unread) + " records of " + tablePath + " could not be read; no catalog was made.",
                         kProgramTitle, plat::MsgIcon::Exclamation);
    removeCatalog();
    return false;
  }
  if (unread > 1) {
    DbErrorText(firstError, Db3ErrorMessage);
    plat::Ui().Message(std::to_string(unread) + " records of " + tablePath +
                           " could not be read; their entries are blank.",
                       kProgramTitle, plat::MsgIcon::Exclamation);
  }
  return true;
}

}  // namespace qiv
