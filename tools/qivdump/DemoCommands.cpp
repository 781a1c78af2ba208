#include "Failure.h"
#include "DemoCommands.h"
#include "LineArgs.h"

#include "qivlib/Macros.h"
#include "reports/ReportMaintenanceRules.h"
#include "storage/AuxFiles.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "platform/Text.h"
#include "platform/UiServices.h"

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <iostream>

using namespace qiv;

namespace qivdump {

namespace {

// Boxes said on standard error, as the tool's own are, and counted.
class BoxCounter : public plat::ConsoleUi {
public:
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    ++shown;
    return plat::ConsoleUi::MessageBox(text, title, buttons, icon, defaultButton);
  }
  int shown = 0;
};

bool Number(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && out >= lo && out <= hi;
}

// The catalog open in st, its settings read; false after a message.
bool Open(CatalogState& st, const std::string& dir, const std::string& name) {
  st.Paths.CatalogDir = dir;
  st.Catalog.CatalogFileNo = OpenCatalog(st, dir, name);
  if (st.Catalog.CatalogFileNo == 0) {
    Fail("cannot open catalog " + JoinPath(dir, name));
    return false;
  }
  st.Catalog.CatalogName = name;
  ReadCatalogSettings(st, JoinPath(dir, name));
  if (st.Catalog.CatalogReadOnly == -1) {
    Fail("the catalog is read-only");
    return false;
  }
  return true;
}

// Changes the definition of DIR/NAME as one change of it: the definition
// is read again under the catalog's lock (another program may have changed
// it since the open), edit alters it or says why not, and only NAME.SET's
// definition is written back, so the count and the settings stay.
int EditDefinition(const std::string& dir, const std::string& name,
                   const std::function<std::string(CatalogState&)>& edit) {
  CatalogState st;
  if (!Open(st, dir, name)) return 1;
  CatalogChange change(st, MarkedChange::Unmarked);
  if (!change.Held()) return Fail("cannot lock the catalog: " + plat::RuntimeErrorText(change.Error()));
  ReadCatalogDefinition(st, dir, name, st.Catalog.LineDefs, st.Catalog.CurrentHeader);
  if (const std::string refused = edit(st); !refused.empty()) return Fail(refused);
  if (const int err = WriteCatalogDefinition(change, st, JoinPath(dir, name), st.Catalog.LineDefs))
    return Fail("cannot write the catalog's definition: " + plat::RuntimeErrorText(err));
  return 0;
}

// Every line has a name, the lines not in use too.
int Name(const std::vector<std::string>& a) {
  int16_t line = 0;
  if (!ParseLineNumber(a[3], line)) return Fail(BadLine(a[3]));
  std::string text = plat::Utf8ToAnsi(a[4]);
  if (text.size() > size_t(kLineNameSize)) return Fail("a line name has at most 14 characters");
  text.resize(kLineNameSize, ' ');
  return EditDefinition(a[1], a[2], [&](CatalogState& st) {
    st.Catalog.LineDefs[size_t(line)].Name = text;
    return std::string();
  });
}

// The calculated line and both its operands are lines in use.
int Formula(const std::vector<std::string>& a) {
  int16_t lines[3] = {};  // the line, operand A, operand B
  const std::string* args[3] = {&a[3], &a[4], &a[6]};
  for (int i = 0; i < 3; ++i)
    if (!ParseLineNumber(*args[i], lines[i])) return Fail(BadLine(*args[i]));
  const std::string ops = "+-*/";
  if (a[5].size() != 1 || ops.find(a[5][0]) == std::string::npos) return Fail("the operator is one of + - * /");
  return EditDefinition(a[1], a[2], [&](CatalogState& st) {
    for (int16_t l : lines)
      if (std::string unused = UnusedLine(st.Catalog.CurrentHeader, l); !unused.empty()) return unused;
    st.Catalog.Formulas[size_t(lines[0])] = {lines[1], lines[2], int16_t(ops.find(a[5][0])), -1};
    return std::string();
  });
}

bool Entry(CatalogState& st, const std::string& number, float& n, EntryRecord& e) {
  long v = 0;
  if (!Number(number, 1, long(st.Catalog.CurrentHeader.EntryCount), v)) {
    Fail("no entry " + number);
    return false;
  }
  n = float(v);
  if (ReadEntry(st, e, st.Catalog.CurrentHeader, n, st.Catalog.CatalogFileNo) != -1) {
    Fail("cannot read entry " + number);
    return false;
  }
  return true;
}

// A memo holds one record's characters; a longer text is refused, not cut.
int Memo(const std::vector<std::string>& a) {
  const std::string text = plat::Utf8ToAnsi(a[4]);
  if (text.size() > size_t(kMemoRecordSize))
    return Fail("a memo holds at most " + std::to_string(kMemoRecordSize) + " characters; the text has " +
                std::to_string(text.size()) + ": nothing was written");
  CatalogState st;
  if (!Open(st, a[1], a[2])) return 1;
  float n = 0;
  EntryRecord e;
  if (!Entry(st, a[3], n, e)) return 1;
  // The memo goes into the record the entry names as the file holds it
  // under the save's lock, and the entry keeps its lines and status.
  if (const SaveResult r = SaveEntry(st, n, EntryEdit().WriteMemo(text)); !r.Saved())
    return Fail("cannot write entry " + a[3] + ": " +
                plat::RuntimeErrorText(r.WriteError ? r.WriteError : plat::rterr::DeviceIOError));
  st.Files->CloseAll();
  return 0;
}

int Delete(const std::vector<std::string>& a) {
  CatalogState st;
  if (!Open(st, a[1], a[2])) return 1;
  if (st.Catalog.CatalogReadOnly == -1) return Fail("the catalog is read-only");
  float n = 0;
  EntryRecord e;
  if (!Entry(st, a[3], n, e)) return 1;
  // Entry and keys change as a save changes them: under the write lock,
  // both or neither.
  const SaveResult r = SetEntryStatus(st, n, kStatusDeleted, e);
  st.Files->CloseAll();
  if (r.Outcome == SaveOutcome::WriteFailed)
    return Fail("cannot write entry " + a[3] + ": " + plat::RuntimeErrorText(r.WriteError));
  if (!r.Saved())
    return Fail("entry " + a[3] + " was not deleted" +
                (r.Consistent ? std::string() : "; " + KeysLeft(r.MarkProblem, a[1], a[2])));
  return 0;
}

// KEY is Alt+1 .. Alt+0 or Alt+ a letter that plays a macro.
int Macro(const std::vector<std::string>& a) {
  const std::string& key = a[3];
  if (key.size() != 5 || (key.compare(0, 4, "Alt+") != 0 && key.compare(0, 4, "alt+") != 0))
    return Fail("a macro key is written Alt+1 or Alt+G");
  CatalogState st;
  if (!Open(st, a[1], a[2])) return 1;
  InitMacroKeys(st.Macro);
  const char c = char(std::toupper(static_cast<unsigned char>(key[4])));
  int number = -1;
  if (c >= '0' && c <= '9') number = st.Macro.MacroDigitKeys[size_t(c - '0')];
  if (c >= 'A' && c <= 'Z') number = st.Macro.MacroLetterKeys[size_t(c - 'A')];
  if (number < 0) return Fail(key + " opens a menu and plays no macro");
  ReadMacros(st);
  // A macro is stored whole or not at all, as the macro editor's Save does.
  const qivlib::MacroFit fit = qivlib::FitMacro(plat::Utf8ToAnsi(a[4]), kMacroRoom);
  if (fit.stored.empty() && fit.whole) return Fail("no macro text");
  if (!fit.whole)
    return Fail("the macro takes " + std::to_string(fit.needed) + " places and a macro holds " +
                std::to_string(kMacroRoom) + "; only \"" + plat::AnsiToUtf8(fit.editableFit) +
                "\" fits. Nothing was written");
  st.Macro.Macros[size_t(number)] = fit.stored;
  if (!WriteMacros(st))
    return Fail("cannot write the macros: " + plat::RuntimeErrorText(plat::ErrnoToRuntimeError(errno)));
  st.Files->CloseAll();
  return 0;
}

}  // namespace

// report DIR NAME PROGDIR FORMAT SPEC: writes PROGDIR/FORMAT.FMT from SPEC
// and selects it for the catalog. SPEC is ROWS[n]:COLUMN,COLUMN,... with
// n for line names printed and each COLUMN LINE=WIDTH@ROW.COL (line 21 is
// the entry number).
int Report(const std::vector<std::string>& a) {
  // The format's file goes into PROGDIR under the name: the window's rule
  // keeps it there.
  if (!ValidReportName(a[4])) return Fail("a report format name is 1 to 8 letters and digits: " + a[4]);
  const std::string& spec = a[5];
  const size_t colon = spec.find(':');
  if (colon == std::string::npos) return Fail("bad format: " + spec);
  std::string head = spec.substr(0, colon);
  const bool names = !head.empty() && head.back() == 'n';
  if (names) head.pop_back();
  long rows = 0;
  if (!Number(head, 1, kLineCount, rows)) return Fail("bad number of rows: " + head);
  ReportColumns columns{};
  for (auto& c : columns) c.LinesPerEntry = int16_t(rows);
  size_t at = colon + 1;
  while (at < spec.size()) {
    size_t end = spec.find(',', at);
    if (end == std::string::npos) end = spec.size();
    const std::string item = spec.substr(at, end - at);
    at = end + 1;
    long line = 0, width = 0, row = 0, col = 0;
    const size_t eq = item.find('='), atSign = item.find('@'), dot = item.find('.');
    if (eq == std::string::npos || atSign == std::string::npos || dot == std::string::npos ||
        !(eq < atSign && atSign < dot) || !Number(item.substr(0, eq), 0, kReportColumnCount - 1, line) ||
        !Number(item.substr(eq + 1, atSign - eq - 1), 1, 255, width) ||
        !Number(item.substr(atSign + 1, dot - atSign - 1), 1, rows, row) || !Number(item.substr(dot + 1), 1, 255, col))
      return Fail("bad column: " + item);
    columns[size_t(line)].Width = int16_t(width);
    columns[size_t(line)].Row = int16_t(row);
    columns[size_t(line)].Column = int16_t(col);
  }
  CatalogState st;
  if (!Open(st, a[1], a[2])) return 1;
  st.Paths.ProgramDir = a[3];
  ReportColumn options;
  options.Width = names ? 1 : 0;
  // The format's writer tells its failure in a box: the catalog is then
  // not pointed at a format that was not written.
  BoxCounter boxes;
  {
    plat::UiGuard guard(boxes);
    WriteReportFormat(st.Paths, a[4], columns, options);
  }
  if (boxes.shown) {
    st.Files->CloseAll();
    return Fail("the report format " + a[4] + " was not written; the catalog's settings are as they were");
  }
  st.Catalog.CurrentSettings.ChangeReport(a[4]);
  const bool ok = WriteCatalogSettings(st, a[2], SessionChange(st, kReportPart));
  st.Files->CloseAll();
  return ok ? 0 : Fail("cannot write the catalog's settings");
}

void DemoUsage(std::ostream& out) {
  out << "       qivdump name DIR NAME LINE TEXT\n"
         "       qivdump formula DIR NAME LINE A +|-|*|/ B\n"
         "       qivdump memo DIR NAME N TEXT   (at most 1420 characters)\n"
         "       qivdump delete DIR NAME N\n"
         "       qivdump macro DIR NAME Alt+KEY TEXT   (TEXT in the macro editor's form, <Enter> and so on)\n"
         "       qivdump report DIR NAME PROGDIR FORMAT ROWS[n]:LINE=WIDTH@ROW.COL,...   (n: line names)\n";
}

int RunDemoCommand(const std::vector<std::string>& a) {
  if (a.size() == 5 && a[0] == "name") return Name(a);
  if (a.size() == 7 && a[0] == "formula") return Formula(a);
  if (a.size() == 5 && a[0] == "memo") return Memo(a);
  if (a.size() == 4 && a[0] == "delete") return Delete(a);
  if (a.size() == 5 && a[0] == "macro") return Macro(a);
  if (a.size() == 6 && a[0] == "report") return Report(a);
  return -1;
}

}  // namespace qivdump
