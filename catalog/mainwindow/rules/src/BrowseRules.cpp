// Next and Previous by entry number, and Select Number.
#include "mainwindow/BrowseRules.h"

#include "platform/UiServices.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

namespace qiv {

namespace {
// The message comes after the beep. Both go through the platform UI, so each end of a walk looks
// the same.
void EndMessage(const char* text) {
  plat::Ui().Beep();
  plat::Ui().Message(text, kProgramTitle);
}
}  // namespace

// A walk returns 0 when it found nothing, and the current number when it stayed put. Either way
// the screen and the Entry panel stay as they were.
void BrowseRules::AfterWalk(float n, EntryRecord& entry) {
  if (n == 0 || n == st_.Catalog.CurrentEntryNo) return;
  st_.Catalog.CurrentEntry = entry;
  st_.Catalog.CurrentEntryNo = n;
  ShowEntry(st_.Catalog.CurrentEntry);
  screen_.SetPanel("Entry", EntryPanelText(n));
}

// Modes 0 and 1 step by entry number and stop at the header's EntryCount. A failed read leaves the
// screen as it is. Every other mode hands the step to WalkFor.
void BrowseRules::Next() {
  if (!CatalogOpen()) return;
  EntryRecord entry;
  float n = 0;
  switch (state_.BrowseMode) {
    case 0:
    case 1:
      n = st_.Catalog.CurrentEntryNo + 1;
      if (n > st_.Catalog.CurrentHeader.EntryCount) {
        EndMessage("End of List");
        return;
      }
      if (!ReadAt(n, entry)) return;
      break;
    default: n = WalkFor(true, entry); break;
  }
  AfterWalk(n, entry);
}

void BrowseRules::Previous() {
  if (!CatalogOpen()) return;
  EntryRecord entry;
  float n = 0;
  switch (state_.BrowseMode) {
    case 0:
    case 1:
      // The current entry number is 1 or lower, so there is nothing before it. With no entry shown
      // (0) this message appears too.
      if (st_.Catalog.CurrentEntryNo <= 1) {
        EndMessage("Start of List");
        return;
      }
      // Stepping back out of mode 1 switches to mode 0 and updates its panel before the read.
      if (state_.BrowseMode == 1) {
        state_.BrowseMode = 0;
        screen_.SetPanel("SearchMode", BrowseModeText(0));
      }
      n = st_.Catalog.CurrentEntryNo - 1;
      if (!ReadAt(n, entry)) return;
      break;
    default: n = WalkFor(false, entry); break;
  }
  AfterWalk(n, entry);
}

// Unlike AfterWalk, this shows the entry even when it is already current. It always returns to
// mode 0 and focuses the first line.
void BrowseRules::SelectNumber() {
  if (!CatalogOpen()) return;
  const auto n = AskEntryNumber("Select Number", "Enter the number of the entry you wish to display.");
  if (!n) return;
  EntryRecord entry;
  if (!ReadAt(*n, entry)) return;
  st_.Catalog.CurrentEntryNo = *n;
  st_.Catalog.CurrentEntry = entry;
  ShowEntry(st_.Catalog.CurrentEntry);
  state_.BrowseMode = 0;
  screen_.SetPanel("Entry", EntryPanelText(st_.Catalog.CurrentEntryNo));
  screen_.SetPanel("SearchMode", BrowseModeText(0));
  screen_.FocusFirstLine();
}

}  // namespace qiv
