#include "vantroc/MyOneInstance.h"

#include "platform/SingleInstance.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace {
const QByteArray kComeForward = "activate";
}

void BringInstanceForward() {
  QWidget* w = QApplication::activeModalWidget();
  if (!w) w = QApplication::activeWindow();
  if (!w) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->isVisible() || top->isMinimized()) {
        w = top;
        break;
      }
    }
  }
  if (!w) return;
  if (QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr) owner->raise();
  if (w->isMinimized()) w->showNormal();
  w->raise();
  w->activateWindow();
}

void CheckOneInstance() {
  // Lives with the application, so the socket closes before Qt goes.
  auto* instance = new plat::SingleInstance(QCoreApplication::applicationName(), QCoreApplication::instance());
  // A copy that answered nothing may have just ended: try again a few times
  // rather than end with no copy running.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (instance->TryBecomePrimary()) {
      QObject::connect(instance, &plat::SingleInstance::messageReceived, instance, [](const QByteArray& m) {
        if (m == kComeForward) BringInstanceForward();
      });
      return;
    }
    if (instance->SendToPrimary(kComeForward, 2000)) {
      std::fflush(nullptr);
      ::_exit(0);  // at once: nothing of this copy was shown
    }
  }
  // No copy could be reached and none could listen: run without the test.
  delete instance;
}
