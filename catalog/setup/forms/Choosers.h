#pragma once
// The file chooser "Open" (frmOpen), the catalog chooser "Select Catalog"
// (frmOpenCat) and "Enter Source/Destination" (frmSrcDest).
#include "setup/ChooserRules.h"
#include "setup/CopyMapRules.h"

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

protected:
  void reject() override { cmdCancel_Click(); }

public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Show();
  CatalogState& st_;
  OpenRules rules_;
  QStringListModel* model_;
  FolderLists* folders_;
};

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

protected:
  void reject() override { cmdCancel_Click(); }

public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  CatalogState& st_;
  OpenCatRules rules_;
  QStringListModel* model_;
  FolderLists* folders_;
};

class frmSrcDest : public QDialog {
  Q_OBJECT
public:
  explicit frmSrcDest(CatalogState& st, QWidget* parent = nullptr);
  QComboBox *cboCopyFrom, *cboCopyTo;
  QListView* filDB;
  QPushButton *cmdOK, *cmdCancel;
  SrcDestRules& Rules() { return rules_; }
  void cmdOK_Click();
  void cmdCancel_Click();

protected:
  void reject() override { cmdCancel_Click(); }

public:
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:

private:
  CatalogState& st_;
  SrcDestRules rules_;
};

}  // namespace qiv
