// Starts like the configuration program: CheckOneInstance, then a window
// (shown minimised). Prints "primary" once it runs as the one copy and
// "forward" when a later start brought its window forward, then ends.
#include "vantroc/MyOneInstance.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
class Watch : public QObject {
public:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    if (e->type() == QEvent::WindowStateChange && !w->isMinimized()) {
      std::printf("forward\n");
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName(argc > 1 ? argv[1] : "vantroc-probe");
  CheckOneInstance();
  QWidget w;
  w.setWindowTitle("Configure Vantro");
  w.showMinimized();
  Watch watch;
  w.installEventFilter(&watch);
  std::printf("primary\n");
  std::fflush(stdout);
  QTimer::singleShot(30000, &app, &QApplication::quit);  // never outlive a broken test
  return app.exec();
}
