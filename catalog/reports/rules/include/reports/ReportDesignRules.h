#pragma once
// frmRptSetup (Edit Report Format) without the window: it places the fields
// of a format on a character grid. Coordinates are twips, as the grid is
// measured in the main window's character widths and heights; the form
// converts from pixels.
#include "storage/CatalogState.h"

#include <string>
#include <vector>

namespace qiv {

struct DesignMetrics {
  int AveCharWidth = 120;  // twips of one grid column
  int CharHeight = 240;    // twips of one grid row
};

class ReportDesignRules {
public:
  static constexpr int kFieldCount = kReportColumnCount;  // 21 lines and "Entry #"
  static constexpr int kEntryField = kReportColumnCount - 1;
  static constexpr int kMinOffset = -90;
  static constexpr int kClickTop = 50;         // twips: a click above counts as none
  static constexpr int kLastArrowColumn = 90;  // the right arrow moves while the column is at most this
  static constexpr int kEntryMaxWidth = 11;

  // Takes the working copy (st.Report.WorkReport, st.Report.WorkReportOptions); ticks the
  // titles when the options say so (which runs their check).
  void Load(CatalogState& st, const DesignMetrics& m);

  // The combo: the 21 line names (14 characters) and "Entry #".
  std::vector<std::string> FieldItems() const;
  std::string FieldName(int field) const;  // trimmed of trailing blanks

  struct LabelBox {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool Shown = false;
  };
  LabelBox Box(int field) const;
  int EndLineY() const { return LinesPerEntry() * m_.CharHeight; }
  int ColumnWidth() const { return m_.AveCharWidth; }
  int LinesPerEntry() const { return Work[0].LinesPerEntry; }

  // The overlap rule for field at (column, row).
  bool Overlaps(int field, int column, int row, bool names) const;

  void Select(int field);
  // A left click on the form: false when it does not count or the place is refused.
  bool ClickAt(int x, int y);
  bool MoveUp();
  bool MoveDown();
  bool MoveLeft();
  bool MoveRight();
  void Remove();
  // The width spinner: the width in force afterwards.
  int SetWidth(int width);
  int MaxWidth(int field) const;
  // The lines spinner: the rows per entry afterwards.
  int SetLines(int lines);
  // The two scroll buttons (false after a beep at the limit).
  bool ScrollLeft();
  bool ScrollRight();
  // "Show Titles" ticked or unticked: the tick as it stands after the check.
  bool SetTitles(bool ticked);
  int Col() const { return Work[size_t(Selected)].Column; }
  int Row() const { return Work[size_t(Selected)].Row; }

  // Save / Exit and Cancel.
  void Save(ReportFormatState& formats);
  void Cancel();
  // Whether Save / Exit accepted the design (false after Cancel).
  bool Accepted = false;

  ReportColumns Work{};
  ReportColumn Options;
  int Selected = 0;
  int Offset = 0;  // 0 to -90 columns
  bool Titles = false;

private:
  bool Place(int column, int row);
  const CatalogState* st_ = nullptr;
  DesignMetrics m_;
};

}  // namespace qiv
