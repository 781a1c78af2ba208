/*
 * Read-only Qt table model over a TableRows that it only references, so those rows must outlive
 * the model. Nothing is cached: each count, cell and caption is read from the rows on demand, and
 * Reset makes the views ask again.
 */
#include "TableModel.h"

#include "platform/QtUi.h"

namespace qiv {

TableModel::TableModel(const TableRows& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows) {}

void TableModel::Reset() {
  // With nothing stored, an empty begin/end pair is enough to make the views reload.
  beginResetModel();
  endResetModel();
}

// A flat table: a valid parent index has no children.
int TableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.RowCount(); }

int TableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.ColumnCount(); }

QVariant TableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  // The tooltip shows the same text as the cell.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return plat::Q(rows_.Cell(index.row(), index.column()));
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    if (section >= rows_.ColumnCount()) return {};
    return plat::Q(rows_.ColumnCaption(section));
  }
  if (section >= rows_.RowCount()) return {};
  const std::string caption = rows_.RowCaption(section);
  // An empty row caption shows the 1-based row number: row 0 shows 1.
  return caption.empty() ? QVariant(section + 1) : QVariant(plat::Q(caption));
}

}  // namespace qiv
