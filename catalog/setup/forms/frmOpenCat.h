#pragma once
// The catalog chooser "Select Catalog". Its decisions are OpenCatRules
// (setup/OpenCatRules.h).
#include "ChooserDialog.h"
#include "setup/OpenCatRules.h"

#include <memory>
#include <optional>

namespace Ui {
class frmOpenCat;
}

namespace qiv {

class frmOpenCat : public ChooserDialog {
  Q_OBJECT
public:
  // Starts in the catalogs' folder.
  explicit frmOpenCat(const ProgramPaths& paths, QWidget* parent = nullptr);
  ~frmOpenCat() override;
  OpenCatRules& Rules() { return rules_; }
  void ListCatalogs();
  void lstDBFiles_Click(int row);
  void lstDBFiles_DblClick(int row);
  void cmdOK_Click();
  // Shows the chooser modally: the catalog chosen, nullopt after Cancel or
  // the close box.
  std::optional<ChosenCatalog> Choose();
  // What the last OK chose (nullopt before, and when the dialog was not
  // accepted).
  std::optional<ChosenCatalog> Chosen() const;

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  std::unique_ptr<Ui::frmOpenCat> ui_;
  OpenCatRules rules_;
  ChosenCatalog chosen_;
};

}  // namespace qiv
