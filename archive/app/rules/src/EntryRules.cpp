/*
 * Carries out the file-list commands on the open archive: extracting, viewing and opening entries,
 * testing and deleting. The commands read the listing rows and the archive from the shared state
 * and the selection from the view. Each archive operation goes through RunCommand, which first
 * configures the archiver and then runs the call. Viewing and opening first extract the single
 * entry into the temp folder with ExtractEntryToTemp. The result is then shown in the built-in
 * viewer, given to a custom viewer, handed to the desktop, or given to a program the user picks. A
 * failed desktop open falls back to asking for that program.
 */
#include "app/EntryRules.h"

#include "app/CommandRules.h"
#include "app/MainRules.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "app/Programs.h"
#include "platform/FileIo.h"
#include "platform/PathNames.h"
#include "platform/UiServices.h"
#include "zip/ZipMessages.h"

#include <algorithm>

namespace arvok {

namespace {
using zip::ExtrOptsEnum;

void Critical(const std::string& text, const std::string& caption) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}
}  // namespace

zip::PickedEntries EntryRules::SelectedEntries() const {
  // Folder rows in the selection are expanded to every entry below them, so the picks can be far
  // more than the selected rows.
  return PickedEntriesOf(s_.listing, view_.SelectedRows(), view_.CurrentArchiveFolder(), s_.Zip().DirEntries);
}

int EntryRules::ActingRow() const { return arvok::ActingRow(view_.FocusedRow(), view_.SelectedRows()); }

FileListMenuStates EntryRules::MenuStates() const {
  const std::vector<int> sel = view_.SelectedRows();
  FileListMenuInputs in;
  in.anySelected = !sel.empty();
  // The first selected index is bounds-checked, because the selection can be stale against the
  // listing.
  in.firstSelectedIsFile = !sel.empty() && sel[0] < s_.listing.Count() && !s_.listing[sel[0]]->IsFolder;
  in.entryCount = s_.Zip().Count();
  const int acting = ActingRow();
  if (ValidRow(acting)) {
    in.acting = s_.listing[acting];
    // The association is only looked up for a file; folders keep the default from the inputs.
    if (!in.acting->IsFolder) in.actingHasAssociation = HasAssociation(FileNamePart(in.acting->Name));
  }
  return FileListMenuRules(in);
}

// ---------------------------------------------------------------- extract

void EntryRules::Extract() {
  if (s_.Zip().Count() == 0 || view_.Busy()) return;
  const std::string folder = ExtractFolderProposal(s_.Zip().ZipFilename(), s_.lastExtractArchive, s_.lastExtractFolder,
                                                   LoadHistoryItems(kHistoryKey, "Extract"), TempPath());
  // The second argument tells the dialog whether a selection exists, so it can offer extracting
  // only the selected entries.
  const std::string left = view_.ExtractThroughDialog(folder, !view_.SelectedRows().empty());
  s_.lastExtractArchive = s_.Zip().ZipFilename();
  // Whatever folder the dialog was left with is remembered together with this archive, as the next
  // proposal.
  s_.lastExtractFolder = left;
}

void EntryRules::ExtractChosen(const ExtractChoice& choice) {
  // Extracting all files sends the "*.*" spec and leaves the picks empty.
  const zip::PickedEntries picked = choice.allFiles ? zip::PickedEntries{} : SelectedEntries();
  if (!choice.allFiles && picked.empty()) return;  // no entry is every entry to the component
  RunCommand(
      s_, view_, ExtractReport(choice.folder),
      [&](zip::TZipArchiver& z) {
        z.ExtrBaseDir = choice.folder;
        if (choice.allFiles) z.FSpecArgs = {"*.*"};
        else z.FPickedEntries = picked;
        z.ExtrOptions = ExtractOptionsOf(choice);
      },
      [](zip::TZipArchiver& z) { z.ExtractFiles(); });
}

std::string EntryRules::ExtractEntryToTemp(int row) {
  if (!ValidRow(row)) return {};
  const std::string temp = TempFolder();
  if (temp.empty()) {
    Critical("Unable to create the temporary folder.", s_.caption);
    return {};
  }
  const TempExtractPlan plan =
      PlanTempExtract(temp, view_.CurrentArchiveFolder(), *s_.listing[row], s_.Zip().DirEntries);
  // The name is copied before the run; a reference into the rows could be left dangling.
  const std::string name = FileNamePart(s_.listing[row]->Name);  // the rows may be read again
  // A plan with no entries means nothing to extract, and no error is shown.
  if (plan.entries.empty()) return {};
  const CallOutcome out = RunCommand(
      s_, view_, OwnReport(),
      [&](zip::TZipArchiver& z) {
        z.ExtrBaseDir = temp;
        z.ExtrOptions = plan.dirNames ? zip::ExtrOpts{ExtrOptsEnum::ExtrDirNames, ExtrOptsEnum::ExtrOverWrite}
                                      : zip::ExtrOpts{ExtrOptsEnum::ExtrOverWrite};
        z.FPickedEntries = plan.entries;
      },
      [](zip::TZipArchiver& z) { z.ExtractFiles(); });
  // The temp item is recorded once, even when the extraction below fails.
  if (std::find(s_.tempPaths.begin(), s_.tempPaths.end(), plan.item) == s_.tempPaths.end())
    s_.tempPaths.push_back(plan.item);
  // Nothing to open when the entry could not be extracted; a file an
  // earlier extraction left there is not this entry.
  if (out.goneFromDisk || out.picksOutdated) return {};
  if (plat::io::Exists(plan.path, false)) return plan.path;
  // A missing file with no reported errors returns empty without a message.
  if (!out.errors.empty()) Critical("Unable to extract " + name + ":\n" + out.Text(), s_.caption);
  return {};
}

// ---------------------------------------------------------------- view and open

// The built-in viewer with the file; one it cannot show is said, named by
// its file name.
void EntryRules::ViewInside(const std::string& path) {
  std::string why;
  if (view_.ShowInViewer(path, &why)) return;
  plat::Ui().MessageBox("Unable to view " + FileNamePart(path) + ":\n" + why, s_.caption, plat::MsgButtons::OK,
                        plat::MsgIcon::Exclamation);
}

// Mode 0 views the entry; any other mode opens it, asking first for programs.
void EntryRules::ViewEntry(int row, int mode) {
  if (!ValidRow(row)) return;
  const std::string name = FileNamePart(s_.listing[row]->Name);
  const bool folder = s_.listing[row]->IsFolder;  // the rows may be read again by the extraction
  const std::string path = ExtractEntryToTemp(row);
  if (path.empty()) return;
  if (mode == 0) {
    const std::vector<std::string> viewer =
        s_.settings.UseCustomViewer ? SplitCommand(ReadCustomViewer()) : std::vector<std::string>{};
    if (viewer.empty()) {
      ViewInside(path);
      return;
    }
    // The first item of the split command is the program. Its remaining items come before the file
    // path, e.g. "viewer -x" runs viewer with "-x" and then the path.
    std::vector<std::string> args(viewer.begin() + 1, viewer.end());
    args.push_back(path);
    std::string why;
    if (!view_.StartDetached(viewer[0], args, &why)) Critical("Unable to start " + viewer[0] + ":\n" + why, s_.caption);
    return;
  }
  // A program file dropped from the archive runs only after the user says Yes; folders never ask.
  if (!folder && IsProgramFile(name, path) &&
      plat::Ui().MessageBox(ProgramQuestion(name), s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Question) !=
          plat::MsgResult::Yes)
    return;
  OpenWithShell(path);
}

void EntryRules::OpenWithShell(const std::string& path) {
  if (IsZipName(path)) {
    // A window of its own for the archive, never a hand-over to this one.
    std::string why;
    // The archive is opened by starting this program again with "-r". If that start fails, the
    // user is asked for a program instead.
    if (!view_.StartDetached(view_.ProgramPath(), {"-r", path}, &why)) OpenWithProgram();
    return;
  }
  // When the desktop cannot open a file, a program is asked for, except for .exe files, which are
  // left alone.
  if (!plat::Ui().OpenWithDesktop(path) && LowerAscii(plat::ExtensionOf(path)) != ".exe") OpenWithProgram();
}

std::string EntryRules::AskOpenWithProgram() const {
  plat::FileDialogRequest req;
  req.title = "Open with ...";
  // Programs here carry no extension: every file is offered first.
  req.filter = "All files (*);;Programs (*.EXE *.COM *.BAT *.exe *.com *.bat)";
  req.folder = SpecialFolderPath(SpecialFolder::DesktopDirectory);
  req.mustExist = true;
  const std::vector<std::string> files = plat::Ui().FileDialog(req);
  return files.empty() ? std::string() : files[0];
}

void EntryRules::OpenWithProgram() {
  const int row = ActingRow();
  // The fallback acts on the acting row, not on any given path, and does nothing for a folder.
  if (!ValidRow(row) || s_.listing[row]->IsFolder) return;
  const std::string program = AskOpenWithProgram();
  if (program.empty()) return;
  const std::string path = ExtractEntryToTemp(row);
  if (path.empty()) return;
  std::string why;
  if (!view_.StartDetached(program, {path}, &why)) Critical("Unable to start " + program + ":\n" + why, s_.caption);
}

void EntryRules::ActivateEntry() {
  const std::vector<int> sel = view_.SelectedRows();
  const TFileObject* row = !sel.empty() && sel[0] < s_.listing.Count() ? s_.listing[sel[0]] : nullptr;
  // Without a selected file row, the association defaults to true.
  const bool assoc = row && !row->IsFolder ? HasAssociation(FileNamePart(row->Name)) : true;
  switch (ActivateDecision(row, assoc)) {
    case ActivateAction::Nothing: break;
    // The row numbers used here come from the selection's first row, read above.
    case ActivateAction::OpenFolder: view_.OpenArchiveFolder(sel[0]); break;
    case ActivateAction::OpenWith: OpenWithProgram(); break;
    case ActivateAction::View: ViewEntry(sel[0], 0); break;
    case ActivateAction::OpenSelected: OpenSelected(); break;
  }
}

void EntryRules::OpenSelected() {
  // Each selected row is extracted and opened on its own, so a failure on one row does not stop
  // the others.
  for (int r : view_.SelectedRows()) ViewEntry(r, 1);
}

void EntryRules::View() {
  const int row = ActingRow();
  if (ValidRow(row) && !s_.listing[row]->IsFolder) ViewEntry(row, 0);
}

void EntryRules::Open() {
  const int row = ActingRow();
  if (!ValidRow(row)) return;
  if (s_.listing[row]->IsFolder) ActivateEntry();
  else OpenSelected();
}

// ---------------------------------------------------------------- test and delete

void EntryRules::Test() {
  if (s_.Zip().ZipFilename().empty() || view_.Busy()) return;
  // The first result line names the archive; the later lines are the component's messages.
  std::vector<std::string> lines{TestFirstLine(s_.Zip().ZipFilename())};
  // Joining a spanned set first copies every entry; those lines say
  // nothing about the test.
  const std::string copying = zip::LoadMessageText(zip::msg::Copying, "Copying: ");
  const CallOutcome out = RunCommand(
      s_, view_, OwnReport(),
      [&](zip::TZipArchiver& z) {
        z.FSpecArgs = {"*.*"};
        z.ExtrOptions = zip::ExtrOpts{ExtrOptsEnum::ExtrTest};
        z.OnMessage = [&lines, copying](zip::TZipArchiver&, int code, const std::string& m) {
          // Only code-0 messages that start with the copying text are skipped; every other message
          // becomes a result line.
          if (code == 0 && m.rfind(copying, 0) == 0) return;
          lines.push_back(m);
        };
      },
      [](zip::TZipArchiver& z) { z.ExtractFiles(); });
  // A refusal of the component was told in its box; the results would
  // only say it again.
  std::erase_if(lines, [&out](const std::string& l) {
    return std::find(out.refusals.begin(), out.refusals.end(), l) != out.refusals.end();
  });
  // After a refusal the results appear only if more than the header line is left; without refusals
  // they always appear.
  if (out.refusals.empty() || lines.size() > 1) view_.ShowTestResults(lines);
}

void EntryRules::DeleteSelected() {
  if (s_.Zip().Count() == 0 || view_.Busy()) return;
  const std::optional<bool> entire = view_.AskDeleteEntireArchive(!view_.SelectedRows().empty());
  if (!entire) return;
  // The entries are picked before the selection is cleared, because picking reads the selected
  // rows.
  const zip::PickedEntries picked = *entire ? zip::PickedEntries{} : SelectedEntries();
  view_.ClearSelection();
  RunCommand(
      s_, view_, DeleteReport(s_.Zip().ZipFilename()),
      [&](zip::TZipArchiver& z) {
        if (*entire) z.FSpecArgs = {"*.*"};
        else z.FPickedEntries = picked;
      },
      [](zip::TZipArchiver& z) { z.DeleteFiles(); });
  // The command states are refreshed after the deletion, since the entry count may have dropped to
  // zero.
  view_.UpdateCommands();
}

}  // namespace arvok
