/*
 * Presents the archive listing as a table whose columns Caption names, and installs the
 * locale-aware text collation used for sorting. Icon index, type name and ratio are filled lazily:
 * the first time a row is shown, they are computed and stored in the listing's own objects, which
 * hold -1 until then. The row count is set explicitly through SetItemCount and never exceeds the
 * listing's count.
 */
#include "ListingModel.h"

#include "IconCache.h"
#include "app/NumberText.h"
#include "app/Paths.h"
#include "platform/QtUi.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <numeric>

namespace arvok {

void InstallTextCollation() {
  // The collator returns one rank per text, in input order; texts that compare equal share a rank.
  // For example, {"b","A","a"} gives ranks {1,0,0}, since case is ignored.
  SetTextCollation([](const std::vector<std::string>& texts) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(texts.size());
    for (const auto& t : texts) keys.push_back(collator.sortKey(plat::Q(t)));
    std::vector<uint32_t> order(texts.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<uint32_t> ranks(texts.size());
    uint32_t rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i > 0 && keys[order[i]].compare(keys[order[i - 1]]) != 0) ++rank;
      ranks[order[i]] = rank;
    }
    return ranks;
  });
}

ListingModel::ListingModel(TFileListing& listing, QObject* parent) : QAbstractTableModel(parent), listing_(listing) {}

void ListingModel::SetTypeCaption(const QString& caption) {
  typeCaption_ = caption;
  emit headerDataChanged(Qt::Horizontal, ColType, ColType);
}

QString ListingModel::Caption(int column) const {
  switch (column) {
    case ColName: return "Name";
    case ColSize: return "Size";
    case ColType: return typeCaption_;
    case ColModified: return "Modified";
    case ColRatio: return "Ratio";
    case ColPacked: return "Packed";
  }
  return {};
}

void ListingModel::SetItemCount(int count) {
  beginResetModel();
  // The count is capped at the listing's size, so rows never index past it.
  count_ = std::min(count, listing_.Count());
  endResetModel();
}

void ListingModel::FileDisplayVMCacheHint(int first, int last) {
  // Invalid or out-of-range spans are ignored as a whole.
  if (last >= count_ || last < first || first < 0) return;
  for (int i = first; i <= last; ++i) {
    TFileObject* r = listing_[i];
    // -1 marks values not yet computed. Each entry is worked out once and then kept in the listing
    // object.
    if (r->IconIndex == -1) {
      QString type;
      r->IconIndex = IconCache::Instance().IndexFor(plat::Q(FileNamePart(r->Name)), &type);
      r->TypeName = plat::S(type);
    }
    if (r->Ratio == -1) r->Ratio = CompressionRatio(r->Size, r->Packed);
  }
}

QString ListingModel::DateText(TDateTime t) const {
  int y, mo, d, h, mi, s;
  if (!DecodeDateTime(t, y, mo, d, h, mi, s)) return {};
  // The long time without its zone: entry times carry none.
  QString timeFormat = locale_.timeFormat(QLocale::LongFormat);
  // The zone marker is stripped, e.g. "hh:mm:ss t" becomes "hh:mm:ss" after trimming.
  timeFormat.remove('t');
  return locale_.toString(QDate(y, mo, d), QLocale::ShortFormat) + " " +
         locale_.toString(QTime(h, mi, s), timeFormat.trimmed());
}

QString ListingModel::FileDisplayVMGetItemInfo(int index, int column) {
  if (index < 0 || index >= count_) return {};
  FileDisplayVMCacheHint(index, index);
  const TFileObject& r = *listing_[index];
  // In classic style, or while a filter is active, the type column shows the entry's folder
  // instead of its type.
  const bool pathColumn = classic_ || listing_.FilterActive;
  if (r.IsFolder) {
    if (column == ColName) return plat::Q(CapitalizeName(r.Name));
    if (column == ColType) return pathColumn ? plat::Q(CapitalizeName(FolderPart(r.Name))) : plat::Q(r.TypeName);
    return {};
  }
  switch (column) {
    // A file whose Flags has bit 0 set gets a trailing "+" after its name.
    case ColName: return plat::Q(CapitalizeName(FileNamePart(r.Name)) + ((r.Flags & 1) ? "+" : ""));
    case ColSize: return plat::Q(SizeText(r.Size, false));
    case ColType: return pathColumn ? plat::Q(CapitalizeName(FolderPart(r.Name))) : plat::Q(r.TypeName);
    case ColModified: return DateText(r.Date);
    case ColRatio: return QString::number(r.Ratio) + "%";
    case ColPacked: return plat::Q(SizeText(r.Packed, false));
  }
  return {};
}

int ListingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }
int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_ || index.column() >= ColCount) return {};
  // data() is const, but the lazy fill writes into the listing, hence the cast.
  auto* self = const_cast<ListingModel*>(this);
  if (role == Qt::DisplayRole) return self->FileDisplayVMGetItemInfo(index.row(), index.column());
  if (role == Qt::DecorationRole && index.column() == ColName) {
    self->FileDisplayVMCacheHint(index.row(), index.row());
    return IconCache::Instance().Icon(listing_[index.row()]->IconIndex);
  }
  if (role == Qt::TextAlignmentRole) {
    switch (index.column()) {
      case ColSize:
      case ColPacked: return int(Qt::AlignRight | Qt::AlignVCenter);
      case ColRatio: return int(Qt::AlignCenter);
      default: return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
  }
  return {};
}

QVariant ListingModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o != Qt::Horizontal || section < 0 || section >= ColCount) return {};
  if (role == Qt::DisplayRole) return Caption(section);
  if (role == Qt::TextAlignmentRole) {
    if (section == ColSize || section == ColPacked) return int(Qt::AlignRight | Qt::AlignVCenter);
    if (section == ColRatio) return int(Qt::AlignCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell is draggable; this is what lets the main window drag entries out.
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

}  // namespace arvok
