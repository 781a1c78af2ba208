#include "FormOptions.h"

#include "FormMain.h"
#include "platform/QtUi.h"
#include "ui_FormOptions.h"

TfrmOptions::TfrmOptions(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TfrmOptions>()) {
  ui_->setupUi(this);
  chkConfirmDelete = ui_->chkConfirmDelete;
  chkConfirmGroupDelete = ui_->chkConfirmGroupDelete;
  chkMoveByDefault = ui_->chkMoveByDefault;
  chkValidateFolders = ui_->chkValidateFolders;
  txtMenuCaption = ui_->txtMenuCaption;
  butDefault = ui_->butDefault;
  butOK = ui_->butOK;
  butCancel = ui_->butCancel;
  connect(butOK, &QPushButton::clicked, this, &TfrmOptions::butOKClick);
  connect(butCancel, &QPushButton::clicked, this, &TfrmOptions::butCancelClick);
  connect(butDefault, &QPushButton::clicked, this, &TfrmOptions::butDefaultClick);
  FormCreate();
  // A fixed dialog border: the size the layout needs, at least the designed one.
  const QSize s = sizeHint().expandedTo(QSize(350, 316));
  setFixedSize(s);
}

TfrmOptions::~TfrmOptions() = default;

void TfrmOptions::FormCreate() {
  rules_.FormCreate();
  Show();
}

void TfrmOptions::Show() {
  chkConfirmDelete->setChecked(rules_.confirmDelete);
  chkConfirmGroupDelete->setChecked(rules_.confirmGroupDelete);
  chkMoveByDefault->setChecked(rules_.moveByDefault);
  chkValidateFolders->setChecked(rules_.validateFolders);
  txtMenuCaption->setText(plat::Q(rules_.menuCaption));
}

void TfrmOptions::Take() {
  rules_.confirmDelete = chkConfirmDelete->isChecked();
  rules_.confirmGroupDelete = chkConfirmGroupDelete->isChecked();
  rules_.moveByDefault = chkMoveByDefault->isChecked();
  rules_.validateFolders = chkValidateFolders->isChecked();
  rules_.menuCaption = plat::S(txtMenuCaption->text());
}

void TfrmOptions::butDefaultClick() {
  Take();
  rules_.butDefaultClick();
  Show();
}

void TfrmOptions::butOKClick() {
  Take();
  if (!rules_.butOKClick([] {
        if (frmMain) frmMain->SetModified();
      })) {
    txtMenuCaption->setFocus();
    return;
  }
  accept();
}
