/*
 * Title dialog rules: Ok needs a non-empty title and sets tag "0", No Title sets "1", and Cancel
 * sets "0".
 */
#include "reports/RTitleRules.h"

#include "ReportDialogHelpers.h"

namespace qiv {

using namespace reportdetail;

bool RTitleRules::Ok(const std::string& title, std::string& tag) {
  if (title.empty()) {
    Say("Please enter a title or Press \"no title\".");
    return false;
  }
  tag = "0";
  return true;
}
void RTitleRules::NoTitle(std::string& tag) { tag = "1"; }
void RTitleRules::Cancel(std::string& tag) { tag = "0"; }

}  // namespace qiv
