/*
 * Serves the recent-archives list to the history view as a two-column table of file name and
 * folder, both capitalised. The name column carries the archive icon and a leading space, and
 * every cell's tooltip is the full path. The vector is read by reference, so rows always follow
 * it; views only learn of changes when Refresh is called.
 */
#include "HistoryModel.h"

#include "IconCache.h"
#include "app/Paths.h"
#include "platform/QtUi.h"

namespace arvok {

QString HistoryModel::HistoryListVMGetItemInfo(int row, int column) const {
  // Out-of-range rows and columns other than 0 and 1 give an empty text.
  if (row < 0 || size_t(row) >= recent_.size()) return {};
  const std::string& p = recent_[size_t(row)];
  if (column == 0) return plat::Q(" " + CapitalizeName(FileNamePart(p)));
  if (column == 1) return plat::Q(CapitalizeName(FolderPart(p)));
  return {};
}

// A flat table: no index has children.
int HistoryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(recent_.size()); }
int HistoryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || size_t(index.row()) >= recent_.size()) return {};
  if (role == Qt::DisplayRole) return HistoryListVMGetItemInfo(index.row(), index.column());
  if (role == Qt::DecorationRole && index.column() == 0) return IconCache::Instance().ArchiveIcon();
  if (role == Qt::ToolTipRole) return plat::Q(recent_[size_t(index.row())]);
  return {};
}

QVariant HistoryModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
  return section == 0 ? QStringLiteral("File Name") : (section == 1 ? QStringLiteral("Folder") : QString());
}

}  // namespace arvok
