#pragma once
// The decisions of the search, list and report dialogs, without the
// windows: what each shows at load, which message a refused input gets,
// where the focus goes and what an accepted dialog leaves in the shared
// state and the settings files. Texts are Windows-1252 as the catalog holds
// them; message boxes go through plat::Ui().
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/Startup.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qiv {

// What a dialog does after a button: the message already shown, then the
// control to focus ("" none), a text to put into it first, and whether the
// dialog closes (accepted: Cancel is the dialog's own).
struct DialogStep {
  std::string Focus;
  std::optional<std::string> SetText;
  bool Close = false;
  bool operator==(const DialogStep&) const = default;
};

// A catalog is open; the run is view-only (only looking, nothing written).
bool CatalogIsOpen(const CatalogState& st);
bool ViewOnlyRun(const CatalogState& st);

// The typing filter of the number boxes: digits and Backspace.
bool DigitKey(char32_t ch);
// A box's whole text as the filter would have let it in (pasted text).
bool AllDigits(const std::string& text);

// A line's 14-character name, trimmed of trailing blanks.
std::string TrimmedLineName(const CatalogState& st, int line);
bool LineInUse(const CatalogState& st, int line);

// One row of the Search and Criteria dialogs.
struct CriteriaRow {
  int Line = 0;
  bool Visible = false;  // the line is in use
  std::string Name;      // the 14-character name
  std::string Text;      // from the list
};
// Rows 0 to lastLine, filled from list.
std::vector<CriteriaRow> CriteriaRows(const CatalogState& st, const CriteriaTable& list, int16_t count, int lastLine);
// The list rebuilt from the boxes (texts[i] is line i's box) of lines in use,
// in line order; returns the count.
int16_t CriteriaFromBoxes(const CatalogState& st, const std::vector<std::string>& texts, CriteriaTable& list);

// ---- frmListRange
struct ListRangeRules {
  // The boxes' texts at load: the value when above 0, else empty.
  static std::pair<std::string, std::string> LoadTexts(const CatalogState& st);
  static DialogStep Ok(CatalogState& st, const std::string& start, const std::string& end);
};

// ---- frmListAlpha and the key combo of frmSearch
struct KeyedLine {
  std::string Text;  // 14 characters
  int Line = 0;
};
struct KeyedLines {
  std::vector<KeyedLine> Items;
  int Selected = -1;
};
KeyedLines KeyedLinesOf(const CatalogState& st);

struct ListAlphaRules {
  // Load: false (after the beep and message: cancelled) without a keyed line.
  static bool Load(const CatalogState& st);
  static void SetStart(CatalogState& st) { st.CriteriaMode = 0; }
  static void SetEnd(CatalogState& st) { st.CriteriaMode = 1; }
  static DialogStep Ok(CatalogState& st, const KeyedLines& keys, int selected);
};

// ---- frmSearch
struct SearchLoad {
  bool AlphaEnabled = true;
  bool AlphaSelected = true;
};
struct SearchRules {
  static constexpr int kLastLine = 19;
  // May set SearchKind 1 (no keyed line).
  static SearchLoad Load(CatalogState& st, const KeyedLines& keys);
  // Start Search: texts for lines 0 to 19; keyLine the combo's line (-1 none).
  // Asks the key-field question when needed; No keeps the dialog open.
  static DialogStep StartSearch(CatalogState& st, const std::vector<std::string>& texts, bool alphabetical,
                                int keyLine);
  static const char* ExplanatoryText();
};

// ---- frmCriteria
struct CriteriaRules {
  static constexpr int kLastLine = 20;
  static std::string Caption(int16_t mode);
  static CriteriaTable& List(CatalogState& st, int16_t& count);
  static std::vector<CriteriaRow> Load(CatalogState& st);
  static DialogStep Ok(CatalogState& st, const std::vector<std::string>& texts);
};

// ---- frmGlobalSearch
struct GlobalSearchRules {
  // The case box changed: CaseSensitive, and the catalog settings written
  // (not in view-only mode or without a catalog).
  static void CaseChanged(CatalogState& st, bool ticked);
  static DialogStep Ok(CatalogState& st, const std::string& text);
};

// ---- frmSearchReplace
struct SearchReplaceRules {
  // The 21 items of cboFields.
  static std::vector<std::string> FieldItems(const CatalogState& st);
  static DialogStep Ok(CatalogState& st, const std::string& search, const std::string& replace, int field,
                       bool globalReplace, const std::string& start);
};

// ---- frmReportDest
struct ReportOptions {
  int16_t Dest = 0;
  int16_t Paper = 0;
  bool PrintMemos = false, PrintImages = false, Dashed = false, ColHeadings = false;
  bool LockTop = false, NoSpace = false, PageNumbers = false;
  int ZoomIndex = -1;  // into ZoomList, -1 none
  std::string QVWidth, TopMargin;
};
struct ReportDestLoad {
  ReportOptions Options;
  bool FileOutput = true;  // Printer and ASCII File may be chosen
  bool ViewOnly = false;   // only Cancel works
};
struct ReportDestRules {
  static const std::array<int16_t, 8>& ZoomList();
  static ReportDestLoad Load(const CatalogState& st);  // shows the no-format message
  // OK: every check first; then SingleListing, the members, the panel, the
  // report destination in QIV.INI and the catalog settings.
  static DialogStep Ok(CatalogState& st, const ReportOptions& o, MainWindowServices* main);
  static std::string DestText(int16_t dest);
};

// ---- frmRTitle
struct RTitleRules {
  static constexpr int kMaxLength = 130;
  // The tag; true when accepted, false when the dialog stays (empty title).
  static bool Ok(const std::string& title, std::string& tag);
  // No Title (accepted) and Cancel: the tag.
  static void NoTitle(std::string& tag);
  static void Cancel(std::string& tag);
};

// ---- frmPrintReport
struct PrintChoiceButton {
  std::string Name;     // control name
  std::string Caption;
  int Tag = 0;
  bool Visible = true;
};
std::vector<PrintChoiceButton> PrintReportButtons(const MainWindowServices* main);

// ---- frmSortSetup
struct SortSetupRules {
  static constexpr int kMaxLevels = 9;
  struct Item {
    std::string Name;
    int Line = 0;
  };
  // Load: the combo's items and the stored levels matched by name (also
  // into SortLines).
  void Load(CatalogState& st);
  // Add the combo's line: false after the message when refused.
  bool Add(int line);
  void Remove();
  void ClearAll() { Levels.clear(); }
  // OK: the slots (last level first), the count, SortLines, the settings.
  void Ok(CatalogState& st);
  void Cancel();
  // Whether OK accepted the setup (false after Cancel).
  bool Accepted = false;

  std::vector<Item> Items;
  std::vector<int> Levels;  // lines, first level first
  std::string LevelName(size_t i) const;
  static const char* Note();

private:
  const CatalogState* st_ = nullptr;
};

}  // namespace qiv
