#pragma once
// The memo and macro editors, the attachment editor and the picture
// window. The rules are in setup/EditorRules.h.
#include "mainwindow/Services.h"
#include "storage/CatalogState.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QStringListModel;

namespace Ui {
class frmEditMacro;
class frmPicSound;
}  // namespace Ui

namespace qiv {

// "Edit Memo": the memo of the entry on the screen.
class frmMemo : public QDialog {
  Q_OBJECT
public:
  explicit frmMemo(CatalogState& st, QWidget* parent = nullptr);
  QPlainTextEdit* txtMemo;
  QPushButton *cmdOK, *cmdCancel;
  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();

protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void reject() override { cmdCancel_Click(); }

public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:

private:
  void txtMemo_Change();
  CatalogState& st_;
  QString accepted_;  // the last text within the limit
};

// "Edit Macro": the catalog's keyboard macros.
class frmEditMacro : public QDialog {
  Q_OBJECT
public:
  explicit frmEditMacro(CatalogState& st, QWidget* parent = nullptr);
  ~frmEditMacro() override;
  QComboBox* cboKeys;
  QLineEdit* txtMacroText;
  QPushButton *cmdSave, *cmdOK;
  void Form_Load();
  void cboKeys_Click();
  void cmdSave_Click();
  void cmdOK_Click();

protected:
  void showEvent(QShowEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  CatalogState& st_;
  std::unique_ptr<Ui::frmEditMacro> ui_;
  QStringListModel* keys_;
};

// "Edit Picture/Sound": the names in the main window's line-21 box.
class frmPicSound : public QDialog {
  Q_OBJECT
public:
  frmPicSound(CatalogState& st, MainWindowServices& main, QWidget* parent = nullptr);
  ~frmPicSound() override;
  QLineEdit *txtWavFile, *txtBmpFile;
  QPushButton *cmdBrowseWav, *cmdBrowsePic, *btnOK, *btnCancel;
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

// "Picture": PicturePath at its own size, with scroll bars.
class frmPicture : public QDialog {
  Q_OBJECT
public:
  explicit frmPicture(CatalogState& st, QWidget* parent = nullptr);
  QLabel* Image1;
  QScrollBar *HScroll1, *VScroll1;
  QPushButton* Command1;
  // false after "Error Loading Picture: " (the window is not to be shown).
  bool Form_Load();
  void Form_Resize();
  void HScroll1_Change();
  void VScroll1_Change();
  void Image1_Click();
  void Form_KeyDown();

protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  CatalogState& st_;
  bool sized_ = false;
};

}  // namespace qiv
