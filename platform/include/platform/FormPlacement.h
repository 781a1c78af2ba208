#pragma once
// The arithmetic of placing a form: centred on the screen or on another
// form. Qt-free; platform/QtFormPlacement.h applies it to widgets.

namespace plat {

struct FormPlace {
  int left = 0, top = 0;
  bool operator==(const FormPlace&) const = default;
};

// Half the screen minus half the form (integer halves), per axis; a form
// larger than the screen gets negative edges.
inline FormPlace CenteredOnScreen(int screenWidth, int screenHeight, int formWidth, int formHeight) {
  return {screenWidth / 2 - formWidth / 2, screenHeight / 2 - formHeight / 2};
}

// The other form's left/top plus half its size minus half the form's size.
inline FormPlace CenteredOn(int otherLeft, int otherTop, int otherWidth, int otherHeight, int formWidth,
                            int formHeight) {
  return {otherLeft + otherWidth / 2 - formWidth / 2, otherTop + otherHeight / 2 - formHeight / 2};
}

}  // namespace plat
