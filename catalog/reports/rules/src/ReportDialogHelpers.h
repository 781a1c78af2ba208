#pragma once
// What the report dialogs' rules share inside the module: the message box
// under the program's title, the blank trimming, the number parsing and the
// two dialog steps most buttons end in.
#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "reports/ReportDialogRules.h"
#include "storage/FileProc.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qiv::reportdetail {

inline void Say(const std::string& text, plat::MsgIcon icon = plat::MsgIcon::None) {
  plat::Ui().MessageBox(text, kProgramTitle, plat::MsgButtons::OK, icon);
}

inline std::string TrimRightBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Digits as a number (a long run of digits becomes a very large value).
inline double Number(const std::string& digits) { return digits.empty() ? 0 : std::strtod(digits.c_str(), nullptr); }

inline std::string CountText(float count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(count));
  return buf;
}

inline DialogStep Stay(const std::string& focus) { return DialogStep{focus, std::nullopt, false}; }
inline DialogStep Closed() { return DialogStep{"", std::nullopt, true}; }

}  // namespace qiv::reportdetail
