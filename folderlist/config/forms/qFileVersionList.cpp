/*
 * A table model holds one row per file (name, version, optional date), and a read-only tree view
 * shows it. On its first show, or on a direct CreateWnd call, the view builds the rows from Files
 * and hands them to the model in one reset. It then sizes the columns to their text. ShowDate
 * decides whether the model has a third, date column, shown in the system locale's short date
 * format.
 */
#include "qFileVersionList.h"

#include "platform/QtUi.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

#include <algorithm>

// Rows and column count change inside one reset, so the view drops its old rows and asks
// columnCount again; switching showDate turns 3 columns into 2.
void FileVersionModel::SetRows(std::vector<vantroc::FileVersionRow> rows, bool showDate) {
  beginResetModel();
  rows_ = std::move(rows);
  showDate_ = showDate;
  endResetModel();
}

// A valid parent gets no rows, so the table stays flat and no row has children.
int FileVersionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int FileVersionModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : (showDate_ ? 3 : 2);
}

QVariant FileVersionModel::data(const QModelIndex& index, int role) const {
  // Only display text is given; a row past the end yields an empty value.
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size())) return {};
  const auto& r = rows_[size_t(index.row())];
  switch (index.column()) {
    case 0: return plat::Q(r.name);
    case 1: return plat::Q(r.version);
    case 2:
      // A file that does not exist has no date and shows as empty text.
      if (!r.date) return QString();
      return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(qint64(*r.date)).date(), QLocale::ShortFormat);
  }
  return {};
}

QVariant FileVersionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const names[] = {"File", "Version", "Date"};
  // Without the date column the view asks only sections 0 and 1.
  return section >= 0 && section < 3 ? QString(names[section]) : QVariant();
}

TqFileVersionList::TqFileVersionList(QWidget* parent) : QTreeView(parent), model_(new FileVersionModel(this)) {
  setModel(model_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setUniformRowHeights(true);
}

void TqFileVersionList::CreateWnd() {
  std::vector<vantroc::FileVersionRow> rows;
  for (const QString& f : Files) rows.push_back(vantroc::MakeFileVersionRow(plat::S(f)));
  model_->SetRows(std::move(rows), ShowDate);
  header()->setSectionsClickable(ColumnClick);
  header()->setStretchLastSection(true);
  // Each column at least its designed width and as wide as its longest
  // text, so no name or version is cut; the date takes the rest, and a
  // scroll bar appears when the whole is wider than the list.
  const int w = viewport()->width();
  // Example: viewport 400 wide, hints 120 for the file and 60 for the version: file 120, version
  // max(80, 60) = 80, date max(40, hint, 400 - 120 - 80) = 200.
  const int file = std::max(95, sizeHintForColumn(0));
  header()->resizeSection(0, file);
  if (ShowDate) {
    const int version = std::max(80, sizeHintForColumn(1));
    header()->resizeSection(1, version);
    header()->resizeSection(2, std::max({40, sizeHintForColumn(2), w - file - version}));
  } else {
    header()->resizeSection(1, std::max({40, sizeHintForColumn(1), w - file}));
  }
  // From now on showEvent skips the build, but a direct call to CreateWnd still rebuilds.
  created_ = true;
}

void TqFileVersionList::showEvent(QShowEvent* e) {
  if (!created_) CreateWnd();
  QTreeView::showEvent(e);
}
