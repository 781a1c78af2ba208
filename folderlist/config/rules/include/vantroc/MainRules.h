#pragma once
// The main window's state and decisions (TfrmMain without widgets): the
// folder tree, the unsaved-changes flag that Apply shows, the popup menu's
// commands, the editing and drag rules, load, save and the export command.
// Boxes and beeps go through plat::Ui(); what the window must do to its
// controls goes through MainView.
#include "vantroc/FolderTree.h"
#include "folderlist/FolderListTree.h"

#include <optional>
#include <string>

namespace vantroc {

class MainView {
public:
  virtual ~MainView() = default;
  virtual void SelectNode(TreeNode* /*node*/) {}
  virtual void ScrollToNode(TreeNode* /*node*/) {}
  virtual void EditNode(TreeNode* /*node*/) {}
  virtual void SetApplyEnabled(bool /*enabled*/) {}
};

struct PopupState {
  bool deleteEnabled = false;
  bool moveToRootEnabled = false;
  bool renameEnabled = false;
  bool operator==(const PopupState&) const = default;
};

// A message dialog of the error or information kind: beep, then the box.
// The error box has OK and Help; Help opens helpFile (a beep when there is
// none; when it cannot be shown, the box F1 shows then) and shows the box
// again.
// The error box with OK and Help (offerHelp) or OK alone: a box about the
// help itself offers no Help that would fail the same way.
void ShowErrorMsg(const std::string& text, const std::string& helpFile, bool offerHelp = true);
void ShowInfoMsg(const std::string& text);
// The box F1 shows when the help file cannot be shown: whether the file is
// missing or no program shows it; OK alone.
void ExplainHelpNotShown(const std::string& helpFile);

// Trims blanks and control characters from both ends.
std::string TrimControls(const std::string& text);
// A group name can be one registry key and one line of a registry file: not
// empty, at most 255 characters, no "\", "[", "]" or control character.
bool IsAcceptableGroupName(const std::string& name);

class MainRules {
public:
  explicit MainRules(folderlist::FolderListTree& store) : store_(store) {}
  void SetView(MainView* v) { view_ = v; }

  FolderTree tree;
  folderlist::Options options;   // as loaded; the options dialog changes them
  TreeNode* selected = nullptr;  // the window keeps it in step with the tree view
  bool editing = false;          // a node's text is being edited

  bool IsGroupNode(const TreeNode* node) const { return node && node->IsGroup(); }
  bool Modified() const { return modified_; }
  void SetModified();
  // The options dialog's OK with a change: the new options, to be saved.
  void OptionsChanged(const folderlist::Options& changed);

  // Reads the options and the tree (folders marked when ValidateFolders is
  // on); the stored window rectangle when all four values are there.
  std::optional<folderlist::WindowBounds> LoadSettings();
  // Writes the options and the tree merged with what others saved
  // meanwhile (options this window did not change keep what others saved);
  // Apply goes off, the tree and the options are as stored, and where this
  // save overrode another's change to the same group, folder or option a
  // box says so. A store failure is reported and leaves Apply on (false).
  bool SaveSettings();
  void StoreWindowPosition(const folderlist::WindowBounds& bounds) { store_.StoreWindowPosition(bounds); }
  // A store that can be read but not written: says so once, naming the
  // file and the cause (Apply would fail).
  void TellIfReadOnly();

  PopupState mnuTreePopupPopup() const;
  void mnuPTreeNewGroupClick();
  void mnuPTreeAddClick();
  void DeleteSelected();
  void mnuPTreeMoveToRootClick();
  void pmnuTreeRenameClick();
  // In-place editing: only groups (anything else beeps).
  bool TreeEditing(TreeNode* node);
  // A confirmed edit: the name the group gets (a refused name: the one it
  // had).
  std::string TreeEdited(TreeNode* node, const std::string& text);
  // Before a drop: may change the target, the mode and whether the tree
  // moves the node.
  void TreeDragDropQuery(TreeNode*& source, TreeNode*& dest, TNodeAttachMode& mode, bool& allowMove);

  // OK: saves when there are unsaved changes; true when the window may close.
  bool butOKClick();
  void butApplyClick() { SaveSettings(); }
  // The export of the stored tree as a registry file.
  void pmnuTreeSaveClick();
  // Hands the address to the desktop; when nothing opens it, says so.
  // The About box's address label opens its address the same way.
  static void OpenUrl(const std::string& address);
  void HelpContents(const std::string& helpFile);
  // The help file the error boxes' Help opens (none at first: Help beeps).
  void SetErrorHelpFile(const std::string& path) { errorHelpFile_ = path; }

private:
  folderlist::FolderListTree& store_;
  MainView* view_ = nullptr;
  MainView nobody_;
  MainView& View() { return view_ ? *view_ : nobody_; }
  bool modified_ = false;
  bool toldReadOnly_ = false;
  std::string errorHelpFile_;
  void Show(TreeNode* node);
  void MarkMissingFolders();
  void ShowStoredList();
  void TellConflicts();
};

}  // namespace vantroc
