#pragma once
// What the main window's command rules need of the window: the list's
// selection, the round every component call runs in, and the window's own
// dialogs; the state they work on is the window's session (MainSession.h).
// Message boxes and file dialogs go through the UI services directly.
// TFrmMain implements MainView and forwards its handlers to the rules; the
// rules tests drive them with a fake view.
#include "app/AddRules.h"
#include "app/CustomizeRules.h"
#include "app/Listing.h"
#include "app/MainSession.h"
#include "app/OperationsRules.h"
#include "app/Settings.h"
#include "app/ToolsRules.h"
#include "platform/Process.h"
#include "zip/ZipArchiver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace arvok {

// What the Checkout dialog was left with.
struct CheckoutAnswer {
  std::string folder, group;
  int limit = kMaxCheckoutIcons;
  int iconChoice = IconsProgramsAndDocuments;
};

// What the drop dialog was left with: the target archive typed and the
// add choices (the spanning list's index as shown).
struct DropDialogAnswer {
  std::string target;
  int action = 0, compression = 0, spanListIndex = 0;
  bool recurse = true, hidden = false, saveFolder = false, password = false;
};

struct CallOutcome;
struct CommandReport;
class MainView;
CallOutcome RunCommand(MainSession& s, MainView& view, const CommandReport& report, const std::function<void()>& call);

class MainView {
public:
  virtual ~MainView() = default;

  // ---- The archive list ----
  virtual std::vector<int> SelectedRows() const = 0;
  virtual int FocusedRow() const = 0;  // -1 when none
  virtual void ClearSelection() = 0;
  // The archive folder shown (lower case, "/"-terminated, "" at the root).
  virtual std::string CurrentArchiveFolder() const = 0;
  // The folder of the list's row becomes the one shown.
  virtual void OpenArchiveFolder(int row) = 0;

  // ---- The archive ----
  // A component call or a modal window is running.
  virtual bool Busy() const = 0;
  virtual void LoadArchive(const std::string& path) = 0;
  virtual void CloseArchive(bool clearList) = 0;
  virtual void UpdateCommands() = 0;
  virtual void UpdateStatus() = 0;
  // The recent list changed: the menus and the history show it again.
  virtual void RecentChanged() = 0;

  // ---- Programs ----
  // Starts a program on its own; false and the reason when it cannot start.
  virtual bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) = 0;
  // This program's own executable (a second window for an archive).
  virtual std::string ProgramPath() const = 0;

  // ---- The window's dialogs ----
  // The Extract dialog, opening at folder, extracts what the user asks
  // for; the folder text it was left with.
  virtual std::string ExtractThroughDialog(const std::string& folder, bool selectionAvailable) = 0;
  // The Delete dialog: nullopt when cancelled, else true for the entire
  // archive and false for the selected entries.
  virtual std::optional<bool> AskDeleteEntireArchive(bool haveSelection) = 0;
  // The viewer with a file, and with the test's report; both modal. A file
  // the viewer cannot show (not text, unreadable) is not shown: false, with
  // why, and the rules tell the user.
  virtual bool ShowInViewer(const std::string& path, std::string* why) = 0;
  virtual void ShowTestResults(const std::vector<std::string>& lines) = 0;
  // The folder the user picks ("" = cancelled).
  virtual std::string AskFolder(const std::string& title, const std::string& start) = 0;
  // The Rename dialog: accept checks each text (a refused one keeps the
  // dialog open); nullopt when cancelled.
  virtual std::optional<std::string> AskRename(const std::string& currentName,
                                               const std::function<bool(const std::string&)>& accept) = 0;
  virtual void ShowArchiveInformation(const ArchiveInfoTexts& texts) = 0;
  virtual void ShowEntryProperties(int row) = 0;

  // ---- Add ----
  // The password prompt: nullopt when cancelled.
  virtual std::optional<std::string> AskPassword() = 0;
  // The window shows the search of an add run (busy, "Searching ..."), or
  // is idle again.
  virtual void ShowSearching(bool on) = 0;
  // The archive file came into being (the file browser shows it).
  virtual void ArchiveFileMade() = 0;
  // The Add command's run with these choices, which become the window's.
  virtual void AddWithChoices(const std::vector<std::string>& files, bool keepFolderNames,
                              const AddChoices& choices) = 0;

  // ---- The verbs ----
  // The Extract dialog for the whole archive, opening at folder: the
  // folder and options chosen, nullopt when cancelled.
  virtual std::optional<ExtractChoice> AskExtractTo(const std::string& folder) = 0;

  // ---- Tools ----
  // The user cancelled the last component call in the progress dialog.
  virtual bool OperationCancelled() const = 0;
  // The Checkout dialog with the proposal (its folder only when
  // proposeFolder); nullopt when cancelled.
  virtual std::optional<CheckoutAnswer> AskCheckout(const CheckoutProposal& proposal, bool proposeFolder) = 0;
  // The Install dialog for the setup entry: whether to minimise while the
  // setup runs, nullopt when cancelled.
  virtual std::optional<bool> AskInstall(const std::string& setupEntry) = 0;
  virtual void Minimize() = 0;
  virtual void RestoreWindow() = 0;
  // The wait box until the program ends or the user stops waiting (the
  // handle says which).
  virtual void WaitForProgram(plat::ProcessHandle& h) = 0;
  // A text report in the viewer.
  virtual void ShowReport(const std::string& caption, const std::string& text) = 0;
  // Customize opens on its Applications page.
  virtual void OpenApplicationsSettings() = 0;

  // ---- Settings ----
  virtual bool HeaderShown() const = 0;
  virtual std::string ListFont() const = 0;  // "" when the list keeps the desktop's
  // Customize, opening on firstPage: the choices made, nullopt when cancelled.
  virtual std::optional<CustomizeChoices> AskCustomize(const CustomizeChoices& choices, CustomizePage firstPage) = 0;
  virtual void SetClassicStyle(bool classic) = 0;
  // The list's extended styles and font ("" keeps it), and the header.
  virtual void ApplyListLook(int32_t extendedStyles, const std::string& font, bool showHeader) = 0;
  // The settings and the window's place are stored.
  virtual void StoreSettings() = 0;

  // ---- Drag and drop ----
  // The window's New Archive command for dropped files: whether an archive
  // is open after it; nullopt when the window offers none.
  virtual std::optional<bool> RunNewArchiveCommand() = 0;
  // The drop dialog for the files (typing a target opens it): nullopt when
  // cancelled.
  virtual std::optional<DropDialogAnswer> AskDropChoices(const std::vector<std::string>& files) = 0;
  // The archive named becomes the open one (only a regular file or nothing).
  virtual void SetTargetArchive(const std::string& path) = 0;
  // The Add command with the drop's choices; false when the window has none.
  virtual bool AddDroppedFiles(const std::vector<std::string>& files, bool keepFolderNames) = 0;
  // The files arrive as a drop on the archive list.
  virtual void DropOnArchiveList(const std::vector<std::string>& files) = 0;
  virtual void ShowSfxWizard() = 0;

private:
  // Runs one component call with the window disabled; the folder shown is
  // kept. Commands reach it only through RunCommand or RunCheckedCommand
  // (CommandRules.h), which tell what the call came to and show the archive
  // as it is on disk.
  friend CallOutcome RunCheckedCommand(MainSession&, MainView&, const CommandReport&,
                                       const std::function<void(zip::TZipArchiver&)>&,
                                       const std::function<bool(zip::TZipArchiver&)>&);
  virtual void RunComponentCall(const std::function<void()>& call) = 0;
};

}  // namespace arvok
