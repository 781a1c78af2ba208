#pragma once
// A list's or grid's content as a form's rules class holds it: rows of text
// cells under column captions, all UTF-8. The form shows it through
// TableModel (an item model), never by filling widgets item by item.
#include <string>

namespace qiv {

class TableRows {
public:
  virtual ~TableRows() = default;
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  virtual std::string ColumnCaption(int column) const = 0;
  // Row captions ("" for none: the view shows no row header text).
  virtual std::string RowCaption(int /*row*/) const { return std::string(); }
  virtual std::string Cell(int row, int column) const = 0;
};

}  // namespace qiv
