#pragma once
// The "Catalog Setup" window without its widgets: the 21 lines as the user
// edits them (names, width texts, types, key and sum marks), the selected
// line, the formula labels, and what OK and Cancel put into the working
// copies Setup.LineDefs and Setup.Header.
#include "storage/CatalogState.h"

#include <array>
#include <cstdint>
#include <string>

namespace qiv {

constexpr int kMaxLineWidth = 96;

class CatSetupRules {
public:
  explicit CatSetupRules(CatalogState& st) : st_(st) {}

  // The boxes as shown (1252 texts): names without trailing blanks, widths
  // as digits ("" = not in use).
  std::array<std::string, kLineCount> Names;
  std::array<std::string, kLineCount> Widths;
  std::array<int16_t, kLineCount> Types{};
  std::array<bool, kLineCount> KeyShown{};
  std::array<bool, kLineCount> SumShown{};
  int Selected = 0;
  bool KeyOn = false;
  bool SumOn = false;

  // Fills the boxes from the working copies; line 0 selected.
  void Load();
  // A line chosen (its option, name or width box): sets the options from
  // its type.
  void SelectLine(int line);
  // The Key option turned on or off. false when it was refused (a calculated
  // line): the option is off again after the message.
  bool SetKey(bool on);
  void SetSum(bool on);

  // A key typed in a width box: digits and Backspace pass; Enter is handled
  // by the form (focus); anything else is refused (the form beeps).
  static bool WidthKeyAccepted(char32_t ch);
  // A width box changed: the text it must hold (a value above 96 shows the
  // message and becomes "96").
  std::string WidthChanged(int line, const std::string& text);
  int WidthOf(int line) const;
  // The sample panel's width in twips for the selected line.
  int SampleWidthTw(int aveCharWidthTw) const;
  void AddLength();
  void SubtractLength();

  // The text of a line's formula label, "" when the label is hidden.
  std::string FormulaLabel(int line) const;
  // Edit: false (after the message) when the selected line is keyed; else
  // Setup.FormulaLine is set and the editor may open.
  bool BeginEditFormula();
  void RemoveFormula();

  // OK: false (after the message) when no line is in use; else true, and
  // the working copies take the boxes. Cancel leaves them as they are.
  bool Ok();

private:
  CatalogState& st_;
};

// Right-trimmed (blanks only).
std::string TrimBlanks(const std::string& s);

}  // namespace qiv
