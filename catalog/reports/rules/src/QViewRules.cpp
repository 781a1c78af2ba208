// The quick view: its columns, its pages, the edit of a cell, Print All and
// Play All.
#include "reports/QViewRules.h"

#include "storage/EntrySave.h"

#include "mainwindow/MainRules.h"
#include "platform/Ini.h"
#include "platform/Numbers.h"
#include "platform/UiServices.h"
#include "qivlib/TextOps.h"
#include "storage/CatalogFiles.h"
#include "storage/Criteria.h"
#include "storage/FileProc.h"
#include "storage/LineIndexes.h"
#include "storage/SequentialOrder.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace qiv {

namespace {

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Only whole numbers from 1 to the entry count pass; for example, 0 and 2.5 fail, so ReadEntry
// never sees them.
bool ValidEntry(const CurrentCatalog& cat, float n) {
  return n >= 1 && double(n) <= double(cat.CurrentHeader.EntryCount) && n == std::floor(n);
}

}  // namespace

// True only when the number is valid and ReadEntry returns -1.
bool QuickView::ReadAt(float n, EntryRecord& e) {
  return ValidEntry(st_.Catalog, n) && ReadEntry(st_, e, st_.Catalog.CurrentHeader, n, st_.Catalog.CatalogFileNo) == -1;
}

// Columns come from lines with a positive length. A column's width is the line length capped at
// QVColWidth (held to 3..64), or the trimmed name length if that is larger, times maxCharWidth and
// capped at 32767. Example: length 40, cap 20, name "Artist" gives 20 characters. Stored widths
// are replaced only for a new catalog or a changed column count, so widths set earlier survive.
// The order walker is then dropped and the first page is filled.
void QuickView::Load(int maxCharWidth) {
  ColumnLines.clear();
  ColumnLengths.clear();
  Headings.clear();
  Rows.clear();
  std::vector<int16_t> widths;
  const int limit = std::clamp<int>(st_.Catalog.CurrentSettings.QVColWidth, 3, 64);
  for (int i = 0; i < kLineCount; ++i) {
    const int16_t w = st_.Catalog.CurrentHeader.LineLengths[size_t(i)];
    if (w <= 0) continue;
    ColumnLines.push_back(int16_t(i));
    ColumnLengths.push_back(w);
    Headings.push_back(st_.Catalog.LineDefs[size_t(i)].Name);
    const int chars =
        std::max<int>(std::min<int>(w, limit), int(TrimRight(st_.Catalog.LineDefs[size_t(i)].Name).size()));
    widths.push_back(int16_t(std::min(chars * maxCharWidth, 32767)));
  }
  if (st_.QView.NewCatalog != 0 || st_.QView.ColWidths.size() != ColumnLines.size()) st_.QView.ColWidths = widths;
  st_.QView.NewCatalog = 0;
  NumberColumnWidth = int16_t(std::min(6 * maxCharWidth, 32767));
  order_.reset();
  FillNextPage(0);
}

// For the alphabetical kinds 0 and 3 with reopen set, the line index is reopened and seeks back to
// the saved position and key; failing that returns 0. The kind's walk then adds up to a page of
// rows. The result is the number of rows added, and FirstNewRow is where they start.
int QuickView::FillNextPage(int16_t reopen) {
  const int16_t kind = st_.Search.Kind;
  if ((kind == 0 || kind == 3) && reopen) {
    st_.Indexes.AlphaIndexHandle =
        OpenLineIndex(st_.Paths, st_.Search.Line, st_.Catalog.CurrentHeader, st_.Catalog.CatalogName, 0);
    if (st_.Indexes.AlphaIndexHandle == -1) return 0;
    if (IdxSeek(st_.Indexes.AlphaIndexHandle, st_.QView.ListPosition, st_.QView.AlphaKey) != 0) {
      IdxClose(st_.Indexes.AlphaIndexHandle);
      st_.Indexes.AlphaIndexHandle = -1;
      return 0;
    }
  }
  FirstNewRow = int(Rows.size());
  added_ = 0;
  switch (kind) {
    case 0: AlphaSearch(); break;
    case 1: SeqSearch(); break;
    case 2: ListRange(); break;
    case 3: ListAlpha(); break;
    case 4: SortedSearch(); break;
    case 5: FindDeleted(); break;
    case 6: GlobalSearch(); break;
    default: MoreVisible = false; break;
  }
  plat::Ui().SetBusy(false);
  return int(Rows.size()) - FirstNewRow;
}

// added_ counts the rows of the current page against kPageSize.
void QuickView::AddEntryRow(float entryNo, const EntryRecord& entry) {
  Row row;
  row.EntryNo = entryNo;
  RefreshRow(row, entry);
  Rows.push_back(std::move(row));
  ++added_;
}

// ---- the walks

void QuickView::CountingWalk(int kind) {
  EntryRecord e;
  const float last = kind == 2 ? std::min(st_.Search.RangeEnd, st_.Catalog.CurrentHeader.EntryCount)
                               : st_.Catalog.CurrentHeader.EntryCount;
  while (added_ < kPageSize && st_.QView.ListPosition >= 1 && st_.QView.ListPosition <= last) {
    const float n = st_.QView.ListPosition;
    st_.QView.ListPosition = n + 1;
    if (!ReadAt(n, e)) continue;
    bool wanted = true;
    if (kind == 5) wanted = e.Status == kStatusDeleted;
    if (kind == 6) wanted = GlobalTextTest(st_.Search, st_.Catalog, e) != 0;
    if (wanted) AddEntryRow(n, e);
  }
  MoreVisible = st_.QView.ListPosition >= 1 && st_.QView.ListPosition <= last;
}

void QuickView::ListRange() { CountingWalk(2); }
void QuickView::FindDeleted() { CountingWalk(5); }
void QuickView::GlobalSearch() { CountingWalk(6); }

void QuickView::SeqSearch() { SequentialWalk(); }
void QuickView::SortedSearch() { SequentialWalk(); }

// The sequential search's hits a page at a time, in the catalog's
// sequential order: one walker over all pages, so each entry comes once
// and the entries saved since a sort come after the sort chain's.
void QuickView::SequentialWalk() {
  if (!order_) order_ = std::make_unique<SequentialOrder>(st_);
  EntryRecord e;
  float n = st_.QView.ListPosition;
  MoreVisible = false;
  // A starting position that cannot be read ends the walk with position 0.
  if (!ReadAt(n, e)) {
    st_.QView.ListPosition = 0;
    return;
  }
  while (true) {
    if (SearchCriteriaTest(st_.Search, e) != 0) AddEntryRow(n, e);
    // After gives the next entry number, or 0 or less at the end. The full-page check comes after
    // the move, so the saved position is the next entry to test.
    n = order_->After(n, e);
    st_.QView.ListPosition = n;
    if (n <= 0) return;
    if (added_ >= kPageSize) {
      MoreVisible = true;
      return;
    }
  }
}

// Follows the open alpha index from ListPosition. Going past the entry count plus one in steps, a
// closed index, an unreadable entry or passing the range end stops the walk with position 0. With
// criteria, a test of 0 ends the walk, 1 adds the row and other values skip it. The index is
// closed at the end; FillNextPage reopens it and seeks for the next page.
void QuickView::AlphaWalk(bool criteria) {
  EntryRecord e;
  const double bound = double(st_.Catalog.CurrentHeader.EntryCount) + 1;
  for (double steps = 0; added_ < kPageSize && st_.QView.ListPosition > 0; ++steps) {
    if (steps > bound || st_.Indexes.AlphaIndexHandle < 0 || !ReadAt(st_.QView.ListPosition, e) ||
        (st_.Search.EndCriteriaCount > 0 && PastRangeEnd(st_.Search, e) != 0)) {
      st_.QView.ListPosition = 0;
      break;
    }
    const int16_t test = criteria ? AlphaCriteriaTest(st_.Search, e) : 1;
    if (test == 0) {
      st_.QView.ListPosition = 0;
      break;
    }
    if (test == 1) AddEntryRow(st_.QView.ListPosition, e);
    st_.QView.ListPosition = IdxNext(st_.Indexes.AlphaIndexHandle);
  }
  if (st_.Indexes.AlphaIndexHandle >= 0) IdxClose(st_.Indexes.AlphaIndexHandle);
  st_.Indexes.AlphaIndexHandle = -1;
  MoreVisible = st_.QView.ListPosition != 0;
}

void QuickView::AlphaSearch() { AlphaWalk(true); }
void QuickView::ListAlpha() { AlphaWalk(false); }

// ---- editing

void QuickView::RefreshRow(Row& row, const EntryRecord& entry) {
  row.Shown = entry;
  row.Cells.clear();
  for (int16_t line : ColumnLines) {
    std::string cell = st_.Catalog.Formulas[size_t(line)].Active ? CalcLineValue(st_.Catalog, entry, line)
                                                                 : TrimRight(entry.Lines[size_t(line)]);
    if (cell.empty()) cell = " ";
    row.Cells.push_back(std::move(cell));
  }
}

// Out-of-range columns and formula lines cannot be edited.
bool QuickView::CellLocked(int col) const {
  return col < 0 || col >= int(ColumnLines.size()) || st_.Catalog.Formulas[size_t(ColumnLines[size_t(col)])].Active;
}

int QuickView::MaxLength(int col) const {
  return col < 0 || col >= int(ColumnLengths.size()) ? 0 : ColumnLengths[size_t(col)];
}

// A value of -1 marks a read-only catalog, a view-only run or a security code, and any one of them
// blocks editing.
bool QuickView::Writable() const {
  return st_.Catalog.CatalogReadOnly != -1 && st_.Program.ViewOnly != -1 && st_.Program.SecurityCode != -1;
}

bool QuickView::WriteCell(int row, int col, const std::string& text) {
  if (row < 0 || row >= int(Rows.size()) || CellLocked(col) || !Writable()) return false;
  Row& r = Rows[size_t(row)];
  // The text is cut or padded with spaces to the line's length; for example, length 5 turns "ab"
  // into "ab   ".
  std::string value = text.substr(0, size_t(MaxLength(col)));
  value.resize(size_t(MaxLength(col)), ' ');
  // The cell's line goes over the entry as the file holds it, as a save
  // writes it: its keys follow the text, and a save that fails is taken
  // back whole (a deleted entry stays deleted, keyless).
  const int16_t line = ColumnLines[size_t(col)];
  EntryEdit edit(r.Shown);
  const SaveResult saved = SaveEntryAsking(st_, r.EntryNo, edit.SetLine(line, value));
  if (saved.Saved()) r.Shown = saved.Entry;
  // What the user answered Yes to stays answered for an edit again.
  if (!saved.Saved() && saved.Outcome != SaveOutcome::Clashed) r.Shown = *edit.Shown();
  // After a clash the row shows the entry as it is on file.
  if (saved.Outcome == SaveOutcome::Clashed) RefreshRow(r, saved.Entry);
  if (saved.Outcome == SaveOutcome::LayoutChanged) TellLayoutChanged(r.EntryNo, line, text);
  if (saved.Outcome == SaveOutcome::Renumbered) TellRenumbered(r.EntryNo, line, text);
  return saved.Saved();
}

void QuickView::TellLayoutChanged(float n, int16_t line, const std::string& text) const {
  plat::Ui().Message("Another program changed the lines of the catalog " + st_.Catalog.CatalogName +
                         " (Catalog Maintenance > Edit Catalog) since Quick View read them. " +
                         TrimRight(st_.Catalog.LineDefs[size_t(line)].Name) + " of entry " +
                         std::to_string(int64_t(n)) + " was not changed; the text typed was: " + text +
                         ". Close Quick View and open it again to edit the entries as they are now.",
                     kProgramTitle, plat::MsgIcon::Exclamation);
}

void QuickView::TellRenumbered(float n, int16_t line, const std::string& text) const {
  plat::Ui().Message("Another program gave the entries of the catalog " + st_.Catalog.CatalogName +
                         " new numbers (Utilities > Eliminate Deleted) since Quick View read them. " +
                         TrimRight(st_.Catalog.LineDefs[size_t(line)].Name) + " of entry " +
                         std::to_string(int64_t(n)) + " was not changed; the text typed was \"" + text +
                         "\". Close Quick View and open it again to edit the entries as they are numbered now.",
                     kProgramTitle, plat::MsgIcon::Exclamation);
}

// Only a real change to a valid cell is written. On success the row is rebuilt from the saved
// entry, and the edited cell then shows the text as typed, without the padding.
bool QuickView::Capture(int row, int col, const std::string& text) {
  if (row < 0 || row >= int(Rows.size()) || col < 0 || col >= int(ColumnLines.size())) return false;
  if (text == Rows[size_t(row)].Cells[size_t(col)]) return false;
  if (!WriteCell(row, col, text)) return false;
  // The others' changes that were saved with it show too.
  RefreshRow(Rows[size_t(row)], Rows[size_t(row)].Shown);
  Rows[size_t(row)].Cells[size_t(col)] = text;
  return true;
}

void QuickView::CloseWithEdit(int row, int col, const std::string& text) { WriteCell(row, col, text); }

// ---- Print All and Play All

void QuickView::Export(int row) {
  if (!neighbours_ || !neighbours_->PrepareExport || !neighbours_->ExportEntries || row < 0 ||
      size_t(row) >= Rows.size())
    return;
  if (neighbours_->PrepareExport() != -1) return;
  EntryRecord e;
  if (!ReadAt(Rows[size_t(row)].EntryNo, e)) return;
  const EntryRecord keptEntry = st_.Catalog.CurrentEntry;
  const float keptNo = st_.Catalog.CurrentEntryNo;
  st_.Catalog.CurrentEntry = e;
  st_.Catalog.CurrentEntryNo = Rows[size_t(row)].EntryNo;
  neighbours_->ExportEntries();
  st_.Catalog.CurrentEntry = keptEntry;
  st_.Catalog.CurrentEntryNo = keptNo;
}

// Prints each listed row through the neighbour's PrintEntry with ReportDest set to 1, stopping at
// the first entry that fails, and sets ReportDest back to 2 at the end. A missing printer or
// PrintEntry skips the loop and gives the error message.
void QuickView::PrintAll() {
  if (st_.Catalog.CurrentSettings.CurrentReportName.empty()) {
    plat::Ui().Message("No report format has been selected.", kProgramTitle);
    return;
  }
  PrinterPort* printer = neighbours_ && neighbours_->Printer ? neighbours_->Printer() : nullptr;
  st_.Output.ReportDest = 1;
  st_.Print.Y = 0;
  // Clearing the last group text makes the first entry's group row print.
  st_.Print.LastGroupText.clear();
  plat::Ui().SetBusy(true);
  bool failed = !printer || !neighbours_->PrintEntry;
  EntryRecord e;
  for (const Row& row : Rows) {
    if (failed) break;
    if (!ReadAt(row.EntryNo, e)) continue;
    if (neighbours_->PrintEntry(row.EntryNo, e) != 0) break;
  }
  // The document ends also after a failed entry, so what was printed comes out.
  if (printer && printer->EndDoc() != 0) failed = true;
  st_.Print.Y = 0;
  st_.Output.ReportDest = 2;
  plat::Ui().SetBusy(false);
  if (failed) plat::Ui().Message("Printer Error.", kProgramTitle);
}

std::string QuickView::PlayListPath() const { return JoinPath(st_.Paths.ProgramDir, "playlist.ply"); }

// Rows first..last, clamped to the list, whose last line names a sound file become Song1, Song2
// and so on in a new playlist, followed by Count. When none is found, no list is written and
// nothing plays.
void QuickView::PlayAll(int first, int last) {
  if (main_) main_->StopPlayer();
  const std::string path = PlayListPath();
  if (FileExists(path)) ::unlink(path.c_str());
  int count = 0;
  EntryRecord e;
  last = std::min(last, int(Rows.size()) - 1);
  for (int r = std::max(first, 0); r <= last; ++r) {
    if (!ReadAt(Rows[size_t(r)].EntryNo, e)) continue;
    std::string buffer(65, ' ');
    if (qivlib::GetWAVName(e.Lines[kLineCount - 1], buffer) != 0) continue;
    ++count;
    plat::WritePrivateProfileString("PlayList", "Song" + std::to_string(count),
                                    AttachmentPath(st_.Paths.CatalogDir, TrimRight(buffer)), path);
  }
  if (count == 0) return;
  plat::WritePrivateProfileString("PlayList", "Count", std::to_string(count), path);
  if (main_) main_->PlayInPlayer(path);
}

}  // namespace qiv
