// qivdump: makes, fills and prints catalogs through the catalog storage
// procedures, for developers and for checks that read its output.
//
//   qivdump new  DIR NAME W0,W1,...,W20
//   qivdump show DIR NAME
//   qivdump put  DIR NAME N TEXT0|TEXT1|...
//   qivdump append DIR NAME   (lines of texts on standard input)
//
// Texts on the command line and in the output are UTF-8; the catalog keeps
// Windows-1252. In texts, \\ \t \n \r \| and \xNN stand for a backslash, a
// tab, a line feed, a carriage return, "|" and the byte NN (1252), so that
// every stored byte can be written and shown (the attachment line holds the
// byte 01). Output lines are TAB-separated; see docs/modules/catalog-storage.md.
#include "Failure.h"
#include "AppendCommand.h"
#include "DbfCommands.h"
#include "DemoCommands.h"
#include "IndexCommands.h"
#include "SearchCommands.h"
#include "storage/CatalogFiles.h"
#include "storage/EntrySave.h"
#include "storage/EntryScan.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"
#include "storage/LineIndexes.h"
#include "storage/SaveMark.h"

#include "platform/FileIo.h"
#include "platform/FileNumbers.h"
#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qiv;
using qivdump::Fail;
using qivdump::Append;
using qivdump::OpenForWriting;
using qivdump::ParseTexts;

namespace {

// Messages go to stderr; a box that offers Retry is answered Cancel, since
// nobody is there to make the device ready.
class ToolUi : public plat::ConsoleUi {
public:
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    ++shown;
    plat::ConsoleUi::MessageBox(text, title, plat::MsgButtons::OK, icon, defaultButton);
    if (buttons == plat::MsgButtons::RetryCancel) return plat::MsgResult::Cancel;
    return plat::DefaultAnswer(buttons, defaultButton);
  }
  // The library shows a box only for a failure: any one of them makes the
  // command fail.
  int shown = 0;
};

// A warning about a catalog's save mark: the change it came with was
// made, so it is said on standard error and leaves the exit status alone.
void TellMarkWarning(const std::string& text) { std::cerr << "qivdump: warning: " << plat::AnsiToUtf8(text) << "\n"; }

void PrintUsage(std::ostream& out) {
  out << "usage: qivdump new DIR NAME W0,W1,...,W20\n"
         "       qivdump show DIR NAME\n"
         "       qivdump put DIR NAME N TEXT0|TEXT1|...\n"
         "       qivdump append DIR NAME < LINES   (each line TEXT0|TEXT1|... as the next entry)\n";
  qivdump::IndexUsage(out);
  qivdump::DemoUsage(out);
  qivdump::DbfUsage(out);
  qivdump::SearchUsage(out);
  out << "       qivdump help | -h | --help\n";
}

// A call that names no command: the usage on standard error, status 2.
int Usage() {
  PrintUsage(std::cerr);
  return 2;
}

bool AsksForHelp(const std::vector<std::string>& a) {
  return a.size() == 1 && (a[0] == "help" || a[0] == "-h" || a[0] == "--help");
}

std::string TrimRight(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

// 1252 bytes to shown text: UTF-8 with control bytes, "|" and "\" escaped.
std::string Show(const std::string& ansi) {
  std::string out;
  for (unsigned char c : ansi) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '|': out += "\\|"; break;
      default:
        if (c < 0x20 || c == 0x7F || plat::AnsiToUnicode(c) == 0xFFFD) {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out += plat::AnsiToUtf8(std::string(1, char(c)));
        }
    }
  }
  return out;
}

bool ParseInt(const std::string& s, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtol(s.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

std::string Num(float v) { return plat::SingleToText(v); }

// The widths of a width list "W0,W1,...": false for anything else.
bool ParseWidths(const std::string& widthList, std::vector<long>& widths) {
  size_t start = 0;
  for (;;) {
    const size_t comma = widthList.find(',', start);
    long w = 0;
    if (!ParseInt(widthList.substr(start, comma - start), w) || w < 0 || w > 32767) return false;
    widths.push_back(w);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// The new catalog's two files made empty: "" or why one could not be.
std::string MakeCatalogFiles(const std::string& stem) {
  for (const char* ext : {".SET", ".DAT"}) {
    const int fd = plat::io::OpenRegular(stem + ext, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) return "cannot create " + stem + ext + ": " + plat::RuntimeErrorText(plat::ErrnoToRuntimeError(errno));
    ::close(fd);
  }
  return {};
}

int New(const std::string& dir, const std::string& name, const std::string& widthList) {
  if (!plat::io::IsFolder(dir)) return Fail("no such folder: " + dir);
  if (name.empty() || name.find('/') != std::string::npos) return Fail("bad catalog name: " + name);
  std::vector<long> widths;
  if (!ParseWidths(widthList, widths)) return Fail("bad width list: " + widthList);
  if (widths.size() > size_t(kLineCount)) return Fail("more than 21 widths");

  CatalogState st;
  st.Paths.CatalogDir = dir;
  const std::string stem = JoinPath(dir, name);
  if (FileExists(stem + ".DAT") || FileExists(stem + ".SET")) return Fail("catalog exists: " + stem);
  if (const std::string why = SharedIndexNamesRefusal(dir, name); !why.empty()) return Fail(why);
  LineDefTable defs;
  CatalogHeader header;
  for (size_t i = 0; i < widths.size(); ++i) header.LineLengths[i] = int16_t(widths[i]);
  const int32_t length = RecordLengthFor(header);
  if (length > 32767) return Fail("the widths add up to more than a record can hold");
  // What could not be made goes again: no half catalog is left.
  auto failed = [&](const std::string& why) {
    st.Files->CloseAll();
    std::remove((stem + ".SET").c_str());
    std::remove((stem + ".DAT").c_str());
    return Fail(why);
  };
  if (const std::string why = MakeCatalogFiles(stem); !why.empty()) return failed(why);
  if (!NewCatalogDefaults(st, name, defs, header)) {
    const int e = plat::ErrnoToRuntimeError(errno);  // the failed write's, as the file layer left it
    return failed("cannot write " + stem + ".SET: " + plat::RuntimeErrorText(e ? e : plat::rterr::DeviceIOError));
  }
  for (size_t i = 0; i < widths.size(); ++i) header.LineLengths[i] = int16_t(widths[i]);
  header.RecordLength = int16_t(length);
  if (const int e = CreateCatalog(st, stem, defs, header); e != 0)
    return failed("cannot write " + stem + ": " + plat::RuntimeErrorText(e));
  if (OpenCatalog(st, dir, name) == 0) return failed("could not create " + stem);
  st.Files->CloseAll();
  return 0;
}

int ShowCatalog(const std::string& dir, const std::string& name) {
  CatalogState st;
  st.Paths.CatalogDir = dir;
  const int16_t fileNo = OpenCatalog(st, dir, name);
  if (fileNo == 0) return Fail("cannot open catalog " + JoinPath(dir, name));
  st.Catalog.CatalogName = name;
  st.Catalog.CatalogFileNo = fileNo;
  ReadCatalogSettings(st, JoinPath(dir, name));
  const CatalogHeader& h = st.Catalog.CurrentHeader;

  std::string out;
  out += "EntryCount\t" + Num(h.EntryCount) + "\n";
  out += "LineLengths";
  for (int16_t w : h.LineLengths) out += "\t" + std::to_string(w);
  out += "\nRecordLength\t" + std::to_string(h.RecordLength) + "\n";
  for (size_t i = 0; i < kLineCount; ++i)
    out += "Line\t" + std::to_string(i) + "\t" + Show(TrimRight(st.Catalog.LineDefs[i].Name)) + "\t" +
           std::to_string(st.Catalog.LineDefs[i].LineType) + "\n";
  for (size_t i = 0; i < kLineCount; ++i) {
    const LineFormula& f = st.Catalog.Formulas[i];
    std::string text;
    if (f.Active) text = {char('A' + f.OperandA), "+-*/"[f.Operator & 3], char('A' + f.OperandB)};
    out += "Formula\t" + std::to_string(i) + "\t" + text + "\n";
  }
  const CatalogSettings& s = st.Catalog.CurrentSettings;
  auto field = [&out](const char* n, const std::string& v) { out += std::string(n) + "\t" + v + "\n"; };
  field("ReportName", Show(TrimRight(s.ReportName)));
  field("ReportSelected", std::to_string(s.ReportSelected));
  field("ColHeadings", std::to_string(s.ColHeadings));
  field("Dashed", std::to_string(s.Dashed));
  field("PageValue", std::to_string(s.PageValue));
  field("SortFlag", Num(s.SortFlag));
  field("LastSorted", Num(s.LastSorted));
  field("FirstSorted", Num(s.FirstSorted));
  field("SortLevelCount", std::to_string(s.SortFlag == 1.0f ? s.SortLevelCount : 0));
  if (s.SortFlag == 1.0f)
    for (int i = 0; i < s.SortLevelCount; ++i)
      out += "SortName\t" + std::to_string(i) + "\t" + Show(TrimRight(s.SortNames[size_t(i)])) + "\n";
  field("TopMargin", std::to_string(s.TopMargin));
  field("QVColWidth", std::to_string(s.QVColWidth));
  field("LockTop", std::to_string(s.LockTop));
  field("EncryptedFlag", std::to_string(s.EncryptedFlag));
  field("CaseFlag", std::to_string(s.CaseFlag));
  field("SpareFlag", std::to_string(s.SpareFlag));
  field("PrintMemos", std::to_string(s.PrintMemos));
  field("PageNum", std::to_string(s.PageNum));
  std::cout << out;

  // Entries up to the count, but never past the slots the file holds.
  const int64_t last = HeldEntries(h, st.Files->Lof(fileNo));
  for (int64_t n = 1; n <= last; ++n) {
    EntryRecord e;
    if (ReadEntry(st, e, h, float(n), fileNo) != -1) return Fail("cannot read entry " + std::to_string(n));
    std::string line = std::to_string(n) + "\t" + Num(e.Status) + "\t" + Num(e.NextEntry) + "\t" + Num(e.PrevEntry) +
                       "\t" + Num(e.MemoNo);
    for (size_t i = 0; i < kLineCount; ++i)
      line += "\t" + (h.LineLengths[i] > 0 ? Show(TrimRight(e.Lines[i])) : std::string());
    std::cout << line << "\n";
  }
  st.Files->CloseAll();
  return 0;
}

// Saves texts as entry n of the open catalog (n at most the count + 1).
int SaveTexts(CatalogState& st, long n, const std::vector<std::string>& texts) {
  const std::string number = std::to_string(n);
  if (texts.size() > size_t(kLineCount)) return Fail("more than 21 texts");
  CatalogHeader& h = st.Catalog.CurrentHeader;
  const long count = long(plat::RoundHalfEven(h.EntryCount));
  if (n > count + 1) return Fail("entry " + number + " is beyond the next entry " + std::to_string(count + 1));
  for (size_t i = 0; i < texts.size(); ++i)
    if (h.LineLengths[i] <= 0 && !texts[i].empty()) return Fail("line " + std::to_string(i) + " is not in use");

  // The texts go over the entry as the file holds it under the save's lock:
  // its links, memo and status stay, whatever another program wrote since.
  EntryEdit edit;
  for (size_t i = 0; i < kLineCount; ++i)
    if (h.LineLengths[i] > 0) edit.SetLine(int(i), i < texts.size() ? texts[i] : std::string());
  if (n > count) edit.SetStatus(kStatusActive);
  const SaveResult saved = SaveEntry(st, float(n), edit);
  const std::string keys =
      saved.Consistent ? std::string()
                       : "; " + qivdump::KeysLeft(saved.MarkProblem, st.Paths.CatalogDir, st.Catalog.CatalogName);
  if (saved.Outcome == SaveOutcome::WriteFailed)
    return Fail("cannot write entry " + number + ": " + plat::RuntimeErrorText(saved.WriteError) + keys);
  if (saved.Outcome == SaveOutcome::LayoutChanged)
    return Fail("entry " + number + " was not saved: another program changed the catalog's lines meanwhile");
  if (saved.Outcome == SaveOutcome::IndexFailed) {
    std::string lines;
    for (int16_t line : saved.FailedLines) lines += " " + std::to_string(line);
    return Fail("cannot update the index of line" + lines + "; entry " + number +
                (saved.Consistent ? " was not saved" : " may disagree with its keys" + keys));
  }
  return saved.Saved() ? 0 : 1;
}

int Put(const std::string& dir, const std::string& name, const std::string& number, const std::string& arg) {
  long n = 0;
  if (!ParseInt(number, n) || n < 1 || n > (1L << 24)) return Fail("bad entry number: " + number);
  std::vector<std::string> texts;
  std::string error;
  if (!ParseTexts(arg, texts, error)) return Fail(error);
  if (texts.size() > size_t(kLineCount)) return Fail("more than 21 texts");
  CatalogState st;
  if (!OpenForWriting(st, dir, name)) return 1;
  const int rc = SaveTexts(st, n, texts);
  st.Files->CloseAll();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  ToolUi ui;
  plat::UiGuard guard(ui);
  qiv::SetMarkWarningTeller(&TellMarkWarning);
  std::vector<std::string> a(argv + 1, argv + argc);
  int rc;
  if (AsksForHelp(a)) {
    PrintUsage(std::cout);
    rc = 0;
  } else if (a.size() == 4 && a[0] == "new") rc = New(a[1], a[2], a[3]);
  else if (a.size() == 3 && a[0] == "show") rc = ShowCatalog(a[1], a[2]);
  else if (a.size() == 5 && a[0] == "put") rc = Put(a[1], a[2], a[3], a[4]);
  else if (a.size() == 3 && a[0] == "append") rc = Append(a[1], a[2], STDIN_FILENO);
  else if (rc = qivdump::RunIndexCommand(a); rc >= 0) {
  } else if (rc = qivdump::RunDemoCommand(a); rc >= 0) {
  } else if (rc = qivdump::RunDbfCommand(a); rc >= 0) {
  } else if (rc = qivdump::RunSearchCommand(a); rc < 0) {
    rc = Usage();
  }
  std::cout.flush();
  if (rc == 0 && !std::cout) rc = Fail("cannot write the output");
  if (rc == 0 && ui.shown) rc = 1;  // it printed a failure
  return rc;
}
