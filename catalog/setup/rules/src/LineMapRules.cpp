#include "setup/LineMapRules.h"

#include "forms/Prompts.h"
#include "setup/CatSetupRules.h"
#include "setup/CatalogOps.h"

#include <algorithm>

namespace qiv {

bool LineMapRules::Load(const std::string& sourceDir, const std::string& source, const std::string& targetDir,
                        const std::string& target, const std::array<int16_t, kLineCount>& start) {
  // A failed read of either definition is returned, but the map is still set up.
  const bool ok = ReadDefinition(sourceDir, source, SourceDefs, SourceHeader) &&
                  ReadDefinition(targetDir, target, TargetDefs, TargetHeader);
  Map = start;
  // Anything but a permutation starts from the identity.
  std::array<bool, kLineCount> seen{};
  bool perm = true;
  for (int16_t m : Map) {
    if (m < 0 || m >= kLineCount || seen[size_t(m)]) perm = false;
    else seen[size_t(m)] = true;
  }
  for (size_t i = 0; i < kLineCount; ++i) {
    if (!perm) Map[i] = int16_t(i);
    Reverse[size_t(Map[i])] = int16_t(i);
  }
  for (size_t i = 0; i < kLineCount; ++i) {
    // In export mode a row's copy box is enabled and ticked when its source line is below 21 and
    // has width; otherwise it is neither.
    CopyEnabled[i] = CopyChecked[i] = Export && Map[i] < 21 && SourceWidth(Map[i]) > 0;
  }
  Selected = 0;
  return ok;
}

std::string LineMapRules::SourceName(int s) const {
  if (Export && s == 19) return "Catalog Number";
  return s >= 0 && s < kLineCount ? TrimBlanks(SourceDefs[size_t(s)].Name) : std::string();
}

int LineMapRules::SourceWidth(int s) const {
  if (Export && s == 19) return 10;
  return s >= 0 && s < kLineCount ? SourceHeader.LineLengths[size_t(s)] : 0;
}

std::string LineMapRules::ToName(int row) const { return TrimBlanks(TargetDefs[size_t(row)].Name); }

// True when the target row is narrower than its source line, whose text would then be cut.
bool LineMapRules::Red(int row) const { return TargetHeader.LineLengths[size_t(row)] < SourceWidth(Map[size_t(row)]); }

std::vector<std::string> LineMapRules::FieldNames() const {
  std::vector<std::string> out;
  for (int s = 0; s < kLineCount; ++s) out.push_back(SourceName(s));
  return out;
}

void LineMapRules::SelectRow(int row) {
  if (row >= 0 && row < kLineCount) Selected = row;
}

// Swaps sources between the selected row and the row holding s. If row 2 holds 5 and source 8 is
// chosen while row 4 holds it, row 2 gets 8, row 4 gets 5, and 4 is returned; -1 is returned when
// nothing changes.
int LineMapRules::Choose(int s) {
  if (s < 0 || s >= kLineCount) return -1;
  const int r = Selected;
  if (Map[size_t(r)] == s) return -1;
  const int r2 = Reverse[size_t(s)];
  const int16_t s2 = Map[size_t(r)];
  Map[size_t(r)] = int16_t(s);
  Map[size_t(r2)] = s2;
  Reverse[size_t(s)] = int16_t(r);
  Reverse[size_t(s2)] = int16_t(r2);
  if (Export) CopyEnabled[size_t(r)] = true;
  return r2;
}

void LineMapRules::CopyClicked(int row, bool on) {
  if (row < 0 || row >= kLineCount || !CopyEnabled[size_t(row)]) return;
  CopyChecked[size_t(row)] = on;
  // With ShiftDown, every enabled row takes the same tick.
  if (!ShiftDown) return;
  for (size_t i = 0; i < kLineCount; ++i)
    if (CopyEnabled[i]) CopyChecked[i] = on;
}

std::array<int16_t, kLineCount> LineMapRules::ExportResult() const {
  std::array<int16_t, kLineCount> out = Map;
  for (size_t i = 0; i < kLineCount; ++i)
    if (!CopyChecked[i]) out[i] = 21;
  return out;
}

bool LineMapRules::Consistent() const {
  // True only when Map is a permutation and Reverse is its inverse.
  std::array<bool, kLineCount> seen{};
  for (size_t i = 0; i < kLineCount; ++i) {
    const int16_t m = Map[i];
    if (m < 0 || m >= kLineCount || seen[size_t(m)] || Reverse[size_t(m)] != int16_t(i)) return false;
    seen[size_t(m)] = true;
  }
  return true;
}

}  // namespace qiv
