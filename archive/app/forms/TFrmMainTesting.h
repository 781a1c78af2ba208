#pragma once
// Test hooks of the main window: the outside programs it starts and the
// add that dropped files lead to, replaced so a test sees what would run.
#include "TFrmMain.h"

namespace arvok {

struct TFrmMainTesting {
  using Start = std::function<bool(const std::string& program, const std::vector<std::string>& args,
                                   std::string* error)>;
  using Add = std::function<void(const std::vector<std::string>& files, bool keepFolderNames)>;
  // nullptr: the real start again.
  static void ReplaceProgramStart(TFrmMain& w, Start start) { w.startHook_ = std::move(start); }
  // The add of dropped files (the drop dialog's choices are in DropChoices).
  static void ReplaceDroppedAdd(TFrmMain& w, Add add) { w.addHook_ = std::move(add); }
};

}  // namespace arvok
