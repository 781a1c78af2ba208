#pragma once
// The install confirmation: which setup program will run from the
// temporary folder, and whether the archive manager steps aside meanwhile.
// Its opener reads it.
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace arvok {

class EllipsisPanel;
class WizardPanel;

class TDlgInstall : public QDialog {
  Q_OBJECT
public:
  explicit TDlgInstall(QWidget* parent = nullptr);
  WizardPanel* SidePanel = nullptr;
  QLabel* StaticText1 = nullptr;
  EllipsisPanel* lblInstallFile = nullptr;
  QCheckBox* cbMinimize = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
protected:
  void showEvent(QShowEvent* e) override;
};

}  // namespace arvok
