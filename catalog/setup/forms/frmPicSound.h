#pragma once
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace Ui {
class frmPicSound;
}  // namespace Ui

namespace qiv {

// "Edit Picture/Sound": the names in the main window's line-21 box.
class frmPicSound : public QDialog {
  Q_OBJECT
public:
  frmPicSound(CatalogState& st, MainWindowServices& main, QWidget* parent = nullptr);
  ~frmPicSound() override;
  void Form_Load();
  void cmdBrowseWav_Click();
  void cmdBrowsePic_Click();
  void btnOK_Click();
  void btnCancel_Click();

protected:
  void paintEvent(QPaintEvent* e) override;
  void reject() override { btnCancel_Click(); }

public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:

private:
  CatalogState& st_;
  MainWindowServices& main_;
  std::unique_ptr<Ui::frmPicSound> ui_;
};

}  // namespace qiv
