#pragma once
// The catalog manager's shared state: the open catalog, its definition and
// settings, paths, macros, the selected report format, the program-wide
// settings and the criteria lists. One object; the program keeps one for its
// run and every procedure takes it, so a test can start from a fresh one.
#include "storage/HeldSettings.h"
#include "storage/Progress.h"
#include "storage/Records.h"

#include "platform/FileNumbers.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qiv {

// The print job: the main window starts and ends it, the print module
// (PrintEntry) works it.
struct PrintJob {
  std::array<std::string, kLineCount + 1> Lines;  // rows 1 to 21 (0 unused)
  std::string LastGroupText;                      // first row of the previous entry (lock-top rule)
  int16_t ExportFileNo = 0;                       // the open ASCII file
  std::string ExportPath;                         // the file it replaces when complete
  int16_t TopOfPage = 0;                          // -1: the next output starts a page
  int16_t PageNumber = 0;
  int32_t Y = 0;              // twips down the printer page
  int16_t TitlePending = 0;   // -1: the title is still to be printed
  int16_t PageNoPending = 0;  // -1: the first page number is still to be printed
};

// Where a listing or search goes, its title, and what a run carries from
// hit to hit: the running totals, the last key printed and the dBase III
// export's record count.
struct ReportOutput {
  int16_t ReportDest = 0;     // 0 main window, 1 printer, 2 quick view, 3 ASCII file, 4 dBase III
  int16_t PaperMode = 0;      // 0 continuous, 1 single sheets, 2 labels
  std::string ReportTitle;    // at most 130 characters
  std::string LastListedKey;  // line 7 of the last hit printed
  // Running totals of the totaled lines, and the dBase III export's
  // record number of the last record appended.
  std::array<double, kLineCount> LineTotals{};
  int32_t DbfRecordCount = 0;
};

// The working copies of a definition being set up (Catalog Setup and the
// formula editor it opens); OK copies them into the open catalog.
struct SetupWork {
  CatalogHeader Header;
  LineDefTable LineDefs;
  int16_t FormulaLine = 0;  // the line the formula editor edits
};

// A copy or an export between catalogs: its two catalogs and the map of
// target lines to source lines.
struct CopyMaps {
  std::string Source;  // catalogs of a copy or an export
  std::string Target;
  std::array<int16_t, kLineCount> LineMap{};  // source line of each target line
};

// How the next search or listing runs: the criteria lists (each in
// ascending line order), the walk, the range and the texts of Global Search
// and Search and Replace. The dialogs set it; the listings read it.
struct SearchSetup {
  CriteriaTable StartCriteria;
  int16_t StartCriteriaCount = 0;
  CriteriaTable EndCriteria;
  int16_t EndCriteriaCount = 0;
  CriteriaTable Criteria;  // the search conditions
  int16_t CriteriaCount = 0;
  int16_t Line = 0;          // the keyed line searched along
  int16_t CriteriaMode = 0;  // 0 start, 1 end, 2 search conditions
  int16_t Kind = 1;          // 0 along a key index, 1 sequential, ... (the start value from QIV.INI)
  float RangeStart = 0;      // List Range's entry numbers
  float RangeEnd = 0;
  std::string Text;  // Global Search's and Search and Replace's text (1252)
  std::string ReplaceText;
  int16_t ReplaceLine = 0;
  int16_t ReplaceAllLines = 0;  // -1: every line
  float ReplaceFrom = 1;
};

// What the quick view keeps between its pages and for the run.
struct QuickViewState {
  float ListPosition = 0;  // the first hit handed to the quick view
  // The key an alphabetical walk started at (the quick view's More seeks it).
  std::string AlphaKey;
  // The line column widths in twips, kept for the run and computed again
  // after NewCatalog.
  std::vector<int16_t> ColWidths;
  int16_t NewCatalog = 0;  // -1: a catalog was opened since the widths were computed
};

// Where the program and its files are: the program folder (report formats,
// BRENLOW.SET, QIV.INI), the settings file and the catalogs' folder.
struct ProgramPaths {
  std::string ProgramDir;  // program folder: report formats, BRENLOW.SET, QIV.INI
  std::string IniFileName = "QIV.INI";
  std::string IniPath;
  std::string CatalogDir;  // folder of the catalogs
  std::string CatalogDrive;
};

// The open catalog: its entries file, definition, settings and the entry
// on screen.
struct CurrentCatalog {
  std::string CatalogName;      // "" = none open
  int16_t CatalogFileNo = 0;    // NAME.DAT, open while the catalog is current
  int16_t CatalogReadOnly = 0;  // -1: NAME.DAT has no write permission
  CatalogHeader CurrentHeader;
  LineDefTable LineDefs;
  FormulaTable Formulas;  // the one formula table: any definition read replaces it
  // The settings block, the report selected and the case box; what this
  // program changed and has not stored yet (see HeldSettings).
  HeldSettings CurrentSettings;
  EntryRecord CurrentEntry;
  float CurrentEntryNo = 0;
  std::array<std::string, 4> CatalogExtensions;
  // Line of each sort level, level 0 first; -1 for a stored level whose
  // name matches no line (it counts as a line not in use).
  std::array<int16_t, kLineCount> SortLines{};
  // Raised each time a change took over a definition (line names, types,
  // widths) other than the one held: a window showing the lines lays them
  // out again when it next shows an entry.
  uint32_t DefinitionTakeOvers = 0;
};

// The open catalog's macros and the keys that play them.
struct MacroTable {
  std::array<std::string, kMacroCount> Macros;
  std::array<int16_t, 10> MacroDigitKeys{};
  std::array<int16_t, 26> MacroLetterKeys{};
};

// The selected report format and the one in the report designer.
struct ReportFormatState {
  // The name of the selected format is CurrentCatalog::CurrentSettings'
  // CurrentReportName.
  ReportColumns CurrentReport{};
  ReportColumn CurrentReportOptions;
  // The format in the report designer; the options' Width is ReportTitles
  // (1: line names printed before the values).
  ReportColumns WorkReport{};
  ReportColumn WorkReportOptions;
};

// The program-wide settings (BRENLOW.SET) and the view-only mode.
struct ProgramSettings {
  std::string OwnerText;        // 40 characters, 1252
  std::string OwnerTextStored;  // the 40 bytes as read, written back while OwnerText is unchanged
  int16_t CarriedValue = 0;
  int16_t SecurityCode = 0;
  int16_t ViewOnly = 0;
};

// The key indexes: the count of the index table filled last and the index
// kept open for alphabetical browsing.
struct KeyIndexes {
  int16_t OpenIndexCount = 0;
  int16_t AlphaIndexHandle = -1;
};

struct CatalogState {
  // Numbered files go through this table (the process's table by default;
  // tests may hand their own).
  explicit CatalogState(plat::FileTable& files = plat::Files()) : Files(&files) {}
  plat::FileTable* Files;

  ProgramPaths Paths;
  CurrentCatalog Catalog;
  MacroTable Macro;
  ReportFormatState Report;
  ProgramSettings Program;
  KeyIndexes Indexes;

  // The definition being set up (see SetupWork).
  SetupWork Setup;
  // The transfer between catalogs (see CopyMaps).
  CopyMaps Copy;
  // Searches and listings: their criteria, walk and range (see SearchSetup).
  SearchSetup Search;
  // The print job (see PrintJob).
  PrintJob Print;
  // Where listings and searches go and what they carry (see ReportOutput).
  ReportOutput Output;
  // What the quick view keeps between its pages and runs (see QuickViewState).
  QuickViewState QView;

  // The picture the picture window shows.
  std::string PicturePath;

  // Long commands: the shared progress box of the long loops, and the main
  // window the index builds disable while they run (none: nothing happens).
  ProgressController Progress;
  IndexBuildWindow* BuildWindow = nullptr;
};

}  // namespace qiv
