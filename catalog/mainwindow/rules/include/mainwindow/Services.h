#pragma once
// The seams between the main window and its neighbours.
//
// NeighbourServices: the forms and procedures of catalog setup, maintenance
// and transfer and of search, lists and reports that the main window opens
// or calls. A call shows its form modally and leaves its results in the
// shared CatalogState and in DialogCancelled. The program installs the real
// one; tests install a scripted one. A form the program does not offer yet
// answers false to Has(), and the commands that need it stay disabled.
//
// MainWindowServices: what those neighbours may use of the main window,
// without knowing the window class.
#include "mainwindow/PrinterPort.h"
#include "storage/Records.h"

#include <cstdint>
#include <string>

namespace qiv {

// Where a search sends its hits when they go to the printer (1), an ASCII
// file (3) or a dBase III file (4).
class SearchOutput {
public:
  virtual ~SearchOutput() = default;
  // Asks what it must (title, file name) and opens the output; false when
  // the user cancelled or it could not be opened (nothing is then output).
  virtual bool Prepare() = 0;
  // One hit; -1 asks the search to stop (abort), else 0.
  virtual int16_t Output(float entryNo, const EntryRecord& entry) = 0;
  // The end: the totals and the count message for count hits.
  virtual void Finish(float count) = 0;
  // The abort exit: closes the output without totals or message.
  virtual void Abort() = 0;
};

// The dBase III export of a listing or search (ReportDest 4): the exchange
// library behind a seam, so the listings run before it is there.
class Db3Export {
public:
  virtual ~Db3Export() = default;
  // The export's name without folder and extension; "" when the user
  // cancelled or refused to replace an existing file.
  virtual std::string Db3ExportDialog() = 0;
  // Creates the table; handle -1 when it could not be (after its message).
  virtual void Db3CreateFromCatalog(const std::string& path, int16_t& handle, int16_t& fieldCount) = 0;
  // Appends one record; adds the totaled lines into LineTotals only after
  // a successful append. False when the append failed.
  virtual bool Db3WriteEntry(const EntryRecord& entry, int16_t handle, int16_t fieldCount) = 0;
  // False after its message when the table could not be closed.
  virtual bool Db3Close(int16_t handle) = 0;
  // Closes a table whose output failed: the file it was to replace stays.
  virtual void Db3Discard(int16_t handle) { Db3Close(handle); }
  // The record number of the last record appended.
  virtual int32_t DbfRecordCount() const = 0;
};

class NeighbourServices {
public:
  virtual ~NeighbourServices() = default;
  // Whether the form or procedure of that name is available.
  virtual bool Has(const std::string& name) const = 0;

  // Setup, maintenance and transfer.
  virtual void frmCatMaint() {}
  virtual void frmOpen() {}
  virtual void frmMemo() {}
  virtual void frmPicSound() {}
  virtual void frmPicture() {}
  virtual void frmEditMacro() {}
  virtual void frmSrcDest() {}
  virtual void frmConfigCpy() {}
  // -1 when the export may go ahead, else 0.
  virtual int16_t PrepareExport() { return 0; }
  virtual void ExportEntries() {}
  virtual void frmCatSetup() {}

  // Search, lists and reports.
  virtual void frmSearch() {}
  virtual void frmCriteria() {}
  virtual void frmListRange() {}
  virtual void frmListAlpha() {}
  virtual void frmGlobalSearch() {}
  virtual void frmReportDest() {}
  virtual void frmQView() {}
  // The title dialog: its tag ("0" or "1") and the title typed.
  struct ReportTitle {
    std::string Tag = "0";
    std::string Title;
  };
  virtual ReportTitle frmRTitle() { return {}; }
  // The print choice: its tag as a number (0 = cancel).
  virtual int frmPrintReport() { return 0; }
  virtual void frmRptMaintenance() {}
  virtual void frmRptSetup() {}
  virtual void frmSortSetup() {}
  virtual void frmSearchReplace() {}
  // The output of a search for ReportDest 1, 3 or 4 (none: not offered).
  virtual SearchOutput* SearchOutputFor(int16_t /*reportDest*/) { return nullptr; }
  // -1 after a run-time error during the output, else 0.
  virtual int16_t PrintEntry(float /*entryNo*/, const EntryRecord& /*entry*/) { return 0; }
  // The printer of the print jobs (none: nothing is printed).
  virtual PrinterPort* Printer() { return nullptr; }
  // The dBase III export (none: that destination is not offered).
  virtual Db3Export* Db3Exchange() { return nullptr; }
  // Printer Setup: the platform's printer dialog for the printer above.
  virtual void PrinterSetup() {}
  // The printer font chosen in this run, applied to the printer above.
  virtual void ApplyPrinterFont() {}

  // The dBase III export's name (Db3ExportDialog): the table is
  // ProgramDir/name.DBF; "" when the user cancelled or did not want an
  // existing table replaced.
  virtual std::string Db3ExportDialog() { return ""; }
};

// No neighbour at all: every command that needs one stays disabled.
class NoNeighbours : public NeighbourServices {
public:
  bool Has(const std::string&) const override { return false; }
};

class MainWindowServices {
public:
  virtual ~MainWindowServices() = default;
  // Status panels by key: "Entry", "CatName", "Deleted", "Sorted",
  // "RptDest", "SearchMode".
  virtual void SetPanel(const std::string& key, const std::string& text) = 0;
  virtual std::string Panel(const std::string& key) const = 0;
  // The hidden box of line 20: the attached sound and picture names (1252).
  virtual std::string AttachmentText() const = 0;
  virtual void SetAttachmentText(const std::string& text) = 0;
  // What the selection of a first catalog enables (the Edit and View menus,
  // ReIndex, Sort, Eliminate Deleted and the entry and browse buttons), as
  // far as the run's rights allow.
  virtual void EnableCatalogCommands() = 0;
  // The View menu and the Previous, Next, Alpha, Clear and Sequential buttons off.
  virtual void DisableBrowse() = 0;
  // The speed-search items 0 to 2: shown or not, and their captions.
  virtual bool SpeedSearchVisible(int i) const = 0;
  virtual std::string SpeedSearchCaption(int i) const = 0;
  // The whole window on or off (a maintenance window is up).
  virtual void SetMainWindowEnabled(bool enabled) = 0;
  // The hidden menu item "&Prompt for Export Destination" is checked.
  virtual bool ExportPromptChecked() const { return false; }
  // The main window's sound player stopped; a file (a play list) handed
  // to the outside music player.
  virtual void StopPlayer() {}
  virtual void PlayInPlayer(const std::string& /*path*/) {}
};

}  // namespace qiv
