#pragma once
// The drive list and the folder tree the choosers share: drives are mount
// points, folders a tree of the drive's folders. A change of either calls
// back with the folder now shown ("" for the root).
#include <QObject>

#include <functional>
#include <string>

class QComboBox;
class QFileSystemModel;
class QTreeView;

namespace qiv {

class FolderLists : public QObject {
  Q_OBJECT
public:
  FolderLists(QComboBox& drvList, QTreeView& dirList, QObject* parent = nullptr);
  // Points both lists at folder without calling back.
  void SetFolder(const std::string& folder);
  std::string Folder() const { return folder_; }
  std::function<void(const std::string& folder)> onFolderChange;

  // The handlers (public so tests drive them).
  void dirList_Change(const std::string& folder);
  void drvList_Change(const std::string& root);

protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

private:
  void Follow();  // keeps the folder shown in sight while the model loads

  QComboBox& drv_;
  QTreeView& dir_;
  QFileSystemModel* model_;
  std::string folder_;
  std::string pending_;  // the folder to show once the model has read the path to it
  bool loading_ = false;
  bool follow_ = false;  // until the person scrolls the tree or picks a folder
};

// "" for "/", the folder itself otherwise (no trailing "/").
std::string HeldFolder(const std::string& path);

}  // namespace qiv
