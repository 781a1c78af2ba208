#pragma once
// "Catalog Maintenance": the catalogs of one folder and the commands on
// them. The rules are CatMaintRules; the prompts and the other windows
// come through the MaintHost.
#include "setup/MaintRules.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStringListModel;
class QTreeView;

namespace Ui {
class frmCatMaint;
}

namespace qiv {

class FolderLists;
class TableModel;

class frmCatMaint : public QDialog {
  Q_OBJECT
public:
  // tabStop: the list's tab stop in dialog units.
  frmCatMaint(CatalogState& st, MaintHost& host, int tabStop, QWidget* parent = nullptr);
  ~frmCatMaint() override;

  CatMaintRules& Rules() { return rules_; }
  FolderLists& Folders() { return *folders_; }

  void Form_Load();
  void Refresh();
  void EnableCatalogButtons();
  void lstDB_Click(int row);
  void lstDB_DblClick(int row);
  void cmdNew_Click();
  void cmdChangeFormat_Click();
  void cmdRename_Click();
  void cmdDelete_Click();
  void cmdBackup_Click();
  void cmdImportDBase_Click();
  void cmdReserveSpace_Click();
  void cmdSelect_Click();
  void cmdOK_Click();

protected:
  void reject() override;

private:
  // Runs a command with the window disabled and shows its outcome.
  template <class F>
  void Run(F f);
  CatalogState& st_;
  std::unique_ptr<Ui::frmCatMaint> ui_;
  CatMaintRules rules_;
  TableModel* model_;
  QStringListModel* files_;
  FolderLists* folders_;
};

}  // namespace qiv
