#pragma once
#include "setup/MemoRules.h"
#include "storage/CatalogState.h"

#include <QDialog>

#include <memory>

namespace Ui {
class frmMemo;
}

namespace qiv {

// "Edit Memo": the memo of the entry on the screen.
class frmMemo : public QDialog {
  Q_OBJECT
public:
  explicit frmMemo(CatalogState& st, QWidget* parent = nullptr);
  ~frmMemo() override;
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
  std::unique_ptr<Ui::frmMemo> ui_;
  CatalogState& st_;
  MemoEditor editor_;  // the memo as it was when the editor opened, and OK
  QString accepted_;   // the last text within the limit
};

}  // namespace qiv
