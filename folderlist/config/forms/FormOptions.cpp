/*
 * Runs the Options dialog through OptionsRules, which holds a copy of the current options. Show
 * copies the rules' values into the check boxes and the caption field. Take copies the widgets
 * back into the rules, and it runs before the rules act on OK or Default, so the rules always work
 * on what the user entered. Execute returns the changed options only when the dialog is accepted.
 */
#include "FormOptions.h"

#include "platform/QtUi.h"
#include "ui_FormOptions.h"
#include "vantroc/MyFormUtils.h"

TfrmOptions::TfrmOptions(const folderlist::Options& current, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmOptions>()), rules_(current) {
  ui_->setupUi(this);
  connect(ui_->butOK, &QPushButton::clicked, this, &TfrmOptions::butOKClick);
  connect(ui_->butCancel, &QPushButton::clicked, this, &TfrmOptions::butCancelClick);
  connect(ui_->butDefault, &QPushButton::clicked, this, &TfrmOptions::butDefaultClick);
  FormCreate();
  // A fixed dialog border: the size the layout needs, at least the designed one.
  const QSize s = sizeHint().expandedTo(QSize(350, 316));
  // The dialog is fixed at the size its layout needs, but never smaller than 350 by 316.
  setFixedSize(s);
}

TfrmOptions::~TfrmOptions() = default;

std::optional<folderlist::Options> TfrmOptions::Execute(QWidget* owner, const folderlist::Options& current) {
  TfrmOptions* form = nullptr;
  const int result = CreateAndShowForm(form, owner, true, cfCenterOnForm | cfShowModal, current);
  // The unique_ptr frees the form on both return paths below.
  const std::unique_ptr<TfrmOptions> owned(form);
  if (result != QDialog::Accepted) return std::nullopt;
  return form->Changed();
}

void TfrmOptions::FormCreate() {
  rules_.FormCreate();
  Show();
}

void TfrmOptions::Show() {
  ui_->chkConfirmDelete->setChecked(rules_.confirmDelete);
  ui_->chkConfirmGroupDelete->setChecked(rules_.confirmGroupDelete);
  ui_->chkMoveByDefault->setChecked(rules_.moveByDefault);
  ui_->chkValidateFolders->setChecked(rules_.validateFolders);
  ui_->txtMenuCaption->setText(plat::Q(rules_.menuCaption));
}

void TfrmOptions::Take() {
  rules_.confirmDelete = ui_->chkConfirmDelete->isChecked();
  rules_.confirmGroupDelete = ui_->chkConfirmGroupDelete->isChecked();
  rules_.moveByDefault = ui_->chkMoveByDefault->isChecked();
  rules_.validateFolders = ui_->chkValidateFolders->isChecked();
  rules_.menuCaption = plat::S(ui_->txtMenuCaption->text());
}

void TfrmOptions::butDefaultClick() {
  // The entries are taken first, so the rules see what the user typed. After the defaults are
  // applied, the result is shown again.
  Take();
  rules_.butDefaultClick();
  Show();
}

void TfrmOptions::butOKClick() {
  Take();
  // When the rules refuse, the dialog stays open with the focus on the caption field.
  if (!rules_.butOKClick()) {
    ui_->txtMenuCaption->setFocus();
    return;
  }
  accept();
}
