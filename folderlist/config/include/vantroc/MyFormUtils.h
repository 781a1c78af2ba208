#pragma once
// Placing and showing the configuration program's forms.
#include "platform/QtUi.h"
#include "platform/UiServices.h"

#include <QDialog>
#include <QWidget>
#include <type_traits>
#include <utility>

// Flags of CreateAndShowForm, combined by OR and applied in this order.
enum : int {
  cfCenterOnScreen = 1,  // CenterFormOnScreen
  cfCenterOnForm = 2,    // CenterFormOn the given form
  cfShowModeless = 4,
  cfShowModal = 8,  // returns the modal result
};

// Nothing without a form; else centred on its screen, size kept.
void CenterFormOnScreen(QWidget* form);
// Nothing without the other form; else centred on it, size kept.
void CenterFormOn(QWidget* form, QWidget* other);

// Creates a form of class F from args (owned by the caller through form),
// places and shows it by the flags and returns the modal result (0 unless
// cfShowModal). With busyCursor the busy pointer shows while the form is
// made; a modal form shows the normal one while it is open; the pointer
// is as before when the call returns.
template <class F, class... Args>
int CreateAndShowForm(F*& form, QWidget* other, bool busyCursor, int flags, Args&&... args) {
  plat::UiServices& ui = plat::Ui();
  const bool wasBusy = ui.IsBusy();
  struct Restore {
    plat::UiServices& ui;
    bool busy;
    ~Restore() { ui.SetBusy(busy); }
  } restore{ui, wasBusy};
  if (busyCursor) ui.SetBusy(true);
  form = new F(std::forward<Args>(args)...);
  if (flags & cfCenterOnScreen) CenterFormOnScreen(form);
  if (flags & cfCenterOnForm) CenterFormOn(form, other);
  if (flags & cfShowModeless) form->show();
  int result = 0;
  if (flags & cfShowModal) {
    if constexpr (std::is_base_of_v<QDialog, F>) {
      ui.SetBusy(false);
      result = plat::ShowModal(*form);
    } else {
      static_assert(std::is_base_of_v<QDialog, F>, "only a dialog can be shown modally");
    }
  }
  return result;
}
