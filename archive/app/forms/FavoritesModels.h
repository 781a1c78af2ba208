#pragma once
// The item models of the favourites dialogs: the list of favourite
// folders, and the favourite search's results with their check boxes.
#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <vector>

namespace arvok {

class FavoritesModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit FavoritesModel(QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<std::string>& List() const { return list_; }
  int Find(const std::string& path) const;  // letter case ignored; -1 if none
  bool Add(const std::string& path);        // unless present
  void Remove(int row);

private:
  std::vector<std::string> list_;
  QIcon folder_;
};

class SearchResultsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  struct Row {
    std::string folder;
    int count = 0;
    bool checked = false;
  };
  using QAbstractTableModel::QAbstractTableModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  void Clear();
  void Append(Row row);
  const std::vector<Row>& Rows() const { return rows_; }

private:
  std::vector<Row> rows_;
};

}  // namespace arvok
