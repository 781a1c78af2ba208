// Utilities > ReIndex, Eliminate Deleted, Copy Entries and Set Security
// Code, and View > Search & Replace.
#include "frmEnterName.h"
#include "frmQIVMain.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>

namespace qiv {

void frmQIVMain::BindUtilityCommands() {
  // The same binding as the search commands: the action found by its object name calls the
  // handler, and the checked flag is ignored.
  auto bind = [this](const char* name, void (frmQIVMain::*handler)()) {
    connect(Action(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  bind("mnuUReIndex", &frmQIVMain::mnuUReIndex_Click);
  bind("mnuUEliminateDeleted", &frmQIVMain::mnuUEliminateDeleted_Click);
  bind("mnuUCopyEntries", &frmQIVMain::mnuUCopyEntries_Click);
  bind("mnuUSetSecurityCode", &frmQIVMain::mnuUSetSecurityCode_Click);
  bind("mnuVReplace", &frmQIVMain::mnuVReplace_Click);
}

void frmQIVMain::mnuUReIndex_Click() { rules_.Utilities.ReIndex(); }
void frmQIVMain::mnuUEliminateDeleted_Click() { rules_.Utilities.EliminateDeleted(); }
void frmQIVMain::mnuUCopyEntries_Click() {
  rules_.Utilities.CopyEntries();
  // The count of the open catalog may have grown.
  SetPanel("Entry", EntryScreen::EntryPanelText(st_.Catalog.CurrentEntryNo));
}
void frmQIVMain::mnuUSetSecurityCode_Click() { rules_.Utilities.SetSecurityCode(); }
// View > Search & Replace is bound here and carried out by the utilities family, not by the
// searches.
void frmQIVMain::mnuVReplace_Click() { rules_.Utilities.Replace(); }

// Like AskText, but the prompt's mode comes from tag (for example "0" for letters and digits). The
// tag goes to SetMode as UTF-8 rather than through the ANSI conversion. A maxLength of 0 or less
// becomes 1, and a cancel gives nullopt.
std::optional<std::string> frmQIVMain::AskName(const std::string& caption, const std::string& prompt, int maxLength,
                                               const std::string& tag) {
  frmEnterName f(this);
  f.setWindowTitle(plat::FromAnsi(caption));
  f.SetPrompt(plat::FromAnsi(prompt));
  f.SetMaxLength(std::max(1, maxLength));
  f.SetMode(QString::fromStdString(tag));
  const auto answer = f.AskText();
  if (!answer) return std::nullopt;
  return plat::ToAnsi(*answer);
}

}  // namespace qiv
