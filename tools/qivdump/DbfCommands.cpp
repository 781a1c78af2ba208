/*
 * Runs the dbf-export and dbf-import verbs through the catalog manager's own dBase III export and
 * import. Each verb installs an ExchangeUi for its run, so the library's message boxes become
 * console lines and failure boxes are counted. It then builds a CatalogState whose catalog and
 * program folders are both DIR, and closes every file before returning. Export opens the catalog
 * and reads its settings first; import refuses a bad name or an existing catalog before any state
 * is built. Either verb exits 1 when a failure box appeared, even if its work finished.
 */
#include "Failure.h"
#include "DbfCommands.h"

#include "dbase/QIVDB3.h"
#include "platform/FileIo.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/IndexOwners.h"

#include "platform/Numbers.h"
#include "platform/Text.h"
#include "platform/UiServices.h"

#include <cerrno>
#include <iostream>
#include <sys/stat.h>

using namespace qiv;

namespace qivdump {

namespace {

// Boxes as the exchange shows them: notes to stdout, failures (the
// exclamation boxes) to stderr, counted.
class ExchangeUi : public plat::ConsoleUi {
public:
  // Returns the default answer for the buttons, so no box ever waits for input.
  plat::MsgResult MessageBox(const std::string& text, const std::string& title, plat::MsgButtons buttons,
                             plat::MsgIcon icon, int defaultButton) override {
    const std::string shown = plat::AnsiToUtf8(text);
    if (icon == plat::MsgIcon::Exclamation || icon == plat::MsgIcon::Critical) {
      ++failures;
      std::cerr << "qivdump: " << shown << "\n";
    } else {
      std::cout << shown << "\n";
    }
    (void)title;
    return plat::DefaultAnswer(buttons, defaultButton);
  }
  int failures = 0;
};

// Plain ASCII letters and digits only; "Books2024" has 9 characters and is refused.
bool CatalogName(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

int Export(const std::string& dir, const std::string& name) {
  ExchangeUi ui;
  plat::UiGuard guard(ui);
  CatalogState st;
  st.Paths.CatalogDir = dir;
  st.Paths.ProgramDir = dir;
  const int16_t fileNo = OpenCatalog(st, dir, name);
  if (fileNo == 0) return Fail("cannot open catalog " + JoinPath(dir, name));
  st.Catalog.CatalogName = name;
  st.Catalog.CatalogFileNo = fileNo;
  ReadCatalogSettings(st, JoinPath(dir, name));

  const std::string path = Db3ExportPath(st.Paths, plat::AnsiUpperCase(name));
  // The window asks before it replaces a table; the tool asks nobody, so a
  // table the read-only rule protects (as it does the catalog's own files)
  // stays.
  if (RefusedAsReadOnlyFile(path)) {
    // errno is saved before CloseAll, which could overwrite it.
    const int err = errno;
    st.Files->CloseAll();
    return Fail(WriteFailureText(path, WriteFailureReason(path, err), "It was not replaced."));
  }
  const Db3CatalogExport result = Db3ExportCatalog(st, fileNo, path);
  st.Files->CloseAll();
  // A nonzero Unread is the number of the entry that could not be read.
  if (result.Unread)
    return Fail("cannot read entry " + std::to_string(result.Unread) + "; " + path + " was not written");
  if (!result.Written) return 1;
  const int64_t written = result.Entries;
  std::cout << "Wrote " << written << " entries to DBASE III file: " << path << "\n";
  // Only lines with a nonzero length whose type IsTotaledLine reports as -1 get a total line.
  for (int i = 0; i < kLineCount; ++i)
    if (st.Catalog.CurrentHeader.LineLengths[size_t(i)] != 0 &&
        IsTotaledLine(st.Catalog.LineDefs[size_t(i)].LineType) == -1)
      std::cout << "Total\t" << plat::AnsiToUtf8(st.Catalog.LineDefs[size_t(i)].Name) << "\t"
                << plat::SingleToText(st.Output.LineTotals[size_t(i)]) << "\n";
  // A failure box during the export makes the status 1 even after the file was written.
  return ui.failures ? 1 : 0;
}

int Import(const std::string& table, const std::string& dir, const std::string& name) {
  if (!plat::io::IsFolder(dir)) return Fail("no such folder: " + dir);
  if (!CatalogName(name)) return Fail("a catalog name is 1 to 8 letters and digits: " + name);
  const std::string upper = plat::AnsiUpperCase(name);
  // The check uses the upper-case name, the same name Db3Import is given.
  if (FileExists(JoinPath(dir, upper + ".DAT"))) return Fail("catalog exists: " + JoinPath(dir, upper));
  if (const std::string why = SharedIndexNamesRefusal(dir, upper); !why.empty()) return Fail(why);
  ExchangeUi ui;
  plat::UiGuard guard(ui);
  CatalogState st;
  st.Paths.CatalogDir = dir;
  st.Paths.ProgramDir = dir;
  const bool made = Db3Import(st, table, upper, dir);
  st.Files->CloseAll();
  return made && ui.failures == 0 ? 0 : 1;
}

}  // namespace

// Returning -1 tells the caller that neither verb matched, so it can try its other verb groups.
int RunDbfCommand(const std::vector<std::string>& a) {
  if (a.size() == 3 && a[0] == "dbf-export") return Export(a[1], a[2]);
  if (a.size() == 4 && a[0] == "dbf-import") return Import(a[1], a[2], a[3]);
  return -1;
}

void DbfUsage(std::ostream& out) {
  out << "       qivdump dbf-export DIR NAME\n"
         "       qivdump dbf-import FILE.DBF DIR NAME\n";
}

}  // namespace qivdump
