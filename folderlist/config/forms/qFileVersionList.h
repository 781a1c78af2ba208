#pragma once
// TqFileVersionList: a read-only list of files with their version and date
// ("File", "Version", "Date"), filled once when the control is first shown
// (or by CreateWnd); Files must be set before.
#include "vantroc/ControlRules.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>
#include <vector>

class FileVersionModel : public QAbstractTableModel {
  Q_OBJECT
public:
  using QAbstractTableModel::QAbstractTableModel;
  void SetRows(std::vector<vantroc::FileVersionRow> rows, bool showDate);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
  std::vector<vantroc::FileVersionRow> rows_;
  bool showDate_ = true;
};

class TqFileVersionList : public QTreeView {
  Q_OBJECT
public:
  explicit TqFileVersionList(QWidget* parent = nullptr);
  QStringList Files;
  bool ShowDate = true;
  bool ColumnClick = true;
  void CreateWnd();
  FileVersionModel* Rows() const { return model_; }

protected:
  void showEvent(QShowEvent* e) override;

private:
  FileVersionModel* model_;
  bool created_ = false;
};
