/*
 * Two item models. FavoritesModel is a flat list of folder paths shown with the style's folder
 * icon; it refuses paths FindFavorite already finds and signals each insert and removal.
 * SearchResultsModel holds rows of folder and count in two columns, lets the first column be
 * checked, and sorts in place while moving persistent indexes with their rows.
 */
#include "FavoritesModels.h"

#include "app/ToolsRules.h"
#include "platform/QtUi.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

namespace arvok {

FavoritesModel::FavoritesModel(QObject* parent) : QAbstractListModel(parent) {
  folder_ = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

int FavoritesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(list_.size()); }

QVariant FavoritesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(list_.size())) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return plat::Q(list_[size_t(index.row())]);
  if (role == Qt::DecorationRole) return folder_;
  return {};
}

int FavoritesModel::Find(const std::string& path) const { return FindFavorite(list_, path); }

// A duplicate returns false and changes nothing; a new path always goes to the end, so its row is
// the old size.
bool FavoritesModel::Add(const std::string& path) {
  if (Find(path) >= 0) return false;
  const int r = int(list_.size());
  beginInsertRows({}, r, r);
  list_.push_back(path);
  endInsertRows();
  return true;
}

// Rows out of range are ignored, so -1 from an empty selection does nothing.
void FavoritesModel::Remove(int row) {
  if (row < 0 || row >= int(list_.size())) return;
  beginRemoveRows({}, row, row);
  list_.erase(list_.begin() + row);
  endRemoveRows();
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int SearchResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(rows_.size())) return {};
  const Row& r = rows_[size_t(index.row())];
  if (role == Qt::DisplayRole) return index.column() == 0 ? plat::Q(r.folder) : QString::number(r.count);
  if (role == Qt::CheckStateRole && index.column() == 0) return r.checked ? Qt::Checked : Qt::Unchecked;
  if (role == Qt::TextAlignmentRole && index.column() == 1) return int(Qt::AlignRight | Qt::AlignVCenter);
  return {};
}

bool SearchResultsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= int(rows_.size()))
    return false;
  // Only Qt::Checked counts as checked; a partial state is stored as unchecked.
  rows_[size_t(index.row())].checked = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("Folders") : QStringLiteral("Zip Files");
}

void SearchResultsModel::sort(int column, Qt::SortOrder order) {
  // Any other column, such as -1, leaves the rows in the order they were appended.
  if (column < 0 || column > 1) return;  // the order found
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<int> ids(rows_.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = int(i);
  // On equal counts the folder name decides; names compare case-insensitively, and stable_sort
  // keeps the found order for rows that still tie.
  auto less = [&](int a, int b) {
    const Row &x = rows_[size_t(a)], &y = rows_[size_t(b)];
    if (column == 1 && x.count != y.count) return x.count < y.count;
    return QString::compare(plat::Q(x.folder), plat::Q(y.folder), Qt::CaseInsensitive) < 0;
  };
  std::stable_sort(ids.begin(), ids.end(),
                   [&](int a, int b) { return order == Qt::AscendingOrder ? less(a, b) : less(b, a); });
  std::vector<Row> sorted;
  // newPos maps each old row to its new one: counts 5, 2, 9 sorted ascending give ids 1, 0, 2 and
  // newPos 1, 0, 2, so old row 0 moves to row 1.
  std::vector<int> newPos(rows_.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    sorted.push_back(rows_[size_t(ids[i])]);
    newPos[size_t(ids[i])] = int(i);
  }
  rows_ = std::move(sorted);
  QModelIndexList after;
  for (const QModelIndex& i : before) after.push_back(index(newPos[size_t(i.row())], i.column()));
  // Persistent indexes move before layoutChanged, so views keep their selection and current item
  // on the same data.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResultsModel::Clear() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

void SearchResultsModel::Append(Row row) {
  const int r = int(rows_.size());
  beginInsertRows({}, r, r);
  rows_.push_back(std::move(row));
  endInsertRows();
}

}  // namespace arvok
