// The entry commands of the Edit menu and the button bar, and the commands
// around the neighbours' forms.
#include "frmQIVMain.h"

#include <QAction>
#include <QPushButton>

namespace qiv {

void frmQIVMain::mnuESaveEntry_Click() { rules_.SaveEntry(); }
void frmQIVMain::mnuEEraseScreen_Click() {
  if (!rules_.CatalogOpen()) return;
  rules_.EraseScreen();
  // The new entry is typed at once: Enter then moves between its lines
  // instead of pressing the button that had the focus.
  FocusFirstLine();
}
void frmQIVMain::mnuEDeleteEntry_Click() { rules_.DeleteEntry(); }
void frmQIVMain::mnuEUndeleteEntry_Click() { rules_.UndeleteEntry(); }
void frmQIVMain::mnuECopyLast_Click() { rules_.CopyLast(); }
void frmQIVMain::mnuECopyPrev_Click() { rules_.CopyAnyPrevious(); }
void frmQIVMain::mnuEMemo_Click() { rules_.Memo(); }
void frmQIVMain::mnuERemoveMemo_Click() { rules_.RemoveMemo(); }
void frmQIVMain::mnuEPicSound_Click() { rules_.PictureSound(); }
void frmQIVMain::mnuFCatalogMaintenance_Click() { rules_.CatalogMaintenance(); }
void frmQIVMain::mnuUSetupMacro_Click() { rules_.SetupMacro(); }
void frmQIVMain::cmdExport_Click() { rules_.Export(); }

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
