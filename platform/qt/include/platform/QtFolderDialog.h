#pragma once
// The Qt face of the folder dialog: a real dialog over a tree of folders,
// with the text above it, a status line (read-only and scrolling, so a
// path of any length is whole in it and leaves the dialog its size), an optional check box or push
// button at the bottom left and OK / Cancel. QtUiServices::BrowseForFolder
// runs it through ShowModal, so a test or a screenshot can drive it by its
// object name "FolderDialog".
//
// The tree lists folders only, by name: it never opens a file (opening and
// closing a file would drop the locks this process holds on it). A folder
// is listed when first opened and again each time it is opened after it
// was closed. The tree scrolls sideways to keep the current row in sight,
// so every folder is reached at any depth and any size. OK takes the
// selected folder only while it is there, and says so when it is not. Hidden
// folders show when "Show hidden folders" is checked; a folder without
// subfolders has no expand arrow. The desktop root (kDesktopRoot) shows the
// home folder, "/" and the mounted disks on top.
#include "platform/UiServices.h"

#include <QDialog>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTreeView;

namespace plat {

class FolderTreeModel;

class QtFolderDialog : public QDialog, public FolderDialogHost {
  Q_OBJECT
public:
  QtFolderDialog(const FolderDialogRequest& req, QWidget* parent = nullptr);
  ~QtFolderDialog() override;

  // Selects the start folder and runs the initialized callback; called once
  // before the dialog is shown.
  void Open();
  // The outcome after the dialog closed with the given result.
  FolderDialogResult Result(int dialogResult) const;

  std::string Selection() const override;
  void SetSelection(const std::string& path) override;
  void SetStatusText(const std::string& text) override;
  void EnableOK(bool enabled) override;
  bool OKEnabled() const override;
  void SetExtraEnabled(bool enabled) override;
  void SetExtraCaption(const std::string& caption) override;
  void SetExtraChecked(bool checked) override;
  bool ExtraChecked() const override;

  QTreeView* tree() const { return tree_; }
  QLabel* titleLabel() const { return title_; }
  QLineEdit* statusLine() const { return status_; }
  QAbstractButton* extraControl() const { return extra_; }  // null without one
  QCheckBox* hiddenBox() const { return hidden_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

private:
  void MakeTexts();
  void MakeTree();
  QHBoxLayout* MakeButtons(int dpi);
  void ShowHidden(bool on);
  void Opened(const QModelIndex& folder);
  void OkPressed();
  void CurrentChanged(const QModelIndex& current);

  FolderDialogRequest req_;
  FolderTreeModel* model_ = nullptr;
  QTreeView* tree_ = nullptr;
  QLabel* title_ = nullptr;
  QLineEdit* status_ = nullptr;
  QAbstractButton* extra_ = nullptr;
  QCheckBox* hidden_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  std::string selection_;
};

}  // namespace plat
