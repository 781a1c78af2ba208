/*
 * Center a form on the screen or over another form, doing nothing when a pointer is null.
 */
#include "vantroc/MyFormUtils.h"
#include "platform/QtFormPlacement.h"

void CenterFormOnScreen(QWidget* form) {
  if (form) plat::CenterOnScreen(*form);
}

void CenterFormOn(QWidget* form, QWidget* other) {
  if (form && other) plat::CenterOn(*form, *other);
}
