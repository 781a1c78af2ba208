/*
 * Opens the help file, the home page and the mail link on the desktop, and reports each failure in
 * a critical message box under the main caption.
 */
#include "app/HelpRules.h"

#include "app/Paths.h"
#include "platform/FileIo.h"
#include "platform/UiServices.h"

namespace arvok {

void HelpRules::Say(const std::string& text) {
  plat::Ui().MessageBox(text, s_.caption, plat::MsgButtons::OK, plat::MsgIcon::Critical);
}

void HelpRules::HelpTopics() {
  // The help file is looked for next to the program itself.
  const std::string help = FolderPart(view_.ProgramPath()) + "Arvok.html";
  // Both a missing file and a failed desktop open give the same message.
  if (!plat::io::Exists(help) || !plat::Ui().OpenWithDesktop(help)) Say("Cannot locate helpfile.");
}

void HelpRules::HomePage() {
  if (!plat::Ui().OpenWithDesktop(kHomePage)) Say("Unable to launch default browser");
}

void HelpRules::Mail() {
  if (!plat::Ui().OpenWithDesktop(kAuthorMail)) Say("Unable to launch Mail client");
}

void HelpRules::OfferHomePage() {
  if (plat::Ui().MessageBox("Connect to the Arvok home page now?", s_.caption, plat::MsgButtons::YesNo,
                            plat::MsgIcon::Question) == plat::MsgResult::Yes)
    HomePage();
}

}  // namespace arvok
