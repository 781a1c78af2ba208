#pragma once
// What the two choosers, frmOpen ("Open") and frmOpenCat ("Select
// Catalog"), share: the list of names with the folder shown above it, the
// drive list and folder tree (FolderLists), Cancel as Escape and the close
// box, and the answer given by the way the dialog closed; the call that
// shows a chooser returns what it chose.
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QStringListModel;
class QTreeView;

namespace qiv {

struct ProgramPaths;
class FolderLists;

class ChooserDialog : public QDialog {
  Q_OBJECT
public:
  FolderLists& Folders() { return *folders_; }
  virtual void cmdCancel_Click();
  // Whether it closed accepted (OK; false after Cancel or the close box).
  bool WasAccepted() const { return result() == QDialog::Accepted; }

protected:
  explicit ChooserDialog(QWidget* parent);
  // The list of names (not editable) and the folder lists, which call
  // onFolder with the folder a change of drive or folder shows.
  void BindLists(QListView& list, QComboBox& drvList, QTreeView& dirList,
                 std::function<void(const std::string& folder)> onFolder);
  // Shows the names, and the folder in path ("/" for the root).
  void ShowList(const std::vector<std::string>& names, QLabel& path, const std::string& folder);
  void reject() override { cmdCancel_Click(); }
  FolderLists* folders_ = nullptr;

private:
  QStringListModel* model_ = nullptr;
};

}  // namespace qiv
