#pragma once
// The Add dialog's panel (template "CustAddDlg"): the action, compression
// and spanning lists and the four option boxes.
#include "ui_CustAddDlg.h"

#include <QWidget>

namespace arvok {

class CustAddDlg : public QWidget, public Ui::CustAddDlg {
  Q_OBJECT
public:
  explicit CustAddDlg(QWidget* parent = nullptr);
  // Registers the template with the customised open dialog.
  static void Register();
};

}  // namespace arvok
