// Installs the window system's key state as the platform's key state source
// when this library is loaded.
#include "platform/KeyState.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

bool QtKeyIsDown(int vk) {
  // Modifiers are all the old code asks about; other keys read as up.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  switch (vk) {
    case plat::VK_SHIFT: return m.testFlag(Qt::ShiftModifier);
    case plat::VK_CONTROL: return m.testFlag(Qt::ControlModifier);
    case plat::VK_MENU: return m.testFlag(Qt::AltModifier);
    default: return false;
  }
}

[[maybe_unused]] const bool installed = [] {
  plat::SetKeyStateSource(QtKeyIsDown);
  return true;
}();

}  // namespace
