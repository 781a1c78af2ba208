/*
 * Keeps a progress box's range and value as whole hundredths, clamps each new value into that
 * range, and builds the saving box's caption and entry-number text.
 */
#include "forms/GaugeRules.h"

#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>

namespace qiv {

int GaugeRules::Units(double v) { return static_cast<int>(std::lround(v * 100.0)); }

void GaugeRules::Show(double low, double high, const std::string& message, bool cancelEnabled) {
  low_ = Units(low);
  high_ = Units(high);
  value_ = low_;
  message_ = message;
  cancelEnabled_ = cancelEnabled;
  closing_ = false;
}

void GaugeRules::SetValue(double value) {
  // The min and max take the ends in either order, so a range given high-to-low still clamps: with
  // 100 and 8750, SetValue(200) gives 8750.
  value_ = std::clamp(Units(value), std::min(low_, high_), std::max(low_, high_));
}

SavingBoxText SavingBoxFor(float entryNo) {
  SavingBoxText t;
  t.Caption = "Saving...";
  t.EntryNumber = plat::SingleToText(entryNo);
  return t;
}

}  // namespace qiv
