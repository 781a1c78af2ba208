/*
 * Holds an editable copy of the work report and its options for the report designer. Clicks, arrow
 * keys and width or line changes become field positions that never overlap on a row. Load must run
 * first: it stores the state pointer and the metrics that later calls read, and gives every field
 * the first field's line count. Offset, kept from kMinOffset to 0, shifts the view left in
 * characters, and Titles adds room for each field's name. Save copies the work back and marks it
 * accepted; Cancel only clears that mark.
 */
#include "reports/ReportDesignRules.h"

#include "ReportDialogHelpers.h"
#include "storage/AuxFiles.h"

#include <algorithm>

namespace qiv {

using namespace reportdetail;

void ReportDesignRules::Load(CatalogState& st, const DesignMetrics& m) {
  st_ = &st;
  m_ = m;
  // Metrics of zero or less become 1, so ClickAt never divides by zero.
  if (m_.AveCharWidth <= 0) m_.AveCharWidth = 1;
  if (m_.CharHeight <= 0) m_.CharHeight = 1;
  Work = st.Report.WorkReport;
  Options = st.Report.WorkReportOptions;
  for (ReportColumn& c : Work) c.LinesPerEntry = std::clamp<int16_t>(Work[0].LinesPerEntry, 1, kReportMaxRows);
  Offset = 0;
  Selected = 0;
  Titles = false;
  if (Options.Width == 1) SetTitles(true);
}

std::vector<std::string> ReportDesignRules::FieldItems() const {
  std::vector<std::string> items;
  for (size_t i = 0; i < kLineCount; ++i) {
    std::string n = st_ ? st_->Catalog.LineDefs[i].Name : std::string();
    // Names are padded or cut to 14 characters for the list; FieldName trims the padding off.
    n.resize(14, ' ');
    items.push_back(n);
  }
  items.push_back("Entry #");
  return items;
}

std::string ReportDesignRules::FieldName(int field) const {
  if (field < 0 || field >= kFieldCount) return "";
  return TrimRightBlanks(FieldItems()[size_t(field)]);
}

ReportDesignRules::LabelBox ReportDesignRules::Box(int field) const {
  LabelBox b;
  if (field < 0 || field >= kFieldCount) return b;
  const ReportColumn& c = Work[size_t(field)];
  b.Shown = c.Row > 0 && c.Column > 0;
  // Example: column 5, Offset -2 and character width 8 give X 16.
  b.X = (c.Column - 1 + Offset) * m_.AveCharWidth;
  b.Y = (c.Row - 1) * m_.CharHeight;
  b.Width = (c.Width + (Titles ? 16 : 0)) * m_.AveCharWidth;
  b.Height = m_.CharHeight;
  return b;
}

// Fields on the same row overlap when their spans, from column to column plus width (plus 15 with
// names), touch or cross; unplaced fields are ignored. Example: width 10 at column 1 ends at 11,
// so a field at column 11 overlaps but one at 12 does not.
bool ReportDesignRules::Overlaps(int field, int column, int row, bool names) const {
  const int extra = names ? 15 : 0;
  const int end = column + Work[size_t(field)].Width + extra;
  for (int g = 0; g < kFieldCount; ++g) {
    if (g == field) continue;
    const ReportColumn& o = Work[size_t(g)];
    if (o.Row <= 0 || o.Row != row || o.Column <= 0) continue;
    const int oEnd = o.Column + o.Width + extra;
    if (column <= oEnd && o.Column <= end) return true;
  }
  return false;
}

void ReportDesignRules::Select(int field) {
  if (field >= 0 && field < kFieldCount) Selected = field;
}

// A position outside the grid, or one that overlaps another field, is refused, and the field stays
// where it was.
bool ReportDesignRules::Place(int column, int row) {
  if (column < 1 || row < 1 || column > kReportMaxColumn || row > kReportMaxRows) return false;
  if (Overlaps(Selected, column, row, Titles)) return false;
  ReportColumn& c = Work[size_t(Selected)];
  c.Column = int16_t(column);
  c.Row = int16_t(row);
  return true;
}

bool ReportDesignRules::ClickAt(int x, int y) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  if (!(y > kClickTop && y < EndLineY())) return false;
  // Example: x 17 with character width 8 and Offset 0 gives column 3.
  return Place(x / m_.AveCharWidth - Offset + 1, y / m_.CharHeight + 1);
}

bool ReportDesignRules::MoveUp() {
  const ReportColumn& c = Work[size_t(Selected)];
  if (!Box(Selected).Shown || c.Row <= 1) return false;
  return Place(c.Column, c.Row - 1);
}

bool ReportDesignRules::MoveDown() {
  const ReportColumn& c = Work[size_t(Selected)];
  // Moving down stops when the row's bottom edge meets the end line.
  if (!Box(Selected).Shown || c.Row * m_.CharHeight == EndLineY()) return false;
  return Place(c.Column, c.Row + 1);
}

bool ReportDesignRules::MoveLeft() {
  const ReportColumn& c = Work[size_t(Selected)];
  if (!Box(Selected).Shown || c.Column <= 1) return false;
  return Place(c.Column - 1, c.Row);
}

bool ReportDesignRules::MoveRight() {
  const ReportColumn& c = Work[size_t(Selected)];
  if (!Box(Selected).Shown || c.Column > kLastArrowColumn) return false;
  return Place(c.Column + 1, c.Row);
}

void ReportDesignRules::Remove() {
  ReportColumn& c = Work[size_t(Selected)];
  c.Row = 0;
  c.Column = 0;
}

int ReportDesignRules::MaxWidth(int field) const {
  if (field == kEntryField) return kEntryMaxWidth;
  if (field < 0 || field >= kLineCount || !st_) return 0;
  return std::max<int>(st_->Catalog.CurrentHeader.LineLengths[size_t(field)], 1);
}

// Width is held to 1 up to the line's length, or kEntryMaxWidth for the entry number. A wider
// value that would overlap a placed neighbour keeps the old width; a narrower one is always taken.
int ReportDesignRules::SetWidth(int width) {
  ReportColumn& c = Work[size_t(Selected)];
  const int16_t old = c.Width;
  c.Width = int16_t(std::clamp(width, 1, MaxWidth(Selected)));
  if (c.Width > old && c.Row > 0 && c.Column > 0 && Overlaps(Selected, c.Column, c.Row, Titles)) c.Width = old;
  return c.Width;
}

int ReportDesignRules::SetLines(int lines) {
  const int16_t n = int16_t(std::clamp<int>(lines, 1, kReportMaxRows));
  for (ReportColumn& c : Work) c.LinesPerEntry = n;
  return n;
}

bool ReportDesignRules::ScrollLeft() {
  if (Offset - 1 < kMinOffset) {
    plat::Ui().Beep();
    return false;
  }
  --Offset;
  return true;
}

bool ReportDesignRules::ScrollRight() {
  if (Offset + 1 > 0) {
    plat::Ui().Beep();
    return false;
  }
  ++Offset;
  return true;
}

// Names are turned off first. Turning them on checks every placed field with the extra room, and
// the first conflict beeps, names the field and leaves names off.
bool ReportDesignRules::SetTitles(bool ticked) {
  Titles = false;
  Options.Width = 0;
  if (!ticked) return false;
  for (int f = 0; f < kFieldCount; ++f) {
    const ReportColumn& c = Work[size_t(f)];
    if (c.Row <= 0 || c.Column <= 0) continue;
    if (Overlaps(f, c.Column, c.Row, true)) {
      plat::Ui().Beep();
      Say(FieldName(f) + " is too close to another field. Increase spacing.", plat::MsgIcon::Exclamation);
      return false;
    }
  }
  Titles = true;
  Options.Width = 1;
  return true;
}

void ReportDesignRules::Save(ReportFormatState& formats) {
  Options.Width = Titles ? 1 : 0;
  formats.WorkReport = Work;
  formats.WorkReportOptions = Options;
  Accepted = true;
}

void ReportDesignRules::Cancel() { Accepted = false; }

}  // namespace qiv
