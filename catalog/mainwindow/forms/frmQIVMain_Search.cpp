// View > Search and the speed searches, File > Print Report, Reports >
// Report Options and Utilities > Sort.
#include "frmEnterName.h"
#include "frmQIVMain.h"
#include "forms/Prompts.h"
#include "platform/QtUi.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace qiv {

void frmQIVMain::BindSearchCommands() {
  // Looks each action up by its object name and runs the handler through the member pointer. The
  // checked flag that triggered carries is not passed on. With this as the context, the connection
  // ends when the window is destroyed.
  auto bind = [this](const char* name, void (frmQIVMain::*handler)()) {
    connect(Action(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  bind("mnuVSearch", &frmQIVMain::mnuVSearch_Click);
  bind("mnuVSpeed1", &frmQIVMain::mnuVSpeed1_Click);
  bind("mnuVSpeed2", &frmQIVMain::mnuVSpeed2_Click);
  bind("mnuVSpeed3", &frmQIVMain::mnuVSpeed3_Click);
  bind("mnuVSearchPictures", &frmQIVMain::mnuVSearchPictures_Click);
  bind("mnuVSearchSounds", &frmQIVMain::mnuVSearchSounds_Click);
  bind("mnuFPrintReport", &frmQIVMain::mnuFPrintReport_Click);
  bind("mnuOSetup", &frmQIVMain::mnuOSetup_Click);
  bind("mnuUSort", &frmQIVMain::mnuUSort_Click);
}

void frmQIVMain::mnuVSearch_Click() { rules_.Searches.Search(); }
// The speed searches take zero-based numbers: Speed1 is 0 and Speed3 is 2.
void frmQIVMain::mnuVSpeed1_Click() { rules_.Searches.SpeedSearch(0); }
void frmQIVMain::mnuVSpeed2_Click() { rules_.Searches.SpeedSearch(1); }
void frmQIVMain::mnuVSpeed3_Click() { rules_.Searches.SpeedSearch(2); }
void frmQIVMain::mnuVSearchPictures_Click() { rules_.Searches.SearchPictures(); }
void frmQIVMain::mnuVSearchSounds_Click() { rules_.Searches.SearchSounds(); }
void frmQIVMain::mnuFPrintReport_Click() { rules_.Searches.PrintReport(); }
void frmQIVMain::mnuUSort_Click() { rules_.Utilities.Sort(); }

void frmQIVMain::mnuOSetup_Click() {
  // The report-destination form is an optional neighbour; with its slot unset the command does
  // nothing.
  if (neighbours_.frmReportDest) neighbours_.frmReportDest();
}

// Runs frmEnterName in mode "1" and converts the caption, prompt and answer between ANSI and Qt
// text. A maxLength below 1 is raised to 1, so 0 becomes 1. A cancelled prompt gives nullopt.
std::optional<std::string> frmQIVMain::AskText(const std::string& caption, const std::string& prompt, int maxLength) {
  frmEnterName f(this);
  f.setWindowTitle(plat::FromAnsi(caption));
  f.SetPrompt(plat::FromAnsi(prompt));
  f.SetMaxLength(std::max(1, maxLength));
  f.SetMode("1");
  const auto answer = f.AskText();
  if (!answer) return std::nullopt;
  return plat::ToAnsi(*answer);
}

}  // namespace qiv
