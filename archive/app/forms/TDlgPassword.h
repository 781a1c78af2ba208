#pragma once
// The password prompt of an add: the password twice; OK only when both
// are the same (case counts). Escape is Cancel.
#include "ui_TDlgPassword.h"

#include <QDialog>

namespace arvok {

class TDlgPassword : public QDialog, public Ui::TDlgPassword {
  Q_OBJECT
public:
  explicit TDlgPassword(QWidget* parent = nullptr);
  void OKBtnClick();
};

}  // namespace arvok
