// The window's pictures live in a static library's resources, which the
// program does not load by itself.
#include "Resources.h"

#include <QtCore/qglobal.h>

static void InitResourcesOnce() { Q_INIT_RESOURCE(mainwindow); }

namespace qiv {

void InitMainWindowResources() {
  static const bool done = (InitResourcesOnce(), true);
  (void)done;
}

}  // namespace qiv
