#pragma once
// "Configure Copy" and "Configure Export" without their widgets: the line
// map kept a permutation by exchanges with its reverse table, the row
// colours, and the export's Copy? boxes (checked and enabled when the
// source is below 21 and has a width).
#include "storage/CatalogState.h"

#include <array>
#include <string>
#include <vector>

namespace qiv {

class LineMapRules {
public:
  // The export's twin: source line 19 stands for the personal catalog
  // number, and rows have Copy? boxes.
  explicit LineMapRules(bool exportMap = false) : Export(exportMap) {}
  const bool Export;

  LineDefTable SourceDefs, TargetDefs;
  CatalogHeader SourceHeader, TargetHeader;
  std::array<int16_t, kLineCount> Map{};      // source line of each row (target line)
  std::array<int16_t, kLineCount> Reverse{};  // row of each source line
  std::array<bool, kLineCount> CopyChecked{};
  std::array<bool, kLineCount> CopyEnabled{};
  int Selected = 0;
  bool ShiftDown = false;

  // Reads both definitions (tables of the dialog's own; Formulas untouched)
  // and starts from the map given (the identity for a copy).
  bool Load(const std::string& sourceDir, const std::string& source, const std::string& targetDir,
            const std::string& target, const std::array<int16_t, kLineCount>& start);

  std::string SourceName(int sourceLine) const;  // without trailing blanks
  int SourceWidth(int sourceLine) const;
  std::string FromName(int row) const { return SourceName(Map[size_t(row)]); }
  std::string FromLen(int row) const { return std::to_string(SourceWidth(Map[size_t(row)])); }
  std::string ToName(int row) const;
  std::string ToLen(int row) const { return std::to_string(TargetHeader.LineLengths[size_t(row)]); }
  // The row's To labels red (the copied text is cut), else grey.
  bool Red(int row) const;
  // The items of cboFieldName: item i is source line i.
  std::vector<std::string> FieldNames() const;

  void SelectRow(int row);
  // Source line s chosen for the selected row: exchanges it with the row
  // that showed s. Returns the other row changed, or -1 when nothing moved.
  int Choose(int s);
  // A Copy? box clicked to on/off; with Shift held every enabled box takes
  // the value.
  void CopyClicked(int row, bool on);
  // OK of the export map: rows without a checked box get 21.
  std::array<int16_t, kLineCount> ExportResult() const;
  // The reverse table matches the map and the map is a permutation.
  bool Consistent() const;
};

}  // namespace qiv
