/*
 * Builds and sizes the small command dialogs. FixedDialog gives a dialog a title bar with only a
 * close button, sizes it once to its contents, locks that size and centres it; Delete and Rename
 * use it. Information and Properties only get a minimum width and the same flags, so they can be
 * sized after their texts are set, as FitToContents does. Rename sends OK through OKBtnClick so
 * that Validate can keep the dialog open.
 */
#include "OperationDialogs.h"

#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"

#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <algorithm>

namespace arvok {

namespace {
void FixedDialog(QDialog& d) {
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  d.adjustSize();
  // The size is locked right after adjustSize, so a text set later does not widen the dialog.
  d.setFixedSize(d.size());
  plat::CenterOnScreen(d);
}
}  // namespace

void FitToContents(QDialog& d) {
  // Polished first so that the style's fonts and margins are already in the size hints read below.
  d.ensurePolished();
  // Texts set after the layout was made: every label keeps its whole text.
  for (QLabel* label : d.findChildren<QLabel*>()) label->setMinimumWidth(label->sizeHint().width());
  // Each layout is invalidated and activated again so the new label minimums reach the dialog's
  // own size hint.
  for (QLayout* l : d.findChildren<QLayout*>()) {
    l->invalidate();
    l->activate();
  }
  int width = 0;
  // A tab widget's hint may not cover its shown page, so each shown page's minimum width plus 40
  // is a floor: a page needing 400 gives a width of at least 440.
  for (QTabWidget* t : d.findChildren<QTabWidget*>())
    if (QWidget* page = t->currentWidget(); page && page->layout())
      width = std::max(width, page->layout()->minimumSize().width() + 40);
  QSize size = d.sizeHint().expandedTo(d.minimumSize());
  size.setWidth(std::max(size.width(), width));
  d.resize(size);
  plat::CenterOnScreen(d);
}

TDlgDelete::TDlgDelete(bool haveSelection, QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgDelete");
  rbSelected->setEnabled(haveSelection);
  (haveSelection ? rbSelected : rbEntire)->setChecked(true);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
}

TDlgRename::TDlgRename(const std::string& currentName, QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgRename");
  lblCurrentName->setText(plat::Q(currentName));
  edtNewName->setText(plat::Q(currentName));
  edtNewName->selectAll();
  connect(OKBtn, &QPushButton::clicked, this, &TDlgRename::OKBtnClick);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FixedDialog(*this);
  // Focus is set after FixedDialog, so typing replaces the whole name that was selected above.
  edtNewName->setFocus();
}

std::string TDlgRename::NewName() const { return plat::S(edtNewName->text()); }

void TDlgRename::OKBtnClick() {
  if (Validate && !Validate(NewName())) {
    edtNewName->setFocus();
    return;
  }
  accept();
}

TDlgInformation::TDlgInformation(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgInformation");
  Image1->setPixmap(QIcon(":/arvok/archive.svg").pixmap(32, 32));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  // Not fixed or centred here: the size stays free until the texts are filled.
  setMinimumWidth(340);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

TDlgProperties::TDlgProperties(QWidget* parent) : QDialog(parent) {
  setupUi(this);
  setObjectName("TDlgProperties");
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  setMinimumWidth(340);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

}  // namespace arvok
