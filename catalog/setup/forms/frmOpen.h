#pragma once
// The file chooser "Open".
#include "setup/ChooserRules.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;
class QTreeView;

namespace qiv {

class FolderLists;

class frmOpen : public QDialog {
  Q_OBJECT
public:
  explicit frmOpen(CatalogState& st, QWidget* parent = nullptr);
  QLineEdit* txtSearchSpec;
  QComboBox* cbListType;
  QListView* filList;
  QLabel* txtPath;
  QTreeView* dirList;
  QComboBox* drvList;
  QPushButton *cmdOK, *cmdCancel;
  OpenRules& Rules() { return rules_; }
  FolderLists& Folders() { return *folders_; }
  void SetFolder(const std::string& folder);
  void txtSearchSpec_Change();
  void filList_Click(int row);
  void filList_DblClick(int row);
  void cmdOK_Click();
  void cmdCancel_Click();
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  void reject() override { cmdCancel_Click(); }
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Show();
  CatalogState& st_;
  OpenRules rules_;
  QStringListModel* model_;
  FolderLists* folders_;
};

}  // namespace qiv
