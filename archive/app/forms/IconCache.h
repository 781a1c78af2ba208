#pragma once
// Icons and type names of file kinds, by the name's extension only (the
// file itself is never asked): the MIME database's comment and icon name,
// one entry per extension, kept for the whole run. Index 0 is the folder.
#include <QHash>
#include <QIcon>
#include <QString>
#include <vector>

namespace arvok {

class IconCache {
public:
  static IconCache& Instance();
  // Image index and type name of a file of that name.
  int IndexFor(const QString& fileName, QString* typeName);
  QIcon Icon(int index) const;
  int FolderIndex() const { return 0; }
  QString FolderTypeName() const { return folderType_; }
  QIcon ArchiveIcon() const { return archive_; }

private:
  IconCache();
  struct Kind {
    int index;
    QString type;
  };
  QHash<QString, Kind> byExtension_;
  std::vector<QIcon> icons_;
  QString folderType_;
  QIcon archive_;
};

}  // namespace arvok
