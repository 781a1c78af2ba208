#include "FolderLists.h"

#include "setup/ChooserRules.h"

#include "platform/QtUi.h"
#include "platform/Volumes.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

namespace qiv {

std::string HeldFolder(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p == "/" ? std::string() : p;
}

FolderLists::FolderLists(QComboBox& drvList, QTreeView& dirList, QObject* parent)
    : QObject(parent), drv_(drvList), dir_(dirList), model_(new QFileSystemModel(this)) {
  model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  model_->setReadOnly(true);
  dir_.setModel(model_);
  for (int c = 1; c < model_->columnCount(); ++c) dir_.hideColumn(c);
  dir_.header()->hide();
  for (const std::string& root : DriveList()) drv_.addItem(plat::Q(root));
  connect(dir_.selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& i) {
    if (!loading_ && i.isValid()) dirList_Change(model_->filePath(i).toStdString());
  });
  // The model reads folders in the background: the path down to the folder
  // shown is opened, and the folder scrolled to, as each level arrives.
  connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
    if (pending_.empty()) return;
    const std::string l = loaded.toStdString();
    if (pending_ != l && pending_.rfind(l == "/" ? l : l + "/", 0) != 0) return;
    const QModelIndex at = model_->index(plat::Q(pending_));
    for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) dir_.expand(p);
    loading_ = true;  // the folder shown has not changed
    dir_.setCurrentIndex(at);
    loading_ = false;
    Follow();
    if (l == pending_) pending_.clear();
  });
  // Each level that arrives, and the sort that follows it, moves the rows
  // below it: the folder shown is kept in sight until the person scrolls
  // or picks another.
  connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { Follow(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { Follow(); });
  connect(dir_.verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { follow_ = false; });
  dir_.installEventFilter(this);
  dir_.viewport()->installEventFilter(this);
  connect(&drv_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    if (!loading_) drvList_Change(t.toStdString());
  });
}

void FolderLists::SetFolder(const std::string& folder) {
  loading_ = true;
  folder_ = HeldFolder(folder);
  const std::string path = folder_.empty() ? "/" : folder_;
  std::string best = "/";
  for (int i = 0; i < drv_.count(); ++i) {
    const std::string r = drv_.itemText(i).toStdString();
    if ((path == r || path.rfind(r == "/" ? r : r + "/", 0) == 0) && r.size() >= best.size()) best = r;
  }
  drv_.setCurrentText(plat::Q(best));
  model_->setRootPath(plat::Q(best));
  dir_.setRootIndex(model_->index(plat::Q(best)).parent());
  const QModelIndex at = model_->index(plat::Q(path));
  dir_.setCurrentIndex(at);
  // The path down to the folder is open, the folder shown with its own.
  for (QModelIndex p = at.parent(); p.isValid(); p = p.parent()) dir_.expand(p);
  dir_.expand(at);
  pending_ = path;
  follow_ = true;
  Follow();
  loading_ = false;
}

void FolderLists::Follow() {
  // The view lays its rows out later: the scroll waits for that.
  if (follow_)
    QTimer::singleShot(0, this, [this] {
      if (follow_ && dir_.currentIndex().isValid())
        dir_.scrollTo(dir_.currentIndex(), QAbstractItemView::PositionAtCenter);
    });
}

bool FolderLists::eventFilter(QObject* obj, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Resize:
      if (obj == &dir_) Follow();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
      follow_ = false;  // the person has taken over the tree
      break;
    default: break;
  }
  return QObject::eventFilter(obj, e);
}

void FolderLists::dirList_Change(const std::string& folder) {
  follow_ = false;
  folder_ = HeldFolder(folder);
  if (onFolderChange) onFolderChange(folder_);
}

void FolderLists::drvList_Change(const std::string& root) {
  if (!QDir(plat::Q(root)).exists()) {
    // Back to the drive of the folder shown.
    SetFolder(folder_);
    return;
  }
  SetFolder(root);
  if (onFolderChange) onFolderChange(folder_);
}

}  // namespace qiv
