/*
 * Declares the main window. The window owns the FolderListTree store and the MainRules built on
 * it, and it implements MainView privately, so that only the rules drive its select, scroll, edit
 * and Apply calls. Its public handlers keep the form's event names and mostly forward to rules_.
 */
#pragma once
// TfrmMain: the configuration program's window, the folder tree with its
// popup menu, OK, Cancel, Apply and Options. Decisions are MainRules'.
#include "FolderTreeModel.h"
#include "vantroc/MainRules.h"
#include "folderlist/FolderListTree.h"

#include <QWidget>
#include <memory>

namespace Ui {
class TfrmMain;
}
class QMenu;

// MainView is inherited privately, so outside code cannot call the view calls that are meant for
// the rules.
class TfrmMain : public QWidget, private vantroc::MainView {
  Q_OBJECT
public:
  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  vantroc::MainRules& Rules() { return rules_; }
  FolderTreeModel* TreeModel() const { return model_; }
  void SetModified() { rules_.SetModified(); }
  QString HelpFile() const { return helpFile_; }

  // Handlers, under the form's names.
  void FormCreate();
  void FormResize() { ArrangeControls(); }
  void butOKClick();
  void butCancelClick() { close(); }
  void butApplyClick() { rules_.butApplyClick(); }
  void butOptionsClick();
  void mnuTreePopupPopup();
  void mnuPTreeAddClick() { rules_.mnuPTreeAddClick(); }
  void mnuPTreeNewGroupClick() { rules_.mnuPTreeNewGroupClick(); }
  void mnuPTreeDeleteClick();
  void pmnuTreeRenameClick() { rules_.pmnuTreeRenameClick(); }
  void mnuPTreeMoveToRootClick() { rules_.mnuPTreeMoveToRootClick(); }
  void pmnuTreeExpandGroupsClick();
  void pmnuTreeCollapseGroupsClick();
  void pmnuTreeHelpContentsClick();
  void pmnuTreeSaveClick() { rules_.pmnuTreeSaveClick(); }
  void pmnuTreeTreeHomepageClick();
  void mnuPTreeAboutClick();
  void ArrangeControls();
  // The size limits for the window's screen.
  void UpdateSizeLimits();

protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void SelectNode(vantroc::TreeNode* node) override;
  void ScrollToNode(vantroc::TreeNode* node) override;
  void EditNode(vantroc::TreeNode* node) override;
  void SetApplyEnabled(bool enabled) override;
  int ButtonWidth() const;
  int ButtonHeight() const;

  std::unique_ptr<Ui::TfrmMain> ui_;
  QMenu* mnuTreePopup_ = nullptr;  // the tree's popup menu (object name mnuTreePopup)
  // store_ must stay declared before rules_: members are built in declaration order, and rules_ is
  // built around store_.
  folderlist::FolderListTree store_;
  vantroc::MainRules rules_{store_};
  // The window owns the model, and its destructor deletes the model explicitly while rules_ still
  // exists.
  FolderTreeModel* model_ = nullptr;
  QString helpFile_;
};
