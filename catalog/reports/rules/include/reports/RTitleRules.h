#pragma once
// frmRTitle: the report title and the tag the caller reads.
#include "reports/ReportDialogRules.h"

namespace qiv {

struct RTitleRules {
  static constexpr int kMaxLength = 130;
  // The tag; true when accepted, false when the dialog stays (empty title).
  static bool Ok(const std::string& title, std::string& tag);
  // No Title (accepted) and Cancel: the tag.
  static void NoTitle(std::string& tag);
  static void Cancel(std::string& tag);
};

}  // namespace qiv
