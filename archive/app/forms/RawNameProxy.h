#pragma once
// RawNameProxy: the file dialog's model with the names its file system
// model leaves out: names that are not valid UTF-8, which the toolkit
// cannot hold as text and so never lists. They follow the folder's other
// rows, shown with replacement characters; their file path role holds a
// key that RawPath turns back into the name's real bytes, so that choosing
// one adds the file itself.
#include <QIdentityProxyModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

namespace arvok {

class RawNameProxy : public QIdentityProxyModel {
  Q_OBJECT
public:
  explicit RawNameProxy(QObject* parent = nullptr) : QIdentityProxyModel(parent) {}

  // The path a chosen key stands for, in its bytes; any other path as
  // UTF-8.
  std::string RawPath(const QString& path) const;
  // The selection of the views: a change of the source's layout (its sort)
  // drops the rows of ours from it, so they are chosen again after it.
  void KeepSelection(QItemSelectionModel* selection) { selection_ = selection; }
  void setSourceModel(QAbstractItemModel* source) override;
  // Whether path is the key of a name of ours.
  bool Knows(const QString& path) const { return keys_.count(path) != 0; }
  // Whether index is one of the rows this model adds.
  bool IsRawRow(const QModelIndex& index) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
  QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

private:
  struct RawName {
    std::string path;  // the folder and the name, in bytes
    QString shown;     // the name as shown
    QString key;       // what the file path role holds
    bool folder = false;
    qint64 size = 0;
    qint64 modified = 0;  // seconds since the epoch
  };
  // The names of the folder that parent stands for, read once a folder.
  const std::vector<RawName>& NamesOf(const QModelIndex& parent) const;
  const RawName* NameAt(const QModelIndex& index) const;
  int SourceRows(const QModelIndex& parent) const;

  void SaveSelection();
  void RestoreSelection();
  QPointer<QItemSelectionModel> selection_;
  std::vector<QString> selectedKeys_;
  QString currentKey_;
  mutable std::map<QString, std::vector<RawName>> names_;  // by the folder's path
  mutable std::map<QString, std::string> keys_;            // key -> bytes
  mutable std::vector<QString> folders_;                   // the folder of each internal id - 1
};

}  // namespace arvok
