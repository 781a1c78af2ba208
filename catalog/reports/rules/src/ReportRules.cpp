/*
 * Holds the rules behind the catalog's report and search dialogs, kept apart from their widgets.
 * Each Ok-style method checks the typed text in a fixed order and reports the first problem in a
 * message box. It then returns a DialogStep that names the box to focus, an optional replacement
 * text and whether the dialog closes. CatalogState changes only after every check has passed, and
 * some rules then write the search mode, the report destination or the catalog settings to disk.
 * CriteriaRows and CriteriaFromBoxes convert between per-line text boxes and the compact criteria
 * tables that the search and criteria dialogs share.
 */
#include "reports/ReportRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"

#include <cmath>
#include <cstdio>

namespace qiv {

namespace {

// Every validation message goes through here, as a plain OK box under the program title.
void Say(const std::string& text) { plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::OK, plat::MsgIcon::None); }

// Only trailing spaces are removed, so a padded line name compares equal to its bare form while
// leading blanks stay.
std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Digits as a number (a long run of digits becomes a very large value).
double Number(const std::string& digits) { return digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr); }

// The "%.0f" format rounds to a whole number, so a count of 10 becomes "10" with no decimals.
std::string CountText(float count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(count));
  return buf;
}

// The dialog stays open with focus on the named box and no text replaced.
DialogStep Stay(const std::string& focus) { return DialogStep{focus, std::nullopt, false}; }
DialogStep Closed() {
  return DialogStep{"", std::nullopt, true};
}

// Adapts the KeyedLineList interface that FillKeyedLineList fills into a plain KeyedLines value,
// so rules can inspect keyed lines without a list widget; it writes through the reference, which
// must outlive it.
class KeyedCollector : public KeyedLineList {
public:
  explicit KeyedCollector(KeyedLines& out) : out_(out) {}
  void AddItem(const std::string& text, int32_t itemData) override { out_.Items.push_back({text, itemData}); }
  int ItemCount() const override { return static_cast<int>(out_.Items.size()); }
  void SetListIndex(int index) override { out_.Selected = index; }

private:
  KeyedLines& out_;
};

}  // namespace

// A catalog counts as open only when it has both a name and a positive file number.
bool CatalogIsOpen(const CatalogState& st) { return !st.CatalogName.empty() && st.CatalogFileNo > 0; }
// A value of -1 in either the view-only flag or the security code makes the run view-only, which
// blocks settings writes below.
bool ViewOnlyRun(const CatalogState& st) { return st.ViewOnly == -1 || st.SecurityCode == -1; }

// Accepts backspace (character code 8) as well as digits, so a digit-only box can still be edited.
bool DigitKey(char32_t ch) { return ch == 8 || (ch >= U'0' && ch <= U'9'); }

// An empty string passes, so callers that need a value test empty() separately.
bool AllDigits(const std::string& text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A line is in use when its index lies inside the line table and the header gives it a positive
// length; out-of-range indexes are simply not in use.
bool LineInUse(const CatalogState& st, int line) {
  return line >= 0 && line < kLineCount && st.CurrentHeader.LineLengths[size_t(line)] > 0;
}

std::string TrimmedLineName(const CatalogState& st, int line) {
  if (line < 0 || line >= kLineCount) return "";
  return TrimRightBlanks(st.LineDefs[size_t(line)].Name);
}

std::vector<CriteriaRow> CriteriaRows(const CatalogState& st, const CriteriaTable& list, int16_t count, int lastLine) {
  std::vector<CriteriaRow> rows;
  for (int i = 0; i <= lastLine && i < kLineCount; ++i) {
    CriteriaRow r;
    r.Line = i;
    r.Visible = LineInUse(st, i);
    r.Name = st.LineDefs[size_t(i)].Name;
    rows.push_back(r);
  }
  // The count is clamped so a negative or oversized stored count cannot index past the table.
  const int n = std::clamp<int>(count, 0, kLineCount);
  for (int k = 0; k < n; ++k) {
    const Criterion& c = list[size_t(k)];
    if (c.Line >= 0 && c.Line <= lastLine && c.Line < kLineCount) rows[size_t(c.Line)].Text = c.Text;
  }
  return rows;
}

int16_t CriteriaFromBoxes(const CatalogState& st, const std::vector<std::string>& texts, CriteriaTable& list) {
  int16_t n = 0;
  for (size_t i = 0; i < texts.size() && i < size_t(kLineCount); ++i) {
    if (!LineInUse(st, int(i)) || texts[i].empty()) continue;
    list[size_t(n)] = Criterion{static_cast<int16_t>(i), texts[i]};
    ++n;
  }
  for (size_t k = size_t(n); k < list.size(); ++k) list[k] = Criterion{};
  return n;
}

// ---- List Range

std::pair<std::string, std::string> ListRangeRules::LoadTexts(const CatalogState& st) {
  // A stored bound of 0 or less shows as an empty box.
  return {st.RangeStart > 0 ? CountText(st.RangeStart) : "", st.RangeEnd > 0 ? CountText(st.RangeEnd) : ""};
}

// Checks run in this order, and the first failure keeps the dialog on its box: both texts present
// and all digits, start at least 1, start not after end, end not past the entry count. With 10
// entries, start "3" and end "12" fail the last check and the end box is reset to "10".
DialogStep ListRangeRules::Ok(CatalogState& st, const std::string& start, const std::string& end) {
  if (start.empty() || !AllDigits(start)) {
    Say("Invalid Start #");
    return Stay("txtStartRec");
  }
  if (end.empty() || !AllDigits(end)) {
    Say("Invalid End #");
    return Stay("txtEndRec");
  }
  const double s = Number(start), e = Number(end);
  if (s < 1) {
    Say("Start # must be greater than 0");
    return Stay("txtStartRec");
  }
  if (s > e) {
    Say("End # must be greater than or equal to Start #");
    return Stay("txtEndRec");
  }
  if (e > st.CurrentHeader.EntryCount) {
    Say("End # must not be greater than the number on entries.");
    return DialogStep{"txtEndRec", CountText(st.CurrentHeader.EntryCount), false};
  }
  // Both bounds are stored only after every check has passed.
  st.RangeStart = static_cast<float>(s);
  st.RangeEnd = static_cast<float>(e);
  return Closed();
}

// ---- keyed lines, List Alphabetically

KeyedLines KeyedLinesOf(const CatalogState& st) {
  KeyedLines k;
  KeyedCollector c(k);
  FillKeyedLineList(st, c);
  return k;
}

// Succeeds only when at least one keyed line exists; otherwise it beeps, explains, and returns
// false.
bool ListAlphaRules::Load(const CatalogState& st) {
  if (!KeyedLinesOf(st).Items.empty()) return true;
  plat::Ui().Beep();
  Say("You must have at least one indexed line to list this catalog in alphabetical order.");
  return false;
}

// A selection outside the list leaves the search line unchanged; the dialog closes either way.
DialogStep ListAlphaRules::Ok(CatalogState& st, const KeyedLines& keys, int selected) {
  if (selected >= 0 && selected < int(keys.Items.size()))
    st.SearchLine = static_cast<int16_t>(keys.Items[size_t(selected)].Line);
  return Closed();
}

// ---- Search

SearchLoad SearchRules::Load(CatalogState& st, const KeyedLines& keys) {
  // With no keyed lines the alphabetical choice is disabled and the stored kind is forced to 1,
  // the sequential kind StartSearch stores.
  SearchLoad l;
  if (keys.Items.empty()) {
    l.AlphaEnabled = false;
    st.SearchKind = 1;
  }
  l.AlphaSelected = st.SearchKind == 0;
  return l;
}

// Keeps only the first kLastLine + 1 boxes and takes the key line from keyLine or, when it is
// negative, from the stored search line. An alphabetical search with no criterion on the key line
// needs a Yes. Any other answer keeps the dialog open with nothing stored. Only after that are
// criteria, count, key line and kind stored, and the kind is written on every call.
DialogStep SearchRules::StartSearch(CatalogState& st, const std::vector<std::string>& texts, bool alphabetical,
                                    int keyLine) {
  std::vector<std::string> boxes(texts.begin(), texts.begin() + std::min<size_t>(texts.size(), kLastLine + 1));
  CriteriaTable list;
  const int16_t count = CriteriaFromBoxes(st, boxes, list);
  const int16_t line = keyLine >= 0 ? static_cast<int16_t>(keyLine) : st.SearchLine;
  if (alphabetical) {
    bool onKey = false;
    for (int k = 0; k < count; ++k) onKey |= list[size_t(k)].Line == line;
    if (!onKey) {
      const plat::MsgResult r = plat::Ui().MessageBox(
          "There is no search text in the Key Field.\n"
          "The catalog will be searched alphabetically based on the key field. \n"
          "However, this search may take awhile.\n\n"
          "Do you want go ahead with this search anyway?",
          kProgramTitle, plat::MsgButtons::YesNo, plat::MsgIcon::Question);
      if (r != plat::MsgResult::Yes) return Stay("");
    }
  }
  st.SearchCriteria = list;
  st.SearchCriteriaCount = count;
  st.SearchLine = line;
  st.SearchKind = alphabetical ? 0 : 1;
  WriteSearchMode(st, st.SearchKind);
  return Closed();
}

const char* SearchRules::ExplanatoryText() {
  return "An alphabetical search walks the catalog in the order of the key field, whose line is highlighted "
         "in red: text typed on that line finds the entries whose key starts with it. Text typed on any other "
         "line finds the entries that hold it anywhere in that line. A sequential search looks at every entry.";
}

// ---- Criteria

std::string CriteriaRules::Caption(int16_t mode) {
  // Mode 0 is the alphabetical starting point, 1 the ending point and any other value the search
  // criteria, matching the tables List selects.
  switch (mode) {
    case 0: return "Setup Alpha Starting Point";
    case 1: return "Setup Alpha Ending Point";
    default: return "Setup Search Criteria";
  }
}

// Returns the table chosen by CriteriaMode by reference, so Ok can fill it in place, and reports
// that table's stored count through count.
CriteriaTable& CriteriaRules::List(CatalogState& st, int16_t& count) {
  switch (st.CriteriaMode) {
    case 0: count = st.StartCriteriaCount; return st.StartCriteria;
    case 1: count = st.EndCriteriaCount; return st.EndCriteria;
    default: count = st.SearchCriteriaCount; return st.SearchCriteria;
  }
}

std::vector<CriteriaRow> CriteriaRules::Load(CatalogState& st) {
  int16_t count = 0;
  const CriteriaTable& list = List(st, count);
  return CriteriaRows(st, list, count, kLastLine);
}

DialogStep CriteriaRules::Ok(CatalogState& st, const std::vector<std::string>& texts) {
  int16_t dummy = 0;
  CriteriaTable& list = List(st, dummy);
  const int16_t n = CriteriaFromBoxes(st, texts, list);
  // The new count goes to the same mode's count field, so table and count stay paired.
  switch (st.CriteriaMode) {
    case 0: st.StartCriteriaCount = n; break;
    case 1: st.EndCriteriaCount = n; break;
    default: st.SearchCriteriaCount = n; break;
  }
  return Closed();
}

// ---- Global Search

void GlobalSearchRules::CaseChanged(CatalogState& st, bool ticked) {
  // Ticked stores -1 and unticked stores 0; the settings file is rewritten only when a catalog is
  // open and the run is not view-only.
  st.CaseSensitive = ticked ? -1 : 0;
  if (CatalogIsOpen(st) && !ViewOnlyRun(st)) WriteCatalogSettings(st, st.CatalogName, st.CurrentSettings);
}

DialogStep GlobalSearchRules::Ok(CatalogState& st, const std::string& text) {
  if (text.empty()) {
    Say("No Search Text Specified");
    return Stay("txtGlobalString");
  }
  st.SearchText = text;
  return Closed();
}

// ---- Search and Replace

std::vector<std::string> SearchReplaceRules::FieldItems(const CatalogState& st) {
  // One item per line, so an item's index equals its line number; unused lines keep a placeholder
  // so indexes do not shift.
  std::vector<std::string> items;
  for (int i = 0; i < kLineCount; ++i) items.push_back(LineInUse(st, i) ? st.LineDefs[size_t(i)].Name : "-- not used -");
  return items;
}

// A blank start means record 1. A non-digit start, or one past the entry count, resets the start
// box to the count, so "12" with 10 entries becomes "10".
DialogStep SearchReplaceRules::Ok(CatalogState& st, const std::string& search, const std::string& replace, int field,
                                  bool globalReplace, const std::string& start) {
  if (search.empty()) {
    Say("No Search Text Specified");
    return Stay("txtSearch");
  }
  const double from = start.empty() ? 1 : Number(start);
  if (!AllDigits(start) || from > st.CurrentHeader.EntryCount) {
    Say("Starting Record is too large!");
    return DialogStep{"txtStart", CountText(st.CurrentHeader.EntryCount), false};
  }
  st.SearchText = search;
  st.ReplaceText = replace;
  // The field index is clamped into the line table; globalReplace stores -1 for yes and 0 for no.
  st.ReplaceLine = static_cast<int16_t>(std::clamp(field, 0, kLineCount - 1));
  st.ReplaceAllLines = globalReplace ? -1 : 0;
  st.ReplaceFrom = static_cast<float>(from);
  return Closed();
}

// ---- Report options

const std::array<int16_t, 8>& ReportDestRules::ZoomList() {
  // The zoom percentages offered, in list order; the dialog's zoom index is a position in this
  // array.
  static const std::array<int16_t, 8> z{15, 25, 33, 50, 66, 75, 100, 150};
  return z;
}

// Destination codes 0 through 4 have panel names; any other code yields an empty string.
std::string ReportDestRules::DestText(int16_t dest) {
  switch (dest) {
    case 0: return "MAIN WINDOW";
    case 1: return "PRINTER";
    case 2: return "QUICK VIEW";
    case 3: return "ASCII FILE";
    case 4: return "DBASE III";
    default: return "";
  }
}

// Copies the stored destination, paper mode and settings into the dialog's options; with no report
// format selected it warns and turns file output off.
ReportDestLoad ReportDestRules::Load(const CatalogState& st) {
  ReportDestLoad l;
  if (st.CurrentReportName.empty()) {
    Say("No report format selected. Printer and file output disabled.  Go to the Report Maintenance screen and "
        "select a report format.");
    l.FileOutput = false;
  }
  const CatalogSettings& s = st.CurrentSettings;
  ReportOptions& o = l.Options;
  o.Dest = st.ReportDest;
  o.Paper = st.PaperMode;
  // A stored 1 switches each of these options on; any other value leaves it off.
  o.PrintMemos = s.PrintMemos == 1;
  o.PrintImages = s.PrintImages == 1;
  o.Dashed = s.Dashed == 1;
  o.ColHeadings = s.ColHeadings == 1;
  // LockTop 1 locks the top, 2 locks it and sets NoSpace as well, and 0 unlocks.
  o.LockTop = s.LockTop >= 1;
  o.NoSpace = s.LockTop == 2;
  // PageNum 2 turns page numbers on; Ok stores 1 for off.
  o.PageNumbers = s.PageNum == 2;
  // A stored zoom not in the list leaves ZoomIndex at its default.
  for (size_t i = 0; i < ZoomList().size(); ++i)
    if (ZoomList()[i] == s.ImageZoom) o.ZoomIndex = int(i);
  o.QVWidth = std::to_string(s.QVColWidth);
  o.TopMargin = std::to_string(s.TopMargin);
  l.ViewOnly = ViewOnlyRun(st);
  return l;
}

// In a view-only run the dialog stays open and nothing is checked or stored.
DialogStep ReportDestRules::Ok(CatalogState& st, const ReportOptions& o, MainWindowServices* main) {
  if (ViewOnlyRun(st)) return Stay("");
  // Every check before anything changes.
  if (o.TopMargin.empty()) {
    Say("Top Margin is blank.");
    return Stay("txtTopMargin");
  }
  if (!AllDigits(o.TopMargin) || o.TopMargin.size() > 2) {
    Say("Top Margin must be greater than 0");
    return Stay("txtTopMargin");
  }
  if (o.QVWidth.empty()) {
    Say("Quick View column width is blank.");
    return Stay("txtQVWidth");
  }
  // A width that is not one or two digits becomes -1 and fails the range test below; "64" passes,
  // while "65" and "100" are refused.
  const double qv = AllDigits(o.QVWidth) && o.QVWidth.size() <= 2 ? Number(o.QVWidth) : -1;
  if (qv < 3 || qv > 64) {
    Say("Quick View column width must be between 3 and 64.");
    return Stay("txtQVWidth");
  }
  CatalogSettings& s = st.CurrentSettings;
  // From here on the options go into the settings, the inverse of the mapping in Load.
  SaveSingleListing(st, s.SingleListing);
  s.TopMargin = static_cast<int16_t>(Number(o.TopMargin));
  s.QVColWidth = static_cast<int16_t>(qv);
  if (o.ZoomIndex >= 0 && o.ZoomIndex < int(ZoomList().size())) s.ImageZoom = ZoomList()[size_t(o.ZoomIndex)];
  s.PrintMemos = o.PrintMemos ? 1 : 0;
  s.PrintImages = o.PrintImages ? 1 : 0;
  s.Dashed = o.Dashed ? 1 : 0;
  s.ColHeadings = o.ColHeadings ? 1 : 0;
  s.PageNum = o.PageNumbers ? 2 : 1;
  s.LockTop = !o.LockTop ? 0 : (o.NoSpace ? 2 : 1);
  // The destination is clamped to the five codes DestText names before it reaches the panel, the
  // stored destination and st; paper mode is clamped to 0..2 the same way.
  const int16_t dest = static_cast<int16_t>(std::clamp<int>(o.Dest, 0, 4));
  if (main) main->SetPanel("RptDest", DestText(dest));
  WriteReportDest(st, dest);
  st.ReportDest = dest;
  st.PaperMode = static_cast<int16_t>(std::clamp<int>(o.Paper, 0, 2));
  // The settings file is written only for an open catalog.
  if (CatalogIsOpen(st)) WriteCatalogSettings(st, st.CatalogName, s);
  return DialogStep{"", std::nullopt, true};
}

// ---- Report Title

bool RTitleRules::Ok(const std::string& title, std::string& tag) {
  // A blank title is refused and the tag left untouched; an accepted title sets the tag to "0", as
  // Cancel does, while NoTitle sets "1".
  if (title.empty()) {
    Say("Please enter a title or Press \"no title\".");
    return false;
  }
  tag = "0";
  return true;
}
void RTitleRules::NoTitle(std::string& tag) {
  tag = "1";
}
void RTitleRules::Cancel(std::string& tag) {
  tag = "0";
}

// ---- Print Report

std::vector<PrintChoiceButton> PrintReportButtons(const MainWindowServices* main) {
  // The fixed choices return 1 to 5, the three speed-search buttons 6 to 8 and Cancel 0, in this
  // button order.
  std::vector<PrintChoiceButton> b = {
      {"cmdListRange", "List &Range", 1, true},      {"cmdListAlpha", "List &Alphabetically", 2, true},
      {"cmdSearch", "&Search", 3, true},              {"cmdGlobal", "&Global Search", 4, true},
      {"cmdFindDeleted", "&Find &Deleted", 5, true},
  };
  // Each speed-search button stays hidden with its placeholder caption unless a main window is
  // given and reports that slot visible; it then takes the slot's caption, trailing blanks
  // trimmed.
  for (int k = 0; k < 3; ++k) {
    PrintChoiceButton s{"cmdSpeed" + std::to_string(k + 1), "Find Field" + std::to_string(k + 1), 6 + k, false};
    if (main && main->SpeedSearchVisible(k)) {
      s.Visible = true;
      s.Caption = TrimRightBlanks(main->SpeedSearchCaption(k));
    }
    b.push_back(s);
  }
  b.push_back({"cmdCancel", "&Cancel", 0, true});
  return b;
}

// ---- Sort Setup

void SortSetupRules::Load(CatalogState& st) {
  // The state pointer is kept for LevelName, so st must outlive later calls.
  st_ = &st;
  Items.clear();
  Levels.clear();
  for (int i = 0; i < kLineCount; ++i)
    if (LineInUse(st, i)) Items.push_back({TrimmedLineName(st, i), i});
  const CatalogSettings& s = st.CurrentSettings;
  // Stored names are in reverse, with slot n - 1 holding the first level: a count of 2 with
  // SortNames[1] "TITLE" and SortNames[0] "AUTHOR" gives TITLE's line first and AUTHOR's second.
  const int n = std::clamp<int>(s.SortLevelCount, 0, kSortSlots);
  for (int level = 0; level < n; ++level) {
    const std::string name = TrimRightBlanks(s.SortNames[size_t(n - 1 - level)]);
    // The first line whose trimmed name matches wins; a stored name that matches no line is
    // skipped, so Levels can end up shorter than the count.
    for (int line = 0; line < kLineCount; ++line) {
      if (TrimmedLineName(st, line) != name) continue;
      if (Levels.size() < size_t(kLineCount)) Levels.push_back(line);
      break;
    }
  }
  for (size_t i = 0; i < Levels.size(); ++i) st.SortLines[i] = static_cast<int16_t>(Levels[i]);
}

// Refuses a line once kMaxLevels levels are chosen, with a beep, and refuses a line already
// chosen; otherwise it appends the line as the lowest level.
bool SortSetupRules::Add(int line) {
  if (Levels.size() >= size_t(kMaxLevels)) {
    plat::Ui().Beep();
    Say("A maximum of 9 sorting levels may be used.");
    return false;
  }
  for (int l : Levels)
    if (l == line) {
      Say("This key has already been selected. Select another.");
      return false;
    }
  Levels.push_back(line);
  return true;
}

void SortSetupRules::Remove() {
  // Drops only the last chosen level; an empty list is left alone.
  if (!Levels.empty()) Levels.pop_back();
}

std::string SortSetupRules::LevelName(size_t i) const {
  // An index past the levels, or no earlier Load, gives an empty name.
  return st_ && i < Levels.size() ? TrimmedLineName(*st_, Levels[i]) : "";
}

void SortSetupRules::Ok(CatalogState& st) {
  CatalogSettings& s = st.CurrentSettings;
  const size_t n = Levels.size();
  // Whether the catalog is sorted is decided by the sort itself, after a
  // complete walk; no levels leave it unsorted.
  if (n == 0) s.SortFlag = 0;
  for (size_t slot = 0; slot < size_t(kSortSlots); ++slot)
    s.SortNames[slot] = slot < n ? TrimmedLineName(st, Levels[n - 1 - slot]) : "";
  s.SortLevelCount = static_cast<int16_t>(n);
  for (size_t i = 0; i < n; ++i) st.SortLines[i] = static_cast<int16_t>(Levels[i]);
  if (CatalogIsOpen(st)) WriteCatalogSettings(st, st.CatalogName, s);
  // Accepted tells the caller the levels were stored; Cancel clears it.
  Accepted = true;
}

void SortSetupRules::Cancel() { Accepted = false; }

const char* SortSetupRules::Note() {
  return "Select the fields to be sorted in the order you'd like them sorted.  IMPORTANT NOTE: The catalog being "
         "sorted must be located in the same directory as the QIV software.";
}

}  // namespace qiv
