#pragma once
// Placing forms on the screen: the one helper every tool's forms use.
#include "platform/FormPlacement.h"

class QWidget;

namespace plat {

// Centres form on the available area of its screen (the primary screen
// while it has none), size kept; its frame counts when it has one.
void CenterOnScreen(QWidget& form);
// Centres form on other, size kept.
void CenterOn(QWidget& form, const QWidget& other);

}  // namespace plat
