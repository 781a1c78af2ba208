// The command-line verbs: one command on the path that follows the switch,
// with the main window hidden; then the run ends.
#include "TDlgExtract.h"
#include "TFrmMain.h"
#include "app/Paths.h"
#include "app/Operations.h"
#include "app/Startup.h"
#include "platform/QtUi.h"
#include "zip/ZipMessages.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <cstdio>

namespace arvok {

namespace {
bool PathExists(const std::string& p) { return !p.empty() && QFileInfo::exists(plat::Q(p)); }
}  // namespace

void TFrmMain::WireVerbs() {
  // -e shows the Extract dialog for the whole archive (no selection).
  ExtractToDialog = [this](ExtractToChoice& c) {
    TDlgExtract dlg(this);
    dlg.Fill(c.folder, false);
    if (plat::ShowModal(dlg) != QDialog::Accepted) return false;
    const ExtractChoice e = dlg.Choice();
    c.folder = e.folder;
    c.overwrite = e.overwrite;
    c.dirNames = e.dirNames;
    return true;
  };
  CmdMakeSfx = [this](const std::string& P) { MakeSfxVerb(P); };
  CmdAddDialog = [this](const std::string&) {
    AddDialogVerb(std::vector<std::string>(Args.begin() + 1, Args.end()));
  };
  CmdResetRegistration = [this](const std::string&) { ResetRegistrationVerb(); };
  // Dropped files and their New Archive run through the Add command's own.
  PerformAddHook = [this](const std::vector<std::string>& files, bool keepFolderNames) {
    AddActionIndex = DropChoices.AddActionIndex;
    AddCompressionIndex = DropChoices.AddCompressionIndex;
    AddSpanIndex = uint8_t(DropChoices.AddSpanIndex);
    AddIncludeFolders = DropChoices.AddIncludeFolders;
    AddSaveFolderInfo = DropChoices.AddSaveFolderInfo;
    AddUsePassword = DropChoices.AddUsePassword;
    AddSystemFiles = DropChoices.AddSystemFiles;
    PerformAdd(files, keepFolderNames);
  };
  NewArchiveDialogHook = [this] { return NewArchiveDialog(); };
}

void TFrmMain::RunCommandLine() {
  // A verb process is never a window to hand an archive to.
  IdentityValue = kVerbIdentityValue;
  // The hidden window's place is not the user's to keep.
  KeepPlace = false;
  VerbExitCode = 0;
  if (Args.size() >= 2) {
    std::string P;
    bool found = true;
    try {
      // The registration reset takes no file: its argument need name none
      // (expanded, a word that is no path stopped it with an error box).
      if (!Args[1].empty() && Args[0] != "-s") P = ExpandLongPath(Args[1]);
    } catch (const LongPathError& e) {
      plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
      VerbExitCode = 1;
      found = false;
    }
    // Verbs whose commands live elsewhere answer until they are set.
    auto other = [this](const std::function<void(const std::string&)>& cmd, const std::string& P) {
      if (cmd) {
        cmd(P);
        return;
      }
      std::fprintf(stderr, "arvok: %s is not available in this build\n", Args[0].c_str());
      VerbExitCode = 2;
    };
    if (found) {
      const std::string& v = Args[0];
      if (v == "-e") CmdExtractTo(P);
      else if (v == "-x") other(CmdMakeSfx, P);
      else if (v == "-t") CmdExtractToFolder(P);
      else if (v == "-a") other(CmdAddDialog, P);
      else if (v == "-d") CmdQuickAdd(P);
      else if (v == "-h") CmdExtractHere(P);
      else if (v == "-s") other(CmdResetRegistration, P);
    }
  }
  const int code = VerbExitCode;
  if (EndRun) EndRun(code);
  else QMetaObject::invokeMethod(QCoreApplication::instance(), [code] { QCoreApplication::exit(code); },
                                 Qt::QueuedConnection);
}

namespace {
// Opens the verb's archive; false when the component refused it (it said
// why), which fails the run.
bool OpenVerbArchive(TFrmMain& w, const std::string& path) {
  w.RunComponentCall([&] { w.ZipArchiver.SetZipFilename(path); });
  if (!w.ZipArchiver.ZipFilename().empty()) return true;
  w.VerbExitCode = 1;
  return false;
}

// Extracts what the component is set up for. Every entry the engine
// refused is listed as the window lists it, and fails the run, as does a
// refusal of the component itself.
void RunVerbExtract(TFrmMain& w) {
  w.ZipArchiver.LastErrCode = 0;
  EngineMessageLog log(w.ZipArchiver);
  w.RunComponentCall([&] { w.ZipArchiver.ExtractFiles(); });
  if (!log.Errors().empty()) {
    plat::Ui().MessageBox("Some files could not be extracted:\n" + log.Text(), w.InitialCaption,
                          plat::MsgButtons::OK, plat::MsgIcon::Exclamation);
    w.VerbExitCode = 1;
  } else if (w.ZipArchiver.LastErrCode != 0 && zip::MessageIcon(w.ZipArchiver.LastErrCode) == plat::MsgIcon::Critical) {
    w.VerbExitCode = 1;
  }
}

void SetApplicationTitle(TFrmMain& w, const std::string& title) {
  w.InitialCaption = title;
  w.ZipArchiver.ApplicationTitle = title;
}
}  // namespace

void TFrmMain::CmdExtractTo(const std::string& P) {
  SetApplicationTitle(*this, "Arvok - Extract to");
  if (!OpenVerbArchive(*this, P)) return;
  ExtractToChoice choice;
  choice.folder = RemoveExtension(ZipArchiver.ZipFilename());
  if (ExtractToDialog && !ExtractToDialog(choice)) return;
  try {
    if (!QFileInfo(plat::Q(choice.folder)).isDir()) ForceFolder(choice.folder);
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    VerbExitCode = 1;
    return;
  }
  ZipArchiver.ExtrBaseDir = choice.folder;
  ZipArchiver.FSpecArgs = {"*.*"};
  ZipArchiver.ExtrOptions = {};
  if (choice.overwrite) ZipArchiver.ExtrOptions.Include(zip::ExtrOptsEnum::ExtrOverWrite);
  if (choice.dirNames) ZipArchiver.ExtrOptions.Include(zip::ExtrOptsEnum::ExtrDirNames);
  RunVerbExtract(*this);
}

void TFrmMain::CmdExtractToFolder(const std::string& P) {
  if (!OpenVerbArchive(*this, P)) return;
  const std::string folder = RemoveExtension(ZipArchiver.ZipFilename());
  try {
    if (!QFileInfo(plat::Q(folder)).isDir()) ForceFolder(folder);
  } catch (const std::exception& e) {
    plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
    VerbExitCode = 1;
    return;
  }
  ZipArchiver.ExtrBaseDir = folder;
  ZipArchiver.FSpecArgs = {"*.*"};
  ZipArchiver.ExtrOptions = {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite};
  RunVerbExtract(*this);
}

void TFrmMain::CmdExtractHere(const std::string& P) {
  if (!OpenVerbArchive(*this, P)) return;
  ZipArchiver.ExtrBaseDir = FolderPart(ZipArchiver.ZipFilename());
  ZipArchiver.FSpecArgs = {"*.*"};
  ZipArchiver.ExtrOptions = {zip::ExtrOptsEnum::ExtrDirNames, zip::ExtrOptsEnum::ExtrOverWrite};
  RunVerbExtract(*this);
}

void TFrmMain::CmdQuickAdd(const std::string& P) {
  // Never an existing archive: base.zip, else base[2].zip, base[3].zip ...
  const std::string name = QuickAddArchiveName(P, PathExists);
  std::vector<std::string> list;
  for (size_t i = 1; i < Args.size(); ++i) {
    try {
      list.push_back(i == 1 ? P : ExpandLongPath(Args[i]));
    } catch (const LongPathError& e) {
      plat::Ui().MessageBox(e.what(), InitialCaption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
      VerbExitCode = 1;
      return;
    }
  }
  SetApplicationTitle(*this, "Arvok - Add to Archive");
  RunComponentCall([&] { ZipArchiver.SetZipFilename(name); });
  AddActionIndex = 0;
  AddCompressionIndex = 0;
  AddIncludeFolders = true;
  AddSaveFolderInfo = false;
  AddUsePassword = false;
  AddSpanIndex = 2;
  PerformAdd(list, true);
}

}  // namespace arvok
