#include "vantroc/MyFormUtils.h"
#include "vantroc/FormCentering.h"

#include <QGuiApplication>
#include <QScreen>

void CenterFormOnScreen(QWidget* form) {
  if (!form) return;
  QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect s = screen->geometry();
  FormPlace p = CenteredOnScreen(s.width(), s.height(), form->width(), form->height());
  form->move(s.left() + p.left, s.top() + p.top);
}

void CenterFormOn(QWidget* form, QWidget* other) {
  if (!form || !other) return;
  FormPlace p = CenteredOn(other->x(), other->y(), other->width(), other->height(), form->width(), form->height());
  form->move(p.left, p.top);
}
