#pragma once
// Shared by the archive manager's screenshot blocks.
#include <QString>

class QWidget;
namespace arvok {
class TFrmMain;
}

// Shows w, lets it settle and writes DIR/NAME.png.
bool Save(QWidget& w, const QString& dir, const QString& name);
// The entry and archive file commands' windows (extract, viewer, test
// results, delete, rename, information, properties, the list's pop-up).
bool ShotOperations(arvok::TFrmMain& w, const QString& dir);
