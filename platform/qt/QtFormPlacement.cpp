/*
 * Centres a window on its screen's usable area or over another window, feeding frame sizes to
 * CenteredOnScreen or CenteredOn and moving the window to the result.
 */
#include "platform/QtFormPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace plat {

void CenterOnScreen(QWidget& form) {
  QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  QSize size = form.frameGeometry().size();
  // A window not yet shown can have an empty frame, so its size hint stands in.
  if (size.isEmpty()) size = form.sizeHint();
  const FormPlace p = CenteredOnScreen(area.width(), area.height(), size.width(), size.height());
  // The result is offset from the area's corner, so the area's top-left is added.
  form.move(area.left() + p.left, area.top() + p.top);
}

void CenterOn(QWidget& form, const QWidget& other) {
  const QRect o = other.frameGeometry();
  const QSize size = form.frameGeometry().size();
  const FormPlace p = CenteredOn(o.left(), o.top(), o.width(), o.height(), size.width(), size.height());
  form.move(p.left, p.top);
}

}  // namespace plat
