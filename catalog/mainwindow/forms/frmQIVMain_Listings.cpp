// The listings of the View menu, View > Totals, File > Print Current Entry,
// Printer Setup and Eject Page, Reports > Report Maintenance and the hidden
// "Prompt for Export Destination".
#include "frmQIVMain.h"

#include <QAction>

namespace qiv {

void frmQIVMain::BindListingCommands() {
  auto bind = [this](const char* name, void (frmQIVMain::*handler)()) {
    connect(Action(name), &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };
  bind("mnuVListRange", &frmQIVMain::mnuVListRange_Click);
  bind("mnuVListAlpha", &frmQIVMain::mnuVListAlpha_Click);
  bind("mnuVGlobalSearch", &frmQIVMain::mnuVGlobalSearch_Click);
  bind("mnuVFindDeleted", &frmQIVMain::mnuVFindDeleted_Click);
  bind("mnuVTotals", &frmQIVMain::mnuVTotals_Click);
  bind("mnuVPrintEntry", &frmQIVMain::mnuVPrintEntry_Click);
  bind("mnuFPrintSetup", &frmQIVMain::mnuFPrintSetup_Click);
  bind("mnuFEjectPage", &frmQIVMain::mnuFEjectPage_Click);
  bind("mnuRSelectLayout", &frmQIVMain::mnuRSelectLayout_Click);
  // "Prompt for Export Destination" is a checkable item: the menu flips it.
}

void frmQIVMain::mnuVListRange_Click() { rules_.Listings.ListRange(); }
void frmQIVMain::mnuVListAlpha_Click() { rules_.Listings.ListAlpha(); }
void frmQIVMain::mnuVGlobalSearch_Click() { rules_.Listings.GlobalSearch(); }
void frmQIVMain::mnuVFindDeleted_Click() { rules_.Listings.FindDeleted(); }
void frmQIVMain::mnuVTotals_Click() { rules_.Listings.Totals(); }
void frmQIVMain::mnuVPrintEntry_Click() { rules_.Listings.PrintCurrentEntry(); }
void frmQIVMain::mnuFPrintSetup_Click() { rules_.Listings.PrinterSetup(); }
void frmQIVMain::mnuFEjectPage_Click() { rules_.Listings.EjectPage(); }
void frmQIVMain::mnuRSelectLayout_Click() {
  rules_.Listings.ReportMaintenance();
  ApplyCommandStates();
}
void frmQIVMain::mnuRExportPrompt_Click() {
  if (QAction* a = Action("mnuRExportPrompt")) a->toggle();
}

void frmQIVMain::GetASCFile(std::string& path) { rules_.Listings.Destinations().GetASCFile(path); }
void frmQIVMain::ShowTotalsMessage(std::string& prompt) { rules_.Listings.Destinations().ShowTotalsMessage(prompt); }
void frmQIVMain::BeginPrintJob(int16_t& cancel) { rules_.Listings.Destinations().BeginPrintJob(cancel); }
void frmQIVMain::EndPrintJob() { rules_.Listings.Destinations().EndPrintJob(); }

}  // namespace qiv
