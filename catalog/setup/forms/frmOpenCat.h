#pragma once
// The catalog chooser "Select Catalog".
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

class frmOpenCat : public QDialog {
  Q_OBJECT
public:
  explicit frmOpenCat(CatalogState& st, QWidget* parent = nullptr);
  QLineEdit* txtFilename;
  QListView* lstDBFiles;
  QLabel* txtPath;
  QComboBox* cbListType;
  QTreeView* dirList;
  QComboBox* drvList;
  QPushButton *cmdOK, *cmdCancel;
  OpenCatRules& Rules() { return rules_; }
  FolderLists& Folders() { return *folders_; }
  void ListCatalogs();
  void lstDBFiles_Click(int row);
  void lstDBFiles_DblClick(int row);
  void cmdOK_Click();
  void cmdCancel_Click();
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  void reject() override { cmdCancel_Click(); }
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  CatalogState& st_;
  OpenCatRules rules_;
  QStringListModel* model_;
  FolderLists* folders_;
};

}  // namespace qiv
