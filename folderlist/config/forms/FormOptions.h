#pragma once
// TfrmOptions: the options dialog over OptionsRules.
#include "vantroc/OptionsRules.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmOptions;
}
class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmOptions : public QDialog {
  Q_OBJECT
public:
  explicit TfrmOptions(QWidget* parent = nullptr);
  ~TfrmOptions() override;

  void FormCreate();
  void butOKClick();
  void butCancelClick() { reject(); }
  void butDefaultClick();

  QCheckBox *chkConfirmDelete, *chkConfirmGroupDelete, *chkMoveByDefault, *chkValidateFolders;
  QLineEdit* txtMenuCaption;
  QPushButton *butDefault, *butOK, *butCancel;

private:
  void Show();  // rules -> controls
  void Take();  // controls -> rules
  std::unique_ptr<Ui::TfrmOptions> ui_;
  vantroc::OptionsRules rules_;
};
