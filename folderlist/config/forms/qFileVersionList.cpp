#include "qFileVersionList.h"

#include "platform/QtUi.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

void FileVersionModel::SetRows(std::vector<vantroc::FileVersionRow> rows, bool showDate) {
  beginResetModel();
  rows_ = std::move(rows);
  showDate_ = showDate;
  endResetModel();
}

int FileVersionModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int FileVersionModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : (showDate_ ? 3 : 2); }

QVariant FileVersionModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole || index.row() >= int(rows_.size())) return {};
  const auto& r = rows_[size_t(index.row())];
  switch (index.column()) {
    case 0: return plat::Q(r.name);
    case 1: return plat::Q(r.version);
    case 2:
      if (!r.date) return QString();
      return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(qint64(*r.date)).date(), QLocale::ShortFormat);
  }
  return {};
}

QVariant FileVersionModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const names[] = {"File", "Version", "Date"};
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
  const int w = viewport()->width();
  header()->resizeSection(0, 95);
  if (ShowDate) {
    header()->resizeSection(1, 80);
    header()->resizeSection(2, std::max(40, w - 175));
  } else {
    header()->resizeSection(1, std::max(40, w - 95));
  }
  created_ = true;
}

void TqFileVersionList::showEvent(QShowEvent* e) {
  if (!created_) CreateWnd();
  QTreeView::showEvent(e);
}
