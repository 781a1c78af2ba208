// Edit, Find Files: the modeless Find dialog over the main list.
#include "TDlgSelect.h"
#include "TFrmMain.h"
#include "app/SelectRules.h"
#include "platform/QtUi.h"

#include <QLabel>

namespace arvok {

void TFrmMain::mnuSelectWithWildcardClick() {
  if (!DlgSelect) DlgSelect = new TDlgSelect(*this);
  DlgSelect->Open();
}

}  // namespace arvok
