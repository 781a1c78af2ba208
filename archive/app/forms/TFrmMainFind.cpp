// Edit, Find Files: the modeless Find dialog over the main list.
#include "TDlgSelect.h"
#include "TFrmMain.h"
#include "app/SelectRules.h"
#include "platform/QtUi.h"
#include "ui_TFrmMain.h"

#include <QLabel>
#include <QTableView>

namespace arvok {

void TFrmMain::mnuSelectWithWildcardClick() {
  if (!DlgSelect) DlgSelect = new TDlgSelect(*this);
  DlgSelect->Open();
}

int TFrmMain::ShowFound(const FindFilter* filter) {
  if (filter) ApplyFindFilter(session_.listing, *filter);
  ui_->FileDisplay->setUpdatesEnabled(false);
  session_.listing.FilterActive = filter != nullptr;
  SetClassicStyle(session_.settings.ClassicStyle);
  ui_->FileDisplay->setUpdatesEnabled(true);
  return session_.itemCount;
}

}  // namespace arvok
