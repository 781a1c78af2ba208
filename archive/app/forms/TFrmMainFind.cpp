// Edit, Find Files: the modeless Find dialog over the main list.
#include "TDlgSelect.h"
#include "TFrmMain.h"
#include "app/SelectRules.h"
#include "platform/QtUi.h"

#include <QLabel>

namespace arvok {

void TFrmMain::mnuSelectWithWildcardClick() {
  if (!DlgSelect) DlgSelect = new TDlgSelect(*this);
  DlgSelect->PageControl->setCurrentWidget(DlgSelect->TabName);
  DlgSelect->dtDateFrom->setEnabled(false);
  DlgSelect->dtDateTo->setEnabled(false);
  DlgSelect->StatusText->setText(kSelectIdleStatus);
  DlgSelect->show();
  DlgSelect->raise();
  DlgSelect->activateWindow();
  DlgSelect->EdtWildcard->setFocus();
}

}  // namespace arvok
