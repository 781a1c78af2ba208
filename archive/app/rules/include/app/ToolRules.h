#pragma once
// The Tools commands: Checkout to a menu group, Install from an archive and
// Virus Scan, over the main window's seam.
#include "app/CommandRules.h"
#include "app/MainView.h"
#include "app/ToolsRules.h"

#include "platform/Process.h"

#include <optional>
#include <string>
#include <vector>

namespace arvok {

class ToolRules {
public:
  ToolRules(MainSession& session, MainView& view) : s_(session), view_(view) {}

  void Checkout();
  // The shortcuts of the extracted folder into the group, and its menu.
  void CreateCheckoutIcons(const std::string& folder);
  // Asked when an archive closes after a checkout: the folders it made go.
  void OfferCheckoutCleanup();
  void DeleteCheckoutFolders();
  void Install();
  void VirusScan();

private:
  // Extracts the whole archive into folder; true when the user cancelled.
  CallOutcome ExtractWhole(const std::string& folder, zip::ExtrOpts options);
  bool CheckoutFiles(CheckoutRecord& rec);
  bool AwaitSetup(plat::ProcessHandle& h, const std::string& name);
  void RunScanner(const std::string& command, const std::vector<std::string>& args, const std::string& report,
                  const std::string& errors);
  MainSession& s_;
  MainView& view_;
};

}  // namespace arvok
