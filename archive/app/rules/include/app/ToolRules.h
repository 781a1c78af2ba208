#pragma once
// The Tools commands: Checkout to a menu group, Install from an archive and
// Virus Scan, over the main window's seam.
#include "app/MainView.h"
#include "app/Tools.h"

#include <optional>
#include <string>

namespace arvok {

// What the checkout commands keep between runs: the last choices and what
// the last checkout made, for undoing it.
struct CheckoutParts {
  std::string& folder;
  std::string& groupFolder;
  CheckoutRecord& made;
  int& limit;
  int& choice;
};

class ToolRules {
public:
  ToolRules(MainParts parts, CheckoutParts checkout, MainView& view) : p_(parts), c_(checkout), view_(view) {}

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
  bool ExtractWhole(const std::string& folder, zip::ExtrOpts options);
  MainParts p_;
  CheckoutParts c_;
  MainView& view_;
};

}  // namespace arvok
