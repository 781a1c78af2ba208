#pragma once
// The side pane's history list: the recently opened archives, newest first.
#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace arvok {

class HistoryModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit HistoryModel(const std::vector<std::string>& recent, QObject* parent = nullptr)
      : QAbstractTableModel(parent), recent_(recent) {}
  // The recent list changed.
  void Refresh() {
    beginResetModel();
    endResetModel();
  }
  // Row i: " Name.zip" and "/Folder/".
  QString HistoryListVMGetItemInfo(int row, int column) const;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
  const std::vector<std::string>& recent_;
};

}  // namespace arvok
