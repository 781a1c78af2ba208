/*
 * Keeps one shared cache for the whole run. Index 0 is the themed folder icon, built first in the
 * constructor. Each new extension adds one icon and one type name, both found by the name alone
 * through the MIME database.
 */
#include "IconCache.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QStyle>

namespace arvok {

IconCache& IconCache::Instance() {
  static IconCache c;
  return c;
}

IconCache::IconCache() {
  QStyle* st = QApplication::style();
  // This must be the first icon pushed, since FolderIndex always returns 0.
  icons_.push_back(QIcon::fromTheme("folder", st->standardIcon(QStyle::SP_DirIcon)));
  QMimeDatabase db;
  folderType_ = db.mimeTypeForName("inode/directory").comment();
  if (folderType_.isEmpty()) folderType_ = "Folder";
  archive_ = QIcon::fromTheme("package-x-generic", QIcon(":/arvok/archive.svg"));
}

int IconCache::IndexFor(const QString& fileName, QString* typeName) {
  const int dot = fileName.lastIndexOf('.');
  // The key is the lowercase text after the last dot: "Notes.TXT" gives "txt", "a.tar.gz" gives
  // "gz". All names without a dot share the empty key.
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  auto it = byExtension_.constFind(ext);
  if (it == byExtension_.constEnd()) {
    static QMimeDatabase db;
    QMimeType mt = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Types the database does not know are named from the extension, e.g. "XYZ File", or just
    // "File". Type names are cut to 79 characters.
    QString type = mt.isDefault() ? (ext.isEmpty() ? QStringLiteral("File") : ext.toUpper() + " File") : mt.comment();
    QIcon fallback = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    QIcon icon = QIcon::fromTheme(mt.iconName(), QIcon::fromTheme(mt.genericIconName(), fallback));
    icons_.push_back(icon);
    it = byExtension_.insert(ext, Kind{int(icons_.size()) - 1, type.left(79)});
  }
  if (typeName) *typeName = it->type;
  return it->index;
}

QIcon IconCache::Icon(int index) const {
  // Out-of-range indexes, such as an unfilled -1, give a null icon.
  if (index < 0 || size_t(index) >= icons_.size()) return {};
  return icons_[size_t(index)];
}

}  // namespace arvok
