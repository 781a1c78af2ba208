#pragma once
// The file chooser "Open". Its decisions are OpenRules (setup/OpenRules.h).
#include "ChooserDialog.h"
#include "setup/OpenRules.h"

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class frmOpen;
}

namespace qiv {

class frmOpen : public ChooserDialog {
  Q_OBJECT
public:
  // Starts in the catalogs' folder.
  explicit frmOpen(const ProgramPaths& paths, QWidget* parent = nullptr);
  ~frmOpen() override;
  OpenRules& Rules() { return rules_; }
  // The dBase III tables only: the type and the pattern fixed to *.dbf.
  void TablesOnly();
  void SetFolder(const std::string& folder);
  void txtSearchSpec_Change();
  void filList_Click(int row);
  void filList_DblClick(int row);
  void cmdOK_Click();
  // Shows the chooser modally: the path of the file chosen, nullopt after
  // Cancel or the close box.
  std::optional<std::string> Choose();
  // What the last OK chose (nullopt before, and when the dialog was not
  // accepted).
  std::optional<std::string> Chosen() const;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Show();
  std::unique_ptr<Ui::frmOpen> ui_;
  OpenRules rules_;
  std::string chosen_;
};

}  // namespace qiv
