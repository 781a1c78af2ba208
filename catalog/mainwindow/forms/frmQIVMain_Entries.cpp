// The entry commands of the Edit menu and the button bar, and the commands
// around the neighbours' forms.
#include "frmQIVMain.h"

#include <QAction>
#include <QPushButton>

namespace qiv {

void frmQIVMain::mnuESaveEntry_Click() { rules_.Entries.SaveEntry(); }
void frmQIVMain::mnuEEraseScreen_Click() {
  if (!rules_.Entries.CatalogOpen()) return;
  rules_.Entries.EraseScreen();
  // The new entry is typed at once: Enter then moves between its lines
  // instead of pressing the button that had the focus.
  FocusFirstLine();
}
void frmQIVMain::mnuEDeleteEntry_Click() { rules_.Entries.DeleteEntry(); }
void frmQIVMain::mnuEUndeleteEntry_Click() { rules_.Entries.UndeleteEntry(); }
void frmQIVMain::mnuECopyLast_Click() { rules_.Entries.CopyLast(); }
void frmQIVMain::mnuECopyPrev_Click() { rules_.Entries.CopyAnyPrevious(); }
void frmQIVMain::mnuEMemo_Click() { rules_.Entries.Memo(); }
void frmQIVMain::mnuERemoveMemo_Click() { rules_.Entries.RemoveMemo(); }
void frmQIVMain::mnuEPicSound_Click() { rules_.Entries.PictureSound(); }
void frmQIVMain::mnuFCatalogMaintenance_Click() { rules_.Utilities.CatalogMaintenance(); }
void frmQIVMain::mnuUSetupMacro_Click() { rules_.Utilities.SetupMacro(); }
void frmQIVMain::cmdExport_Click() { rules_.Utilities.Export(); }

void frmQIVMain::cmdAlpha_Click() {
  if (!Button("cmdAlpha")->isEnabled()) return;
  st_.Search.Kind = 0;
  if (QAction* search = Action("mnuVSearch"); search->isEnabled()) search->trigger();
}

void frmQIVMain::cmdSequential_Click() {
  if (!Button("cmdSequential")->isEnabled()) return;
  st_.Search.Kind = 1;
  if (QAction* search = Action("mnuVSearch"); search->isEnabled()) search->trigger();
}

}  // namespace qiv
