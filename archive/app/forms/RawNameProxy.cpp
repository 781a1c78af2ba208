/*
 * Adds to a QFileSystemModel the entries whose names are not valid UTF-8. NamesOf reads a folder
 * with opendir and readdir the first time its rows are asked for. For each such entry it keeps the
 * bytes, the shown name and a unique key, and it numbers the folder in folders_. rowCount, index
 * and NameAt place these entries after the source's rows, with an odd internal id that holds the
 * folder's number. Rows of the source pass through the identity proxy unchanged, while rows of
 * ours map to no source index. Around a layout change of the source, SaveSelection and
 * RestoreSelection carry the selection of our rows across by key.
 */
#include "RawNameProxy.h"

#include "platform/QtUi.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace arvok {

namespace {

// Rows of ours carry an odd internal id: the folder's number, shifted, and
// 1. The file system model's own ids are its nodes' addresses, never odd.
quintptr IdOf(size_t folderNo) { return (quintptr(folderNo) << 1) | 1; }
// Undoes IdOf: id 7 gives folder 3.
size_t FolderNoOf(const QModelIndex& index) { return size_t(index.internalId() >> 1); }

// The shown name: every byte that is not part of a UTF-8 character
// becomes a replacement character.
QString ShownName(const std::string& bytes) { return QString::fromUtf8(bytes.data(), qsizetype(bytes.size())); }

// A decoder, unlike fromUtf8, reports whether any byte sequence was invalid.
bool IsUtf8(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return !decoder.hasError();
}

}  // namespace

bool RawNameProxy::IsRawRow(const QModelIndex& index) const {
  // The model check keeps the odd ids of other models' indexes from being read as ours.
  return index.isValid() && index.model() == this && (index.internalId() & 1) != 0;
}

std::string RawNameProxy::RawPath(const QString& path) const {
  const auto it = keys_.find(path);
  // A path that is no key, such as a source row's path, is converted to UTF-8 as it is.
  return it == keys_.end() ? plat::S(path) : it->second;
}

const std::vector<RawNameProxy::RawName>& RawNameProxy::NamesOf(const QModelIndex& parent) const {
  // Returned for a parent that is not a listed folder; being static, the reference stays valid
  // after the call.
  static const std::vector<RawName> none;
  const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
  const QModelIndex source = mapToSource(parent);
  if (!fs || !source.isValid() || !fs->isDir(source)) return none;
  const QString folder = fs->filePath(source);
  if (const auto it = names_.find(folder); it != names_.end()) return it->second;
  // The entry is made before the folder is opened, so a folder that cannot be opened is kept with
  // no names and is never read again.
  std::vector<RawName>& names = names_[folder];
  // The folder's place in folders_ is its number in the internal ids; entries are only appended,
  // so a number never changes.
  folders_.push_back(folder);
  const std::string dir = QFile::encodeName(folder).toStdString();
  DIR* d = ::opendir(dir.c_str());
  if (!d) return names;
  // Names starting with a dot are skipped unless the source's filter shows hidden entries.
  const bool hidden = fs->filter().testFlag(QDir::Hidden);
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    // The toolkit lists every name that is UTF-8.
    if (IsUtf8(name) || (name[0] == '.' && !hidden)) continue;
    RawName r;
    // At the root no second slash is added: "/" and "x" give "/x".
    r.path = (dir == "/" ? "" : dir) + "/" + name;
    struct stat st {};
    // Entries that cannot be stat'ed, and anything but a plain file or a folder, are left out;
    // stat follows links, so a link to a file counts as a file.
    if (::stat(r.path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) continue;
    r.folder = S_ISDIR(st.st_mode);
    r.shown = ShownName(name);
    // The source's name filters apply to files only, matched against the shown name.
    if (!r.folder && !fs->nameFilters().isEmpty() && !QDir::match(fs->nameFilters(), r.shown)) continue;
    r.size = st.st_size;
    r.modified = st.st_mtime;
    names.push_back(std::move(r));
  }
  ::closedir(d);
  // Two names may look alike once shown: the key of each is its own.
  for (RawName& r : names) {
    const QString base = (folder.endsWith(u'/') ? folder : folder + u'/') + r.shown;
    r.key = base;
    // A key already taken, in this folder or in one read earlier, gets " [2]", " [3]" and so on:
    // two names both shown as X in /d get the keys /d/X and /d/X [2].
    for (int n = 2; keys_.count(r.key); ++n) r.key = base + QString(" [%1]").arg(n);
    // The shown name takes the suffix too, so the two rows also differ on screen.
    r.shown = r.key.mid(r.key.lastIndexOf(u'/') + 1);
    keys_[r.key] = r.path;
  }
  return names;
}

void RawNameProxy::setSourceModel(QAbstractItemModel* source) {
  // The handlers are connected to one source at a time.
  if (sourceModel()) disconnect(sourceModel(), nullptr, this, nullptr);
  QIdentityProxyModel::setSourceModel(source);
  if (!source) return;
  // After the base class's own handlers: the rows are where they were.
  connect(source, &QAbstractItemModel::layoutAboutToBeChanged, this, &RawNameProxy::SaveSelection);
  connect(source, &QAbstractItemModel::layoutChanged, this, &RawNameProxy::RestoreSelection);
}

void RawNameProxy::SaveSelection() {
  selectedKeys_.clear();
  currentKey_.clear();
  // Without a selection model nothing is saved, and RestoreSelection then does nothing.
  if (!selection_) return;
  // Only our rows are saved, by their key.
  for (const QModelIndex& i : selection_->selectedRows())
    if (IsRawRow(i)) selectedKeys_.push_back(i.data(QFileSystemModel::FilePathRole).toString());
  if (IsRawRow(selection_->currentIndex()))
    currentKey_ = selection_->currentIndex().data(QFileSystemModel::FilePathRole).toString();
}

// The rows of ours keep their places (after the folder's own rows): the
// saved keys are found there again.
void RawNameProxy::RestoreSelection() {
  // Nothing is done when none of our rows was selected or current.
  if (!selection_ || (selectedKeys_.empty() && currentKey_.isEmpty())) return;
  for (const auto& [folder, names] : names_) {
    const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
    const QModelIndex parentIndex = mapFromSource(fs->index(folder));
    // A folder's own rows come first: with 10 source rows, the name at k = 2 is row 12.
    const int first = SourceRows(parentIndex);
    for (size_t k = 0; k < names.size(); ++k) {
      const QModelIndex i = index(first + int(k), 0, parentIndex);
      if (std::find(selectedKeys_.begin(), selectedKeys_.end(), names[k].key) != selectedKeys_.end())
        selection_->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      // NoUpdate moves the current row without changing the selection just restored.
      if (names[k].key == currentKey_) selection_->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    }
  }
  // Cleared so that a later layout change without a new save restores nothing.
  selectedKeys_.clear();
  currentKey_.clear();
}

// The source's rows alone, without ours; every split between the two parts uses it.
int RawNameProxy::SourceRows(const QModelIndex& parent) const { return QIdentityProxyModel::rowCount(parent); }

const RawNameProxy::RawName* RawNameProxy::NameAt(const QModelIndex& index) const {
  if (!IsRawRow(index) || FolderNoOf(index) >= folders_.size()) return nullptr;
  const std::vector<RawName>& names = names_.at(folders_[FolderNoOf(index)]);
  const QModelIndex folder = parent(index);
  // The name's place within its folder: the row minus the source's rows.
  const int k = index.row() - SourceRows(folder);
  return k >= 0 && size_t(k) < names.size() ? &names[size_t(k)] : nullptr;
}

int RawNameProxy::rowCount(const QModelIndex& parent) const {
  // Our rows never have children.
  if (IsRawRow(parent)) return 0;
  // Asking for the row count is what reads the folder, through NamesOf.
  return SourceRows(parent) + int(NamesOf(parent).size());
}

QModelIndex RawNameProxy::index(int row, int column, const QModelIndex& parent) const {
  if (IsRawRow(parent) || row < 0 || column < 0 || column >= columnCount(parent)) return {};
  const int source = SourceRows(parent);
  if (row < source) return QIdentityProxyModel::index(row, column, parent);
  const std::vector<RawName>& names = NamesOf(parent);
  if (size_t(row - source) >= names.size()) return {};
  const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
  const QString folder = fs->filePath(mapToSource(parent));
  // NamesOf has just added the folder if it was new, so this search always finds its number.
  size_t no = 0;
  while (no < folders_.size() && folders_[no] != folder) ++no;
  return createIndex(row, column, IdOf(no));
}

QModelIndex RawNameProxy::parent(const QModelIndex& child) const {
  if (!IsRawRow(child)) return QIdentityProxyModel::parent(child);
  const auto* fs = qobject_cast<const QFileSystemModel*>(sourceModel());
  if (!fs || FolderNoOf(child) >= folders_.size()) return {};
  // The parent is the folder's own source index, mapped into this model.
  return mapFromSource(fs->index(folders_[FolderNoOf(child)]));
}

QModelIndex RawNameProxy::sibling(int row, int column, const QModelIndex& idx) const {
  if (!IsRawRow(idx)) return QIdentityProxyModel::sibling(row, column, idx);
  // Our rows have no source index, so the sibling is built with index from the parent.
  return index(row, column, parent(idx));
}

QModelIndex RawNameProxy::mapToSource(const QModelIndex& proxyIndex) const {
  // Our rows have no source row: an invalid index stands for them.
  if (IsRawRow(proxyIndex)) return {};
  return QIdentityProxyModel::mapToSource(proxyIndex);
}

QVariant RawNameProxy::data(const QModelIndex& index, int role) const {
  if (!IsRawRow(index)) return QIdentityProxyModel::data(index, role);
  const RawName* r = NameAt(index);
  if (!r) return {};
  // The file path role gives the key, which RawPath turns back into the bytes.
  if (role == QFileSystemModel::FilePathRole) return r->key;
  if (role == QFileSystemModel::FileNameRole) return r->shown;
  if (role == Qt::ToolTipRole) return tr("This name is not valid UTF-8; it is shown with replacement characters.");
  if (role == Qt::DecorationRole && index.column() == 0)
    return QFileIconProvider().icon(r->folder ? QFileIconProvider::Folder : QFileIconProvider::File);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case 0: return r->shown;
    case 1: return r->folder ? QString() : QLocale().formattedDataSize(r->size);
    case 2: return r->folder ? tr("Folder") : tr("File");
    // Column 3 and any column after it: the modification time in the locale's short format.
    default: return QLocale().toString(QDateTime::fromSecsSinceEpoch(r->modified), QLocale::ShortFormat);
  }
}

Qt::ItemFlags RawNameProxy::flags(const QModelIndex& index) const {
  if (!IsRawRow(index)) return QIdentityProxyModel::flags(index);
  // Selectable but not editable, and never expandable.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// A folder's own names are read when its rows are asked for, not here:
// every folder shown would be read.
bool RawNameProxy::hasChildren(const QModelIndex& parent) const {
  if (IsRawRow(parent)) return false;
  return QIdentityProxyModel::hasChildren(parent);
}

}  // namespace arvok
