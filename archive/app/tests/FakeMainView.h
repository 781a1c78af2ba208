#pragma once
// A main window without widgets for the command rules' tests: it owns the
// session the rules work on (its most used parts by name), records what they ask of the window and answers
// the window's dialogs from what the test set. A component call is not run
// unless runCalls is set; onCall lets a test act as the component.
#include "app/CommandRules.h"
#include "app/MainSessionTesting.h"
#include "app/MainView.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace arvoktest {

class FakeMainView : public arvok::MainView {
public:
  arvok::MainSession session;
  zip::TZipArchiver& zip = arvok::MainSessionTesting::Zip(session);
  arvok::TFileListing& listing = session.listing;
  arvok::MainSettings& settings = session.settings;
  std::vector<std::string>& tempPaths = session.tempPaths;
  std::vector<std::string>& recent = session.recent;
  std::string& caption = session.caption;

  // The list.
  std::vector<int> selected;
  int focused = -1;
  std::string folder;
  std::vector<std::string> log;  // what the rules asked, in order
  std::vector<int> SelectedRows() const override { return selected; }
  int FocusedRow() const override { return focused; }
  void ClearSelection() override {
    selected.clear();
    log.push_back("clear selection");
  }
  std::string CurrentArchiveFolder() const override { return folder; }
  void OpenArchiveFolder(int row) override { log.push_back("open folder " + std::to_string(row)); }

  // The archive.
  bool busy = false;
  bool runCalls = false;
  std::function<void()> onCall;
  int calls = 0;
  bool Busy() const override { return busy; }
  // Opens the archive as the window does (its command runs, neither onCall
  // nor the count of calls sees it).
  void Open(const std::string& path) {
    std::function<void()> keptOnCall = std::move(onCall);
    const bool keptRunCalls = runCalls;
    const int keptCalls = calls;
    onCall = nullptr;
    runCalls = true;
    arvok::OpenArchive(session, *this, path);
    onCall = std::move(keptOnCall);
    runCalls = keptRunCalls;
    calls = keptCalls;
  }
  void RunComponentCall(const std::function<void()>& call) override {
    ++calls;
    if (onCall) onCall();
    if (runCalls) call();
  }
  void LoadArchive(const std::string& path) override { log.push_back("load " + path); }
  void CloseArchive(bool clearList) override { log.push_back(clearList ? "close and clear" : "close"); }
  void UpdateCommands() override { log.push_back("update commands"); }
  void UpdateStatus() override { log.push_back("update status"); }
  void RecentChanged() override { log.push_back("recent changed"); }

  // Programs.
  bool startResult = true;
  std::vector<std::vector<std::string>> started;  // program, then its arguments
  bool StartDetached(const std::string& program, const std::vector<std::string>& args, std::string* error) override {
    std::vector<std::string> line{program};
    line.insert(line.end(), args.begin(), args.end());
    started.push_back(line);
    if (!startResult && error) *error = "no such program";
    return startResult;
  }
  std::string programPath = "/opt/arvok/arvok";
  std::string ProgramPath() const override { return programPath; }

  // The dialogs.
  std::string extractLeftWith;
  std::vector<std::pair<std::string, bool>> extractDialogs;  // folder proposed, selection available
  std::string ExtractThroughDialog(const std::string& f, bool selectionAvailable) override {
    extractDialogs.push_back({f, selectionAvailable});
    return extractLeftWith;
  }
  std::deque<std::optional<bool>> deleteAnswers;
  std::vector<bool> deleteOffers;  // haveSelection of each Delete dialog
  std::optional<bool> AskDeleteEntireArchive(bool haveSelection) override {
    deleteOffers.push_back(haveSelection);
    auto a = deleteAnswers.empty() ? std::nullopt : deleteAnswers.front();
    if (!deleteAnswers.empty()) deleteAnswers.pop_front();
    return a;
  }
  std::vector<std::string> viewed;
  std::vector<std::vector<std::string>> testReports;
  std::string viewRefusal;  // when set, the viewer cannot show the file, for this reason
  bool ShowInViewer(const std::string& path, std::string* why) override {
    viewed.push_back(path);
    if (viewRefusal.empty()) return true;
    *why = viewRefusal;
    return false;
  }
  void ShowTestResults(const std::vector<std::string>& lines) override { testReports.push_back(lines); }
  std::deque<std::string> folderAnswers;
  std::vector<std::pair<std::string, std::string>> folderAsks;  // title, start
  std::string AskFolder(const std::string& title, const std::string& start) override {
    folderAsks.push_back({title, start});
    std::string a = folderAnswers.empty() ? std::string() : folderAnswers.front();
    if (!folderAnswers.empty()) folderAnswers.pop_front();
    return a;
  }
  // Each text is offered to the check in turn; the first accepted one is
  // the answer, nullopt (Cancel) when none is.
  std::vector<std::string> renameTexts;
  std::optional<std::string> AskRename(const std::string&,
                                       const std::function<bool(const std::string&)>& accept) override {
    for (const std::string& t : renameTexts)
      if (accept(t)) return t;
    return std::nullopt;
  }
  std::vector<arvok::ArchiveInfoTexts> infos;
  void ShowArchiveInformation(const arvok::ArchiveInfoTexts& t) override { infos.push_back(t); }
  std::vector<int> properties;
  void ShowEntryProperties(int row) override { properties.push_back(row); }

  // Add.
  std::deque<std::optional<std::string>> passwords;
  std::optional<std::string> AskPassword() override {
    auto a = passwords.empty() ? std::nullopt : passwords.front();
    if (!passwords.empty()) passwords.pop_front();
    return a;
  }
  void ShowSearching(bool on) override { log.push_back(on ? "searching" : "searching done"); }
  void ArchiveFileMade() override { log.push_back("archive file made"); }
  std::vector<std::string> addedWith;  // the files of the last AddWithChoices
  arvok::AddChoices addChoices;
  bool keptFolderNames = false;
  void AddWithChoices(const std::vector<std::string>& files, bool keepFolderNames,
                      const arvok::AddChoices& c) override {
    addedWith = files;
    keptFolderNames = keepFolderNames;
    addChoices = c;
  }

  // The verbs: the Extract dialog answers with what the test set, else as
  // it was filled (OK); the folders it was filled with.
  std::optional<std::optional<arvok::ExtractChoice>> extractTo;
  std::vector<std::string> extractToShown;
  std::optional<arvok::ExtractChoice> AskExtractTo(const std::string& f) override {
    extractToShown.push_back(f);
    if (extractTo) return *extractTo;
    arvok::ExtractChoice c;
    c.folder = f;
    return c;
  }

  // Tools.
  bool cancelled = false;
  bool OperationCancelled() const override { return cancelled; }
  std::optional<arvok::CheckoutAnswer> checkout;
  std::vector<std::pair<arvok::CheckoutProposal, bool>> checkoutAsks;
  std::optional<arvok::CheckoutAnswer> AskCheckout(const arvok::CheckoutProposal& p, bool proposeFolder) override {
    checkoutAsks.push_back({p, proposeFolder});
    return checkout;
  }
  std::optional<bool> install;
  std::optional<bool> AskInstall(const std::string& entry) override {
    log.push_back("install " + entry);
    return install;
  }
  void Minimize() override { log.push_back("minimize"); }
  void RestoreWindow() override { log.push_back("restore"); }
  // Waits for the program to end unless waitEnds is false (the user stopped waiting).
  bool waitEnds = true;
  void WaitForProgram(plat::ProcessHandle& h) override {
    log.push_back("wait");
    if (waitEnds) plat::WaitForProgram(h, false);
  }
  std::vector<std::pair<std::string, std::string>> reports;
  void ShowReport(const std::string& c, const std::string& t) override { reports.push_back({c, t}); }
  void OpenApplicationsSettings() override { log.push_back("applications settings"); }

  // Settings.
  bool headerShown = true;
  std::string font;
  bool HeaderShown() const override { return headerShown; }
  std::string ListFont() const override { return font; }
  // Customize answers with what the test set, else as it was filled (OK).
  std::optional<std::optional<arvok::CustomizeChoices>> customize;
  std::vector<arvok::CustomizeChoices> customizeShown;
  std::optional<arvok::CustomizeChoices> AskCustomize(const arvok::CustomizeChoices& c, arvok::CustomizePage) override {
    customizeShown.push_back(c);
    return customize ? *customize : std::optional<arvok::CustomizeChoices>(c);
  }
  void SetClassicStyle(bool classic) override { log.push_back(classic ? "classic" : "explorer"); }
  void ApplyListLook(int32_t styles, const std::string& f, bool showHeader) override {
    log.push_back("look " + std::to_string(styles) + " " + f + (showHeader ? " header" : " no header"));
  }
  void StoreSettings() override { log.push_back("store settings"); }

  // Drag and drop.
  std::optional<bool> newArchiveCommand;  // unset: the window has none
  std::optional<bool> RunNewArchiveCommand() override {
    log.push_back("new archive command");
    return newArchiveCommand;
  }
  std::optional<arvok::DropDialogAnswer> drop;
  std::optional<arvok::DropDialogAnswer> AskDropChoices(const std::vector<std::string>&) override {
    log.push_back("drop dialog");
    return drop;
  }
  void SetTargetArchive(const std::string& path) override { log.push_back("target " + path); }
  bool canAdd = true;
  std::vector<std::string> added;
  bool AddDroppedFiles(const std::vector<std::string>& files, bool) override {
    if (canAdd) added = files;
    return canAdd;
  }
  void DropOnArchiveList(const std::vector<std::string>& files) override {
    log.push_back("drop " + std::to_string(files.size()));
  }
  void ShowSfxWizard() override { log.push_back("sfx wizard"); }
};

}  // namespace arvoktest
