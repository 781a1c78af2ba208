#pragma once
// The seams between the main window and its neighbours.
//
// NeighbourServices: the forms and procedures of catalog setup, maintenance
// and transfer and of search, lists and reports that the main window opens
// or calls. A call shows its form modally, returns whether it was accepted
// (or its answer) and leaves what it chose in the shared CatalogState. The
// program sets the real
// ones; tests set scripted ones. A form the program does not offer is a
// slot left empty, and the commands that need it stay disabled.
//
// MainWindowServices: what those neighbours may use of the main window,
// without knowing the window class.
#include "mainwindow/PrinterPort.h"
#include "storage/Records.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// Each neighbour is a slot set once by the program (or a test): a slot that
// is set is offered, and "has" means "is set". A slot left empty keeps the
// commands that need it disabled; Missing() names the empty ones.
struct NeighbourServices {
  // A std::function<bool()> form answers true when it was accepted (OK),
  // false when it was cancelled.

  // Setup, maintenance and transfer.
  std::function<void()> frmCatMaint;
  std::function<void()> frmOpen;
  std::function<bool()> frmMemo;
  std::function<bool()> frmPicSound;
  std::function<void()> frmPicture;
  std::function<void()> frmEditMacro;
  std::function<bool()> frmSrcDest;
  std::function<bool()> frmConfigCpy;
  // -1 when the export may go ahead, else 0.
  std::function<int16_t()> PrepareExport;
  std::function<void()> ExportEntries;
  std::function<void()> frmCatSetup;

  // Search, lists and reports.
  std::function<bool()> frmSearch;
  std::function<void()> frmCriteria;
  std::function<bool()> frmListRange;
  std::function<bool()> frmListAlpha;
  std::function<bool()> frmGlobalSearch;
  std::function<void()> frmReportDest;
  std::function<void()> frmQView;
  // The title dialog: its tag ("0" or "1") and the title typed; nothing
  // when it was cancelled.
  struct ReportTitle {
    std::string Tag = "0";
    std::string Title;
  };
  std::function<std::optional<ReportTitle>()> frmRTitle;
  // The print choice: its tag as a number (0 = cancel).
  std::function<int()> frmPrintReport;
  std::function<void()> frmRptMaintenance;
  std::function<bool()> frmSortSetup;
  std::function<bool()> frmSearchReplace;
  // The output of a search for ReportDest 1, 3 or 4 in place of the main
  // window's own (nullptr: its own).
  std::function<SearchOutput*(int16_t reportDest)> SearchOutputFor;
  // -1 after a run-time error during the output, else 0.
  std::function<int16_t(float entryNo, const EntryRecord& entry)> PrintEntry;
  // The printer of the print jobs (empty: nothing is printed).
  std::function<PrinterPort*()> Printer;
  // The dBase III export (empty: that destination is not offered).
  std::function<Db3Export*()> Db3Exchange;
  // Printer Setup: the platform's printer dialog for the printer above.
  std::function<void()> PrinterSetup;
  // The printer font chosen in this run, applied to the printer above.
  std::function<void()> ApplyPrinterFont;
  // The dBase III export's name (Db3ExportDialog): the table is
  // ProgramDir/name.DBF; "" when the user cancelled or did not want an
  // existing table replaced.
  std::function<std::string()> Db3ExportDialog;

  // Whether the slot of that name is set. A name that is no slot is a
  // fault in the caller: std::invalid_argument, never a quiet false.
  bool Has(const std::string& name) const;
  // The names of the slots left empty, in declaration order.
  std::vector<std::string> Missing() const;
  // The names of every slot.
  static const std::vector<std::string>& Names();
};

// No neighbour at all: every command that needs one stays disabled.
using NoNeighbours = NeighbourServices;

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
