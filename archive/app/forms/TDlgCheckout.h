#pragma once
// The checkout wizard: the folder to extract into and the menu group's
// name, then which files get a shortcut and how many per folder.
#include "app/ToolsRules.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TDlgCheckout;
}

namespace arvok {

class TDlgCheckout : public QDialog {
  Q_OBJECT
public:
  explicit TDlgCheckout(QWidget* parent = nullptr);
  ~TDlgCheckout() override;

  CheckoutWizard Wizard;

  void FormCreate();
  void BtnBrowseClick();
  void btnNextClick();
  void btnBackClick();
  void OKBtnClick();
  void UpdateButtons();
  void ShowPage(int page);

  // The dialog's values.
  std::string Folder() const;
  std::string Group() const;
  int IconChoice() const;  // -1 when none is chosen
  int Limit() const;       // valid after OK
  // The folder proposed (when withFolder) and the group's name.
  void Propose(const std::string& folder, bool withFolder, const std::string& group);

protected:
  void showEvent(QShowEvent* e) override;

private:
  std::unique_ptr<Ui::TDlgCheckout> ui_;
};

}  // namespace arvok
