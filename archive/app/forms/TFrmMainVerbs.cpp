// The command-line verbs: the window stays hidden and forwards the verb to
// VerbRules; the Extract dialog of -e and the add of -d are its own.
#include "TDlgExtract.h"
#include "TFrmMain.h"
#include "app/StartupRules.h"
#include "platform/QtUi.h"

namespace arvok {

int TFrmMain::RunCommandLine() {
  // A verb process is never a window to hand an archive to.
  session_.identity = kVerbIdentityValue;
  // The hidden window's place is not the user's to keep.
  session_.keepPlace = false;
  return verbs_.Run(session_.args);
}

std::optional<ExtractChoice> TFrmMain::AskExtractTo(const std::string& folder) {
  // -e shows the Extract dialog for the whole archive (no selection).
  TDlgExtract dlg(this);
  dlg.Fill(folder, false);
  if (plat::ShowModal(dlg) != QDialog::Accepted) return std::nullopt;
  return dlg.Choice();
}

void TFrmMain::AddWithChoices(const std::vector<std::string>& files, bool keepFolderNames, const AddChoices& c) {
  session_.add = c;
  PerformAdd(files, keepFolderNames);
}

}  // namespace arvok
