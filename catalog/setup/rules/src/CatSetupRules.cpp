/*
 * Keeps the setup window's editable copy of the line table (names, width texts, types and key and
 * sum flags), loaded from st_.Setup by Load and written back only by Ok. Load runs first;
 * SelectLine then picks the line that the key, sum, length and formula calls change. Each line's
 * type follows from its two flags: plain, keyed, totaled, or keyed and totaled. Refusals are shown
 * as messages under the program title.
 */
#include "setup/CatSetupRules.h"

#include "forms/Prompts.h"
#include "storage/CatalogFiles.h"
#include "storage/FileProc.h"

#include "platform/UiServices.h"

#include <algorithm>

namespace qiv {

// Only trailing spaces are cut; leading spaces and other blanks stay.
std::string TrimBlanks(const std::string& s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

namespace {
void Say(const std::string& text) { plat::Ui().Message(text, kProgramTitle); }
}  // namespace

void CatSetupRules::Load() {
  for (size_t i = 0; i < kLineCount; ++i) {
    Names[i] = TrimBlanks(st_.Setup.LineDefs[i].Name);
    const int16_t w = st_.Setup.Header.LineLengths[i];
    // A stored width below 1 shows as an empty box, not "0".
    Widths[i] = w < 1 ? std::string() : std::to_string(w);
    Types[i] = st_.Setup.LineDefs[i].LineType;
    KeyShown[i] = Types[i] == kLineKeyed || Types[i] == kLineKeyedTotaled;
    SumShown[i] = Types[i] == kLineTotaled || Types[i] == kLineKeyedTotaled;
  }
  Selected = 0;
  KeyOn = KeyShown[0];
  SumOn = SumShown[0];
}

void CatSetupRules::SelectLine(int line) {
  // Out-of-range lines leave the selection and flags unchanged.
  if (line < 0 || line >= kLineCount) return;
  Selected = line;
  const int16_t t = Types[size_t(line)];
  KeyOn = t == kLineKeyed || t == kLineKeyedTotaled;
  SumOn = t == kLineTotaled || t == kLineKeyedTotaled;
}

bool CatSetupRules::SetKey(bool on) {
  const size_t i = size_t(Selected);
  if (on) {
    // A line used by an active formula cannot be keyed; the box is turned back off and the type is
    // left as it was.
    if (st_.Catalog.Formulas[i].Active) {
      KeyOn = false;
      Say("A line included in an calculation can not be an indexed line.");
      return false;
    }
    KeyOn = true;
    KeyShown[i] = true;
    Types[i] = SumOn ? kLineKeyedTotaled : kLineKeyed;
  } else {
    KeyOn = false;
    KeyShown[i] = false;
    Types[i] = SumOn ? kLineTotaled : kLinePlain;
  }
  return true;
}

void CatSetupRules::SetSum(bool on) {
  const size_t i = size_t(Selected);
  SumOn = on;
  SumShown[i] = on;
  if (on) Types[i] = KeyOn ? kLineKeyedTotaled : kLineTotaled;
  else Types[i] = KeyOn ? kLineKeyed : kLinePlain;
}

bool CatSetupRules::WidthKeyAccepted(char32_t ch) { return (ch >= U'0' && ch <= U'9') || ch == 8; }

namespace {
int ValueOf(const std::string& text) {
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Stops at the first non-digit and caps at 100000 so long digit runs cannot overflow int.
    v = std::min(v * 10 + (c - '0'), 100000);
  }
  return v;
}
}  // namespace

std::string CatSetupRules::WidthChanged(int line, const std::string& text) {
  if (line < 0 || line >= kLineCount) return text;
  std::string digits;
  // Pasted text keeps only its digits: "1a2" becomes "12".
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  if (!digits.empty() && ValueOf(digits) > kMaxLineWidth) {
    Say("Field Length Maximum is " + std::to_string(kMaxLineWidth));
    digits = std::to_string(kMaxLineWidth);
  }
  Widths[size_t(line)] = digits;
  return digits;
}

int CatSetupRules::WidthOf(int line) const { return ValueOf(Widths[size_t(line)]); }

int CatSetupRules::SampleWidthTw(int aveCharWidthTw) const {
  const int w = WidthOf(Selected);
  // An empty box gives no sample; width 10 at 120 twips per character gives (10 + 2) * 120 = 1440.
  return Widths[size_t(Selected)].empty() ? 0 : (w + 2) * aveCharWidthTw;
}

void CatSetupRules::AddLength() {
  std::string& w = Widths[size_t(Selected)];
  // An empty box starts at 1; at kMaxLineWidth the button does nothing.
  if (w.empty()) w = "1";
  else if (ValueOf(w) < kMaxLineWidth) w = std::to_string(ValueOf(w) + 1);
}

void CatSetupRules::SubtractLength() {
  std::string& w = Widths[size_t(Selected)];
  if (w.empty()) return;
  const int v = ValueOf(w);
  // Going below 1 empties the box instead of showing 0.
  w = v < 2 ? std::string() : std::to_string(v - 1);
}

std::string CatSetupRules::FormulaLabel(int line) const {
  const LineFormula& f = st_.Catalog.Formulas[size_t(line)];
  if (!f.Active) return {};
  const auto name = [this](int16_t l) { return l >= 0 && l < kLineCount ? Names[size_t(l)] : std::string(); };
  return name(f.OperandA) + " " + "+-*/"[f.Operator & 3] + " " + name(f.OperandB);
}

bool CatSetupRules::BeginEditFormula() {
  if (KeyShown[size_t(Selected)]) {
    Say("A line that is included in a calculation can not be an indexed line.");
    return false;
  }
  st_.Setup.FormulaLine = int16_t(Selected);
  return true;
}

void CatSetupRules::RemoveFormula() { st_.Catalog.Formulas[size_t(Selected)].Active = 0; }

bool CatSetupRules::Ok() {
  // If every width is 0 the sum stays at 17, which is refused.
  int sum = 17;
  for (int i = 0; i < kLineCount; ++i) sum += WidthOf(i);
  if (sum == 17) {
    Say("Must Specify at lease one nozero length field.");
    return false;
  }
  // Widths 10 and 20 give 17 + 30 = 47, raised to kHeaderSize if smaller.
  st_.Setup.Header.RecordLength = int16_t(std::max(sum, int(kHeaderSize)));
  for (size_t i = 0; i < kLineCount; ++i) {
    std::string name = Names[i].substr(0, kLineNameSize);
    // Names are cut or space-padded to exactly kLineNameSize.
    name.resize(kLineNameSize, ' ');
    st_.Setup.LineDefs[i].Name = name;
    st_.Setup.LineDefs[i].LineType = Types[i];
    st_.Setup.Header.LineLengths[i] = int16_t(WidthOf(int(i)));
  }
  return true;
}

}  // namespace qiv
