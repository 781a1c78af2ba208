#pragma once
// The item model every list and grid of the catalog's forms shows: a
// read-only table over a rules class's TableRows.
#include "forms/TableRows.h"

#include <QAbstractTableModel>

namespace qiv {

class TableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TableModel(const TableRows& rows, QObject* parent = nullptr);

  // Call after the rules changed their rows.
  void Reset();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  const TableRows& rows_;
};

}  // namespace qiv
