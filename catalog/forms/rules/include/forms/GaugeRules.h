#pragma once
// The progress box's state and decisions, without the window: the gauge's
// range and value (in hundredths, so fractional ends such as 87.5 stay
// exact), the message, whether Cancel is enabled, and when the box may
// close. frmGauge shows what this holds.
#include <string>

namespace qiv {

class GaugeRules {
public:
  // The gauge works in hundredths.
  static int Units(double value);

  // BeginProgress shows the box.
  void Show(double low, double high, const std::string& message, bool cancelEnabled);
  // StepProgress moves the gauge; a value outside the range is held at its ends.
  void SetValue(double value);
  // EndProgress closes the box.
  void Close() { closing_ = true; }

  int Low() const { return low_; }
  int High() const { return high_; }
  int Value() const { return value_; }
  const std::string& Message() const { return message_; }
  bool CancelEnabled() const { return cancelEnabled_; }
  // Escape presses Cancel while it is enabled and never closes the box.
  bool EscapePressesCancel() const { return cancelEnabled_; }
  // No close box: only EndProgress ends the box.
  bool MayClose() const { return closing_; }

private:
  int low_ = 0, high_ = 100, value_ = 0;
  std::string message_ = "Message";
  bool cancelEnabled_ = true;
  bool closing_ = false;
};

// The saving box (frmBldIndex) as a save shows it.
struct SavingBoxText {
  std::string Caption;      // "Saving..."
  std::string FieldName;    // the title line: empty
  std::string EntryNumber;  // the entry number, without a leading blank
};
SavingBoxText SavingBoxFor(float entryNo);

}  // namespace qiv
