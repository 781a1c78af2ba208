/*
 * Declares the Edit Macro dialog, which reads and writes the macros in the catalog state it holds
 * by reference; its constructor runs Form_Load, and keys_ is the combo's list model, owned by the
 * dialog.
 */
#pragma once
#include "storage/CatalogState.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStringListModel;

namespace Ui {
class frmEditMacro;
}  // namespace Ui

namespace qiv {

// "Edit Macro": the catalog's keyboard macros.
class frmEditMacro : public QDialog {
  Q_OBJECT
public:
  explicit frmEditMacro(CatalogState& st, QWidget* parent = nullptr);
  ~frmEditMacro() override;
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

}  // namespace qiv
