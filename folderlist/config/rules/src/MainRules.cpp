/*
 * Carries the main window's behaviour without widgets. It edits the FolderTree for menu, edit and
 * drag events, tracks the selected node and a modified flag that drives the Apply button through
 * View(), and loads and saves through the store. After a save it takes back the store's merged
 * options and list, so changes saved elsewhere appear, and names the conflicts. It also formats
 * messages, shows error and information boxes, and writes the stored settings to a registry
 * script.
 */
#include "vantroc/MainRules.h"

#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "vantroc/BrowseFolder.h"
#include "vantroc/MyRegistryExport.h"
#include "vantroc/MyStringUtils.h"
#include "vantroc/Strings.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace vantroc {

// Only the first "%s" is replaced; a pattern without one is returned unchanged, and a "%s" inside
// s stays as typed.
std::string Fmt(const char* pattern, const std::string& s) {
  std::string out = pattern;
  const size_t at = out.find("%s");
  if (at != std::string::npos) out.replace(at, 2, s);
  return out;
}

void ShowErrorMsg(const std::string& text, const std::string& helpFile, bool offerHelp) {
  plat::Ui().Beep();
  if (!offerHelp) {
    plat::Ui().MessageBox(text, Strings::Error, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    return;
  }
  // The error box comes back after each Help press; with no help file the Help press only beeps.
  while (plat::Ui().MessageBox(text, Strings::Error, plat::MsgButtons::OKHelp, plat::MsgIcon::Critical) ==
         plat::MsgResult::Help) {
    if (helpFile.empty()) plat::Ui().Beep();
    else if (!plat::Ui().OpenWithDesktop(helpFile)) ExplainHelpNotShown(helpFile);
  }
}

void ExplainHelpNotShown(const std::string& helpFile) {
  // The file is there but nothing showed it: say so, not that it is missing.
  const bool there = plat::io::IsFile(helpFile);
  // offerHelp is false here so a failed help request cannot start the help loop again.
  ShowErrorMsg(Fmt(there ? Strings::HelpNoViewer : Strings::HelpFailed, helpFile), helpFile, false);
}

void ShowInfoMsg(const std::string& text) {
  plat::Ui().Beep();
  plat::Ui().MessageBox(text, Strings::Information, plat::MsgButtons::OK, plat::MsgIcon::Information);
}

namespace {
// ASCII control characters and DEL; UTF-8 bytes of 0x80 and above are not control.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }
bool IsBlankOrControl(unsigned char c) { return c == ' ' || IsControl(c); }

// Counts UTF-8 code points by skipping continuation bytes: the two bytes of "é" count as one.
size_t CodePoints(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// Tab, line breaks and other ASCII controls are trimmed with spaces; non-ASCII blanks stay.
std::string TrimControls(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlankOrControl(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && IsBlankOrControl(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// A group name must be non-empty, at most 255 code points, and free of backslash, brackets and
// control characters.
bool IsAcceptableGroupName(const std::string& name) {
  if (name.empty() || CodePoints(name) > 255) return false;
  for (unsigned char c : name)
    if (c == '\\' || c == '[' || c == ']' || IsControl(c)) return false;
  return true;
}

void MainRules::SetModified() {
  modified_ = true;
  View().SetApplyEnabled(true);
}

void MainRules::OptionsChanged(const folderlist::Options& changed) {
  SetModified();
  options = changed;
}

void MainRules::Show(TreeNode* node) {
  View().ScrollToNode(node);
  selected = node;
  View().SelectNode(node);
}

// Collects top-level folders and every child of a top node, then checks all paths in one
// FoldersPresent call; nodes are only marked missing, never unmarked.
void MainRules::MarkMissingFolders() {
  std::vector<TreeNode*> nodes;
  std::vector<std::string> paths;
  for (int i = 0; i < tree.TopCount(); ++i) {
    TreeNode* top = tree.Top(i);
    if (!top->IsGroup()) nodes.push_back(top);
    for (auto& c : top->children) nodes.push_back(c.get());
  }
  for (TreeNode* n : nodes) paths.push_back(n->text);
  const std::vector<bool> present = FoldersPresent(paths);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (!present[i]) tree.SetMissing(nodes[i], true);
}

std::optional<folderlist::WindowBounds> MainRules::LoadSettings() {
  auto loaded = store_.LoadSettings(options);
  options = loaded.options;
  tree.FromFolderList(loaded.folders);
  if (options.validateFolders) MarkMissingFolders();
  selected = nullptr;
  modified_ = false;
  View().SetApplyEnabled(false);
  return loaded.bounds;
}

void MainRules::ShowStoredList() {
  const folderlist::FolderList& stored = store_.Baseline();
  // When the stored list equals the tree, only origins are refreshed so nodes and selection stay;
  // otherwise the tree is rebuilt and the selection dropped, since its node is gone.
  if (stored == tree.ToFolderList()) {
    tree.MarkSaved();
    return;
  }
  selected = nullptr;
  tree.FromFolderList(stored);
  if (options.validateFolders) MarkMissingFolders();
}

void MainRules::TellConflicts() {
  const auto& names = store_.Conflicts();
  if (names.empty()) return;
  std::string list;
  // Names A and B give "A", "B", each in double quotes.
  for (const auto& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
  ShowInfoMsg(Fmt(Strings::SaveMerged, list));
}

namespace {
// A reason of the store's as a sentence of a box.
std::string AsSentence(std::string text) {
  // "permission denied" becomes "Permission denied.".
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}
}  // namespace

void MainRules::TellIfReadOnly() {
  // The read-only notice is shown at most once per MainRules.
  if (toldReadOnly_) return;
  toldReadOnly_ = true;
  const auto why = plat::reg::StoreReadOnly();
  if (!why) return;
  // No file to make writable: the folder it would be made in is the cause.
  const bool made = plat::io::Exists(plat::reg::StorePath(), false);
  ShowInfoMsg(Fmt(made ? Strings::StoreReadOnly : Strings::StoreNotMade, *why));
}

bool MainRules::SaveSettings() {
  struct Busy {
    // Busy sets the busy state for the save and clears it on every return.
    Busy() { plat::Ui().SetBusy(true); }
    ~Busy() { plat::Ui().SetBusy(false); }
  } busy;
  const auto result = store_.SaveSettings(options, tree.ToFolderList(), tree.Renames());
  if (result != folderlist::FolderListTree::SaveResult::Saved) {
    // The store's own failure (busy, read-only, no longer a store) says
    // which file and why.
    const std::string why =
        result == folderlist::FolderListTree::SaveResult::StoreFailed ? plat::reg::LastError() : std::string();
    ShowErrorMsg(why.empty() ? std::string(Strings::SaveFailed)
                             : std::string(Strings::SaveFailed) + "\n\n" + AsSentence(why),
                 errorHelpFile_);
    return false;
  }
  modified_ = false;
  View().SetApplyEnabled(false);
  if (store_.BaselineOptions()) options = *store_.BaselineOptions();  // with what others saved meanwhile
  // The stored list is shown before the conflict message, so the box describes what is on screen.
  ShowStoredList();
  TellConflicts();
  return true;
}

PopupState MainRules::mnuTreePopupPopup() const {
  // Fields: anything selected, a folder selected, a group selected.
  return {selected != nullptr, selected && !selected->IsGroup(), selected && selected->IsGroup()};
}

void MainRules::mnuPTreeNewGroupClick() {
  TreeNode* last = tree.LastGroupNode();
  // A new group goes after the last group, so groups stay ahead of top-level folders; row 0 when
  // there is none.
  TreeNode* node = tree.Insert(nullptr, last ? last->Row() + 1 : 0, NodeKind::Group, tree.UniqueGroupName(nullptr));
  Show(node);
  View().EditNode(node);
  SetModified();
}

void MainRules::mnuPTreeAddClick() {
  TreeNode* group = selected ? tree.GroupOf(selected) : nullptr;
  TBrowseFolder dlg;
  dlg.Title = Fmt(Strings::AddFolderTitle, group ? group->text : Strings::Ungrouped);
  if (!dlg.Execute()) return;
  TreeNode* node = tree.Append(group, NodeKind::Folder, dlg.Directory);
  Show(node);
  SetModified();
}

void MainRules::DeleteSelected() {
  // Nothing is deleted while a name is being edited.
  if (!selected || editing) return;
  std::string question;
  if (selected->IsGroup()) {
    if (options.confirmGroupDelete)
      question =
          Fmt(selected->children.empty() ? Strings::DeleteGroup : Strings::DeleteGroupWithFolders, selected->text);
  } else if (options.confirmDelete) {
    question = Fmt(Strings::DeleteFolder, selected->text);
  }
  if (!question.empty()) {
    plat::Ui().Beep();
    if (plat::Ui().MessageBox(question, Strings::Warning, plat::MsgButtons::YesNo, plat::MsgIcon::Exclamation) !=
        plat::MsgResult::Yes)
      return;
  }
  TreeNode* gone = selected;
  // selected is cleared first because Delete frees the node.
  selected = nullptr;
  tree.Delete(gone);
  SetModified();
}

void MainRules::mnuPTreeMoveToRootClick() {
  if (!selected) return;
  if (selected->IsGroup()) {
    plat::Ui().Beep();
    return;
  }
  // The last top-level node: after the last node, or nothing to do when
  // it is that node already.
  TreeNode* last = tree.Top(tree.TopCount() - 1);
  // naAdd appends to the last node's parent, the top level.
  if (last != selected) tree.Move(selected, last, TNodeAttachMode::naAdd);
  Show(selected);
  SetModified();
}

void MainRules::pmnuTreeRenameClick() {
  if (selected) View().EditNode(selected);
}

bool MainRules::TreeEditing(TreeNode* node) {
  // Only groups can be renamed; a folder beeps and the edit is refused.
  if (IsGroupNode(node)) return true;
  plat::Ui().Beep();
  return false;
}

// Returns the text the node should show, the old name when the new one is refused.
std::string MainRules::TreeEdited(TreeNode* node, const std::string& text) {
  std::string name = TrimControls(text);
  if (!IsAcceptableGroupName(name) || tree.GroupNameExists(name, node)) {
    plat::Ui().Beep();
    plat::Ui().MessageBox(name.empty() ? Strings::GroupNameBlank : Fmt(Strings::GroupNameInvalid, name),
                          Strings::Warning, plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    return node->text;  // refused: the group keeps the name it had
  }
  tree.SetText(node, name);
  SetModified();
  return name;
}

void MainRules::TreeDragDropQuery(TreeNode*& source, TreeNode*& dest, TNodeAttachMode& mode, bool& allowMove) {
  if (!source || !dest) {
    allowMove = false;
    return;
  }
  // A group dropped on a folder goes before that folder's group, or the last group for a top-level
  // folder, and is inserted before it.
  if (source->IsGroup()) {
    if (!dest->IsGroup()) {
      TreeNode* g = tree.GroupOf(dest);
      dest = g ? g : tree.LastGroupNode();
    }
    mode = TNodeAttachMode::naInsert;
  } else if (dest->IsGroup()) {
    // A folder dropped on a group is moved here as its first child, and allowMove is false so the
    // view does not move it again.
    allowMove = false;
    if (dest != source) {
      tree.Move(source, dest, TNodeAttachMode::naAddChildFirst);
      Show(source);
    }
  }
  // A group dropped on itself, or with no group to go before, is refused with a beep.
  if (!dest || dest == source) {
    plat::Ui().Beep();
    allowMove = false;
    return;
  }
  SetModified();
}

bool MainRules::butOKClick() {
  // With nothing changed the dialog closes; otherwise it closes only when the save succeeds.
  if (modified_) return SaveSettings();
  return true;
}

namespace {
// The file the user chose, with ".reg" added to a name without an
// extension; empty after Cancel.
std::string ChooseExportFile() {
  plat::FileDialogRequest req;
  req.title = Strings::ExportTitle;
  req.filter = Strings::ExportFilter;
  req.save = true;
  req.mustExist = false;
  req.defaultSuffix = "reg";
  const auto files = plat::Ui().FileDialog(req);
  if (files.empty()) return {};
  std::string fileName = files.front();
  const size_t slash = fileName.rfind('/');
  // Only the last path part is checked for a dot: "/a.b/out" gets ".reg", "out.txt" is kept.
  if (fileName.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) fileName += ".reg";
  return fileName;
}
}  // namespace

void MainRules::pmnuTreeSaveClick() {
  if (modified_) {
    const auto answer = plat::Ui().MessageBox(Strings::ExportApplyFirst, Strings::Confirm,
                                              plat::MsgButtons::YesNoCancel, plat::MsgIcon::Question);
    if (answer == plat::MsgResult::Cancel) return;
    if (answer == plat::MsgResult::Yes && !SaveSettings()) return;
  }
  const std::string fileName = ChooseExportFile();
  if (fileName.empty()) return;
  std::string text;
  // The export reads the stored key, not unsaved edits, which is why applying first is offered.
  const ExportResult r = ExportRegistryKey(plat::reg::Hive::CurrentUser, folderlist::kTreeKey, text);
  if (!r.ok) {
    ShowErrorMsg(r.refusedName.empty() ? std::string(Strings::RegistryAccessFailed)
                                       : Fmt(Strings::ExportNameRefused, r.refusedName),
                 errorHelpFile_);
    return;
  }
  if (WriteStringToFile(RegExportHeader() + text, fileName)) {
    ShowInfoMsg(Strings::ExportSaved);
    return;
  }
  // errno is read at once; when it is zero no system reason is added.
  const int why = errno;  // the system's reason: a read-only or full disk, no such folder, no right
  ShowErrorMsg(Fmt(Strings::ExportSaveFailed, fileName) + (why ? "\n\n" + std::string(std::strerror(why)) + "." : ""),
               errorHelpFile_);
}

void MainRules::OpenUrl(const std::string& address) {
  if (!plat::Ui().OpenWithDesktop(address))
    plat::Ui().MessageBox(Fmt(Strings::ConnectFailed, address), Strings::Error, plat::MsgButtons::OK,
                          plat::MsgIcon::Critical);
}

void MainRules::HelpContents(const std::string& helpFile) {
  if (!plat::Ui().OpenWithDesktop(helpFile)) ExplainHelpNotShown(helpFile);
}

}  // namespace vantroc
