#include "app/ToolRules.h"

#include "app/CommandRules.h"
#include "app/MainRules.h"
#include "app/Desktop.h"
#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace arvok {

namespace {

bool PathExists(const std::string& p) { return plat::io::Exists(p, false); }

// A report file of our own temporary folder, at most 16 MB of it.
std::string ReadReport(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  ssize_t n;
  while (out.size() < (16u << 20) && (n = plat::io::Read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return out;
}

void Box(const std::string& text, const std::string& caption, plat::MsgIcon icon) {
  plat::Ui().MessageBox(text, caption, plat::MsgButtons::OK, icon);
}

}  // namespace

// What the extraction could not write is said.
CallOutcome ToolRules::ExtractWhole(const std::string& folder, zip::ExtrOpts options) {
  return ExtractEverything(s_, view_, {.failed = "Some files could not be extracted"}, folder, options);
}

// ---------------------------------------------------------------- checkout

void ToolRules::Checkout() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty()) return;
  const std::optional<CheckoutAnswer> a = view_.AskCheckout(ProposeCheckout(zip), zip.size() > 4);
  if (!a) return;

  s_.checkout.limit = a->limit;
  s_.checkout.choice = a->iconChoice;
  CheckoutRecord rec;
  rec.folder = a->folder;
  rec.groupFolder = SpecialFolderPath(SpecialFolder::Programs) + "/" + a->group;
  s_.checkout.folder = rec.folder;
  s_.checkout.groupFolder = rec.groupFolder;

  if (!CheckoutFiles(rec)) {
    s_.checkout.made = {};
    s_.checkout.folder.clear();
    s_.checkout.groupFolder.clear();
    return;
  }

  rec.groupMade = !PathExists(rec.groupFolder);
  bool group = true;
  try {
    ForceFolder(rec.groupFolder);
  } catch (const std::exception&) {
    group = false;  // no group: the shortcuts have nowhere to go
    rec.groupMade = false;
  }
  s_.checkout.made = rec;
  if (!group) return;
  plat::Ui().OpenWithDesktop(rec.groupFolder);
  CreateCheckoutIcons(rec.folder);
}

// The archive's files into the checkout's folder. A folder that cannot be
// made is said; an extraction that failed takes away what it made (the
// folder, or what it added to one that was there). True when every file is
// there.
bool ToolRules::CheckoutFiles(CheckoutRecord& rec) {
  rec.folderMade = !PathExists(rec.folder);
  const std::vector<std::string> before = rec.folderMade ? std::vector<std::string>{} : SnapshotTree(rec.folder);
  s_.checkout.made = rec;
  try {
    ForceFolder(rec.folder);
  } catch (const std::exception& e) {
    Box(e.what(), s_.caption, plat::MsgIcon::Critical);
    return false;
  }
  const CallOutcome out = ExtractWhole(rec.folder, {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite});
  if (!rec.folderMade) rec.added = AddedPaths(rec.folder, before);
  if (!ExtractionFailed(s_, out)) return true;
  UndoCheckout(rec);  // no group yet: only the folder's part
  return false;
}

void ToolRules::CreateCheckoutIcons(const std::string& folder) {
  CheckoutWalker w;
  w.choice = s_.checkout.choice;
  w.limit = s_.checkout.limit;
  w.groupFolder = s_.checkout.groupFolder;
  w.CreateCheckoutIcons(folder);
  if (!s_.checkout.made.groupMade)
    for (const auto& s : w.written)
      if (std::find(s_.checkout.made.shortcuts.begin(), s_.checkout.made.shortcuts.end(), s) ==
              s_.checkout.made.shortcuts.end() &&
          PathExists(s))
        s_.checkout.made.shortcuts.push_back(s);
  const GroupMenuFiles m = WriteGroupMenu(FileNamePart(s_.checkout.groupFolder), s_.checkout.groupFolder);
  s_.checkout.made.directoryFile = m.directoryFile;
  s_.checkout.made.menuFile = m.menuFile;
  if (!m.error.empty())
    Box("Unable to write the menu group " + FileNamePart(s_.checkout.groupFolder) + ":\n" + m.error, s_.caption,
        plat::MsgIcon::Exclamation);
}

void ToolRules::OfferCheckoutCleanup() {
  if (s_.checkout.groupFolder.empty()) return;
  const std::string q = "Delete checkout Folders?\n  " + s_.checkout.folder + "\n  " + s_.checkout.groupFolder;
  if (plat::Ui().MessageBox(q, s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Information) == plat::MsgResult::Yes)
    DeleteCheckoutFolders();
}

void ToolRules::DeleteCheckoutFolders() {
  // Only what the checkout made goes, for good; links are removed, never followed.
  UndoCheckout(s_.checkout.made);
  s_.checkout.made = {};
  s_.checkout.groupFolder.clear();
  s_.checkout.folder.clear();
}

// ---------------------------------------------------------------- install

void ToolRules::Install() {
  const int32_t index = s_.listing.SetupIndex;
  if (index < 0 || index >= int32_t(s_.Zip().DirEntries.size())) return;
  bool clean = true;
  const std::string tf = TempFolder();
  if (tf.empty()) {
    Box("Unable to create a temporary folder in " + TempPath() + ".", s_.caption, plat::MsgIcon::Critical);
    return;
  }
  const std::string base = tf + "/ZipInstall";
  const std::string stored = s_.Zip().DirEntries[size_t(index)].FileName.str();
  std::string why;
  const std::string setup = InstallSetupPath(base, stored, &why);
  const std::string name = FileNamePart(stored);

  const std::optional<bool> minimise = view_.AskInstall(stored);
  if (!minimise) return;

  try {
    ForceFolder(base);
  } catch (const std::exception& e) {
    Box(e.what(), s_.caption, plat::MsgIcon::Critical);
    return;
  }
  // Nothing to start when the archive shown is no longer there (said).
  const CallOutcome extracted = ExtractWhole(base, {zip::ExtrOptsEnum::ExtrDirNames});
  if (!extracted.cancelled && !extracted.goneFromDisk) {
    plat::ProcessHandle h;
    if (!setup.empty() && SetupReady(setup, &why)) h = plat::StartProgram(setup, {}, base, &why);
    if (!h.valid()) {
      Box("Unable to start " + name + ":\n" + why, s_.caption, plat::MsgIcon::Critical);
    } else {
      if (*minimise) view_.Minimize();
      clean = AwaitSetup(h, name);
    }
  }
  if (clean) {
    if (RecycleFile(base, false) == -1) Box(kInstallCleanFailed, s_.caption, plat::MsgIcon::Information);
  } else {
    Box(InstallLeftText(base), s_.caption, plat::MsgIcon::Information);
  }
  view_.RestoreWindow();
}

// The user says when the setup has completed; false when it had not and
// the user went on without it. A setup that ended with a failure status
// is said, with the status.
bool ToolRules::AwaitSetup(plat::ProcessHandle& h, const std::string& name) {
  for (;;) {
    Box(InstallWhenText(name), s_.caption, plat::MsgIcon::Information);
    if (plat::PollProgram(h)) break;
    if (plat::Ui().MessageBox(InstallNotCompletedText(name), s_.caption, plat::MsgButtons::YesNo,
                              plat::MsgIcon::Question) == plat::MsgResult::Yes) {
      plat::ReapInBackground(h);
      return false;
    }
  }
  if (h.exitCode != 0) Box(InstallFailedText(name, h.exitCode), s_.caption, plat::MsgIcon::Exclamation);
  return true;
}

// ---------------------------------------------------------------- virus scan

namespace {
// The scanner's error output, as much as a box can show.
std::string ErrorOutput(const std::string& path) {
  std::string text = ReadReport(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.size() > 2000 ? text.substr(0, 2000) + "\n..." : text;
}
}  // namespace

// Runs the scanner (a path given is started as it is, so that what is
// wrong with it is said) with its error output into errors, and shows its
// report; else says that the scan is complete, with the scanner's status,
// what it commonly means and what it said on its error output when it did
// not end with 0 (a warning then: 1 commonly means something was found).
void ToolRules::RunScanner(const std::string& command, const std::vector<std::string>& args, const std::string& report,
                           const std::string& errors) {
  std::string why;
  const std::string program = command[0] == '/' ? command : ScannerProgram(command);
  const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  plat::ProcessHandle h;
  if (program.empty()) why = command + ": no such program";
  else h = plat::StartProgramErrorsTo(program, args, "", fd, &why);
  if (fd >= 0) ::close(fd);
  if (!h.valid()) return Box("Unable to start the virus scanner:\n" + why, s_.caption, plat::MsgIcon::Critical);
  view_.WaitForProgram(h);
  int status = -1;
  if (h.finished) status = h.exitCode;
  else plat::ReapInBackground(h);  // aborted: the scanner runs on
  if (PathExists(report)) return view_.ShowReport(kScanReportCaption, ReportText(ReadReport(report)));
  Box(ScanCompleteText(status, status > 0 ? ErrorOutput(errors) : ""), s_.caption,
      status > 0 ? plat::MsgIcon::Exclamation : plat::MsgIcon::Information);
}

void ToolRules::VirusScan() {
  const std::string zip = s_.Zip().ZipFilename();
  if (zip.empty()) return;
  VirusSettings v;
  ReadVirusSettings(v);
  if (v.command.empty()) {
    if (plat::Ui().MessageBox(NoScannerQuestion(), s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::Critical) ==
        plat::MsgResult::Yes)
      view_.OpenApplicationsSettings();
    return;
  }
  const std::string tf = TempFolder();
  if (tf.empty()) {
    Box("Unable to create a temporary folder in " + TempPath() + ".", s_.caption, plat::MsgIcon::Critical);
    return;
  }
  const std::string scan = tf + "/vs";
  const std::string report = tf + "/vsp.txt";
  if (PathExists(report)) RecycleFile(report, false);
  const std::vector<std::string> args = ScanArguments(v.params, scan, report);
  if (plat::Ui().MessageBox(ScanQuestion(zip), s_.caption, plat::MsgButtons::YesNo, plat::MsgIcon::None) !=
      plat::MsgResult::Yes)
    return;

  try {
    ForceFolder(scan);
  } catch (const std::exception& e) {
    Box(e.what(), s_.caption, plat::MsgIcon::Critical);
    return;
  }
  // Nothing to scan when the archive shown is no longer there.
  if (ExtractWhole(scan, {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite}).goneFromDisk) {
    RecycleFile(scan, false);
    return;
  }

  const std::string errors = tf + "/vserr.txt";
  RunScanner(v.command, args, report, errors);
  if (PathExists(errors)) RecycleFile(errors, false);
  if (PathExists(scan)) RecycleFile(scan, false);
}

}  // namespace arvok
