#pragma once
// The quick view's state and decisions without the window: its columns,
// the pages of the walk it repeats (23 hits each), the rows, the edit of a
// cell written back into the catalog, Print All and Play All. The window
// (frmQView) shows Rows through an item model and forwards its events.
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"
#include "storage/SequentialOrder.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qiv {

class QuickView {
public:
  static constexpr int kPageSize = 23;

  // neighbours gives PrintEntry and the printer; main the sound player.
  // Both may be null.
  QuickView(CatalogState& st, NeighbourServices* neighbours, MainWindowServices* main)
      : st_(st), neighbours_(neighbours), main_(main) {}

  struct Row {
    float EntryNo = 0;
    std::vector<std::string> Cells;  // one per line column (1252)
    EntryRecord Shown;               // the entry as read for the row (or last saved)
  };

  // Load: the columns, their widths (maxCharWidth in twips) and the first
  // page, walked on from the state the opener left.
  void Load(int maxCharWidth);
  // One page of the walk of Search.Kind; reopen -1 for More (kinds 0 and 3
  // open and position the index again). Returns the number of rows added.
  int FillNextPage(int16_t reopen);
  void AddEntryRow(float entryNo, const EntryRecord& entry);

  // The walks, one per Search.Kind.
  void AlphaSearch();   // 0
  void SeqSearch();     // 1
  void ListRange();     // 2
  void ListAlpha();     // 3
  void SortedSearch();  // 4
  void FindDeleted();   // 5
  void GlobalSearch();  // 6

  // Editing. col is a line column (0 = the first line column).
  bool CellLocked(int col) const;
  int MaxLength(int col) const;
  // Writes text into the entry of row when it differs from the cell and
  // the catalog may be written; the cell then shows text. True when written.
  // Where another program changed that line or deleted the entry since the
  // row was read, the user is asked first; one who keeps theirs gets the
  // row as the file holds it (false).
  bool Capture(int row, int col, const std::string& text);
  // Close with the edit box up: its text is written without comparison.
  void CloseWithEdit(int row, int col, const std::string& text);

  void PrintAll();
  // The rows first to last (0-based, as visible in the grid).
  void PlayAll(int first, int last);
  std::string PlayListPath() const;

  // The widths of the line columns when the window unloads.
  void Unload(const std::vector<int16_t>& widths) { st_.QView.ColWidths = widths; }

  std::vector<int16_t> ColumnLines;    // line of each line column
  std::vector<int16_t> ColumnLengths;  // its width in characters
  std::vector<std::string> Headings;   // 14-character names
  int16_t NumberColumnWidth = 0;       // twips
  std::vector<Row> Rows;
  bool MoreVisible = false;
  int FirstNewRow = 0;  // of the last page

  std::string CountText() const { return std::to_string(Rows.size()); }
  std::string DescText() const { return Rows.size() == 1 ? "Entry" : "Entries"; }

  // Export: when the export may run, the run of entries sharing the 8th
  // line of row's entry goes to the export target, as from the main window's
  // current entry. The main window's current entry stays as it was.
  void Export(int row);

private:
  bool ReadAt(float n, EntryRecord& e);
  bool WriteCell(int row, int col, const std::string& text);
  void RefreshRow(Row& row, const EntryRecord& entry);
  void TellLayoutChanged(float n, int16_t line, const std::string& text) const;
  void TellRenumbered(float n, int16_t line, const std::string& text) const;
  bool Writable() const;
  void AlphaWalk(bool criteria);
  void CountingWalk(int kind);
  void SequentialWalk();

  CatalogState& st_;
  NeighbourServices* neighbours_;
  MainWindowServices* main_;
  int added_ = 0;
  std::unique_ptr<SequentialOrder> order_;  // the sequential search's walk over all pages
};

}  // namespace qiv
