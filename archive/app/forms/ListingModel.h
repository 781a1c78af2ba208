#pragma once
// The archive list's model: a virtual view of TFileListing. Rows are asked
// for by index; a row's icon, type name and ratio are worked out the first
// time it is shown (FileDisplayVMCacheHint) and kept until the next build.
#include "app/Listing.h"

#include <QAbstractTableModel>
#include <QLocale>

namespace arvok {

// The list's name, path and type orders follow the user's locale (QLocale()),
// case-blind.
void InstallTextCollation();

enum FileColumn { ColName = 0, ColSize = 1, ColType = 2, ColModified = 3, ColRatio = 4, ColPacked = 5, ColCount = 6 };

class ListingModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit ListingModel(TFileListing& listing, QObject* parent = nullptr);

  // What the window's style and filter make of column 2 and the rows.
  void SetClassicStyle(bool classic) { classic_ = classic; }
  void SetTypeCaption(const QString& caption);
  QString Caption(int column) const;
  // After a build or a sort: every row is asked for anew.
  void SetItemCount(int count);
  int ItemCount() const { return count_; }

  // Fills icon, type and ratio of the rows first..last once.
  void FileDisplayVMCacheHint(int first, int last);
  // One cell's text (empty for an index beyond the count).
  QString FileDisplayVMGetItemInfo(int index, int column);
  // Date column text: the locale's short date and long time.
  QString DateText(TDateTime t) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  TFileListing& listing_;
  int count_ = 0;
  bool classic_ = false;
  QString typeCaption_ = "File Type";
  QLocale locale_;
};

}  // namespace arvok
