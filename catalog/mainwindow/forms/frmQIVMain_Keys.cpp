// The main window's keyboard: the key preview (macros, Ctrl+F3, Ctrl+Page
// Down) and the entry boxes' caret, overtype and Enter.
#include "frmQIVMain.h"

#include "platform/QtUi.h"
#include "platform/UiServices.h"
#include "qivlib/Macros.h"
#include "ui_frmQIVMain.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

namespace qiv {

namespace {

// A Qt key as the handlers' key code (0 for keys they do not know).
int KeyCodeOf(const QKeyEvent& k) {
  // Qt codes become the handlers' codes by range first. Digits and letters keep Qt's value, which
  // for these keys is the character code of the digit or capital letter. Keypad digits are counted
  // from 96, so keypad 7 gives 96 + 7 = 103. F1 to F12 are counted from 112, so F3 gives 112 + 2 =
  // 114.
  const int key = k.key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (k.modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return kKeyAlt;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return kKeyPgUp;
    case Qt::Key_PageDown: return kKeyPgDn;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return 46;
    // Keys outside the table give 0. Form_KeyDown matches no command on 0, and the overtype key-up
    // rule receives it as the code.
    default: return 0;
  }
}

// Only Shift, Ctrl and Alt are carried over, so Ctrl+Shift gives kShiftBit | kCtrlBit and any
// other modifier is dropped.
int ShiftOf(Qt::KeyboardModifiers m) {
  return ((m & Qt::ShiftModifier) ? kShiftBit : 0) | ((m & Qt::ControlModifier) ? kCtrlBit : 0) |
         ((m & Qt::AltModifier) ? kAltBit : 0);
}

// Maps a named key of a stored macro to a Qt key. Unknown names give 0, and DeliverMacroKey then
// drops that key.
int QtKeyOfNamed(const std::string& name) {
  static const std::pair<const char*, int> keys[] = {{"ENTER", Qt::Key_Return}, {"TAB", Qt::Key_Tab},
                                                     {"ESC", Qt::Key_Escape},   {"BS", Qt::Key_Backspace},
                                                     {"DEL", Qt::Key_Delete},   {"INS", Qt::Key_Insert},
                                                     {"HOME", Qt::Key_Home},    {"END", Qt::Key_End},
                                                     {"PGUP", Qt::Key_PageUp},  {"PGDN", Qt::Key_PageDown},
                                                     {"UP", Qt::Key_Up},        {"DOWN", Qt::Key_Down},
                                                     {"LEFT", Qt::Key_Left},    {"RIGHT", Qt::Key_Right}};
  for (const auto& [n, k] : keys)
    if (name == n) return k;
  // "F" followed by a number from 1 to 12 is a function key, so "F10" gives Key_F1 + 9. A bare "F"
  // is excluded by the length check, and a number of 0 or above 12 gives 0.
  if (name.size() >= 2 && name[0] == 'F') {
    const int f = std::atoi(name.c_str() + 1);
    if (f >= 1 && f <= 12) return Qt::Key_F1 + f - 1;
  }
  return 0;
}

}  // namespace

// Looks through the entry boxes only. Any other object, including null, gives -1.
int frmQIVMain::BoxIndex(QObject* obj) const {
  for (int i = 0; i < kLineCount; ++i)
    if (txtFieldData[size_t(i)] == obj) return i;
  return -1;
}

// Every key press first goes through the key preview (Form_KeyDown). After that, only the entry
// boxes get further handling. Returning true swallows the event.
bool frmQIVMain::KeyEventFilter(QObject* obj, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* w = qobject_cast<QWidget*>(obj);
    // The preview sees each key once: at the widget it is delivered to
    // first (the focus widget, or one of the boxes or the window itself
    // when the focus is elsewhere).
    QWidget* focus = QApplication::focusWidget();
    // When the focus is in another window, such as a dialog, the preview acts only on keys
    // arriving at a box or at this window itself. A key is sent to several filtered objects, so
    // without this test it would be previewed more than once.
    const bool focusOurs = focus && focus->window() == this;
    const bool first = w && (focusOurs ? w == focus : (BoxIndex(w) >= 0 || w == this));
    if (first && w->window() == this) {
      auto* k = static_cast<QKeyEvent*>(e);
      Form_KeyDown(KeyCodeOf(*k), ShiftOf(k->modifiers()));
    }
  }
  // Objects that are not boxes always get their events untouched.
  const int i = BoxIndex(obj);
  if (i < 0) return false;
  QLineEdit* box = txtFieldData[size_t(i)];
  switch (e->type()) {
    case QEvent::KeyPress: return BoxKeyPress(i, static_cast<QKeyEvent*>(e));
    // The focus is only recorded here. The event is not swallowed, so the box still takes the
    // focus.
    case QEvent::FocusIn: txtFieldData_GotFocus(i); return false;
    case QEvent::MouseButtonRelease: {
      // The box handles the release first, so the caret is already placed when
      // txtFieldData_MouseUp reads it. Calling event() directly skips the filters, so this does
      // not re-enter the filter. Returning true stops the release from being delivered a second
      // time.
      static_cast<QObject*>(box)->event(e);
      txtFieldData_MouseUp(i);
      return true;
    }
    default: return false;
  }
}

// Stands in for both KeyPress and KeyUp of the boxes: the key is delivered here and the key-up
// rules run right after it, not on the real key release.
bool frmQIVMain::BoxKeyPress(int i, QKeyEvent* k) {
  QLineEdit* box = txtFieldData[size_t(i)];
  int ascii = 0;
  // Enter and Backspace get the handler codes. Other keys use the first character of their text.
  // Keys with no text, such as the arrows, skip the KeyPress rules.
  if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ascii = kKeyEnter;
  else if (k->key() == Qt::Key_Backspace) ascii = kKeyBack;
  else if (!k->text().isEmpty()) ascii = k->text().at(0).unicode();
  if (ascii != 0) {
    txtFieldData_KeyPress(i, ascii);
    // When txtFieldData_KeyPress sets the code to 0, the box never sees the key. This always
    // happens to Enter once it has moved the focus.
    if (ascii == 0) return true;  // dropped
  }
  // Alt with a letter or digit is a macro or a menu, never typed text.
  if ((k->modifiers() & Qt::AltModifier) && !(k->modifiers() & Qt::ControlModifier)) return true;
  // Records the selection before the key, e.g. {3, 1} when one character at 3 is selected, because
  // the key-up rule compares it with the caret after the key.
  keySelection_ = Selection{box->hasSelectedText() ? box->selectionStart() : box->cursorPosition(),
                            int(box->selectedText().size())};
  // Delivered straight to the box, so the filter is not entered again.
  static_cast<QObject*>(box)->event(k);
  txtFieldData_KeyUp(i, KeyCodeOf(*k), ShiftOf(k->modifiers()));
  return true;
}

// MacroPlaying is -1 while a macro's keys are being sent. Those keys pass through this preview
// again and are ignored here, so they cannot start another macro or repeat a Ctrl command.
void frmQIVMain::Form_KeyDown(int keyCode, int shift) {
  if (rules_.State.MacroPlaying == -1) return;
  // Alt with any key other than Alt itself plays a macro. The flag stays at -1 while PumpEvents
  // runs, so events posted by the macro's keys are also ignored before the flag is reset to 0.
  if ((shift & kAltBit) && keyCode != kKeyAlt) {
    rules_.State.MacroPlaying = -1;
    PlayMacroKey(keyCode);
    plat::Ui().PumpEvents();
    rules_.State.MacroPlaying = 0;
  }
  if (shift & kCtrlBit) {
    if (keyCode == kKeyF3) CopyLineFromPrevious();
    // View > Picture comes with the picture window.
    if (keyCode == kKeyPgDn && Action("mnuVShowBMP")->isEnabled()) Action("mnuVShowBMP")->trigger();
  }
}

// A key with no macro slot, or a slot outside 0 to kMacroCount - 1, does nothing.
void frmQIVMain::PlayMacroKey(int keyCode) {
  const int number = MacroNumberForKey(st_, keyCode);
  if (number < 0 || number >= kMacroCount) return;
  // A copy is trimmed, so the stored macro is left as it is. Trailing spaces and NULs are dropped,
  // and a blank macro plays nothing.
  std::string stored = st_.Macro.Macros[size_t(number)];
  while (!stored.empty() && (stored.back() == ' ' || stored.back() == '\0')) stored.pop_back();
  if (stored.empty()) return;
  for (const qivlib::MacroKey& key : qivlib::ParseMacroKeys(stored)) DeliverMacroKey(key);
}

void frmQIVMain::DeliverMacroKey(const qivlib::MacroKey& key) {
  // Keys are delivered inside the program only, to the window's own
  // widgets, menus and actions.
  Qt::KeyboardModifiers mods;
  if (key.ctrl) mods |= Qt::ControlModifier;
  if (key.alt) mods |= Qt::AltModifier;
  if (key.shift) mods |= Qt::ShiftModifier;
  int qtKey = 0;
  QString text;
  // Of the named keys, only Enter, Tab and Backspace carry text, so the boxes' KeyPress rules
  // receive them as characters.
  if (key.named) {
    qtKey = QtKeyOfNamed(key.key);
    if (qtKey == Qt::Key_Return) text = "\r";
    else if (qtKey == Qt::Key_Tab) text = "\t";
    else if (qtKey == Qt::Key_Backspace) text = "\b";
  } else {
    // A plain key's first character decides the Qt key, capitalised because Qt codes letters by
    // capitals ('a' gives Key_A). The text itself is capitalised only with Shift.
    text = plat::FromAnsi(key.key);
    if (text.isEmpty()) return;
    qtKey = text.at(0).toUpper().unicode();
    if (key.shift) text = text.toUpper();
  }
  if (qtKey == 0) return;

  // Alt with a letter opens the menu with that access key.
  if (key.alt && !key.ctrl && !key.named && !QApplication::activePopupWidget()) {
    const QString mnemonic = "&" + text.toUpper();
    for (QAction* a : menuBar()->actions()) {
      if (a->isEnabled() && a->text().toUpper().contains(mnemonic)) {
        menuBar()->setActiveAction(a);
        return;
      }
    }
  }
  // A shortcut of one of the window's commands runs that command.
  if (!QApplication::activePopupWidget() && (key.named || key.ctrl || key.alt)) {
    const QKeySequence seq(QKeyCombination(mods, Qt::Key(qtKey)));
    for (const auto& [name, action] : actions_) {
      if (action->shortcut() == seq) {
        if (action->isEnabled() && action->isVisible()) action->trigger();
        return;
      }
    }
  }
  // The keys go to an open menu of ours, else to our focused widget, else
  // to the box of the line last in the focus.
  QWidget* target = QApplication::activePopupWidget();
  if (!target) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this) target = focus;
  }
  // The line last focused is used only when its index is a real line; -1 or anything out of range
  // skips it.
  if (!target && rules_.State.FocusedLine >= 0 && rules_.State.FocusedLine < kLineCount)
    target = txtFieldData[size_t(rules_.State.FocusedLine)];
  if (!target) target = this;
  // Both events are sent synchronously and pass through the filters, so a box handles them through
  // BoxKeyPress just like typed keys.
  QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
  QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

void frmQIVMain::CopyLineFromPrevious() { rules_.Entries.CopyLineFromPrevious(); }

// DeliverMacroKey uses this line when the focus has left the window.
void frmQIVMain::txtFieldData_GotFocus(int i) {
  // The wide caret is the boxes' style; the focus only needs noting.
  rules_.State.FocusedLine = int16_t(i);
}

// In overtype mode (InsertMode 0), the span that OneCharAt gives at the caret is selected after
// each change, so the next typed character replaces it. An empty span leaves the caret alone.
void frmQIVMain::txtFieldData_Change(int i) {
  if (rules_.State.InsertMode != 0) return;
  QLineEdit* b = txtFieldData[size_t(i)];
  const int start = b->hasSelectedText() ? b->selectionStart() : b->cursorPosition();
  const Selection s = OneCharAt(start, int(b->text().size()));
  if (s.length > 0) b->setSelection(s.start, s.length);
}

void frmQIVMain::txtFieldData_KeyPress(int i, int& keyAscii) {
  // Enter moves to the next visible box. Boxes that are null or hidden count as invisible. The
  // result is used as an index directly, so NextVisibleBox must give a value from 0 to kLineCount
  // - 1.
  if (keyAscii == kKeyEnter) {
    std::array<bool, kLineCount> visible{};
    for (int j = 0; j < kLineCount; ++j)
      visible[size_t(j)] = txtFieldData[size_t(j)] && !txtFieldData[size_t(j)]->isHidden();
    const int next = NextVisibleBox(i, visible);
    txtFieldData[size_t(next)]->setFocus();
    rules_.State.FocusedLine = int16_t(next);
    keyAscii = 0;
    return;
  }
  // In overtype mode the one-character selection is collapsed to its start, so Backspace deletes
  // the character before it. With {5, 1}, the caret goes to 5 and the character at 4 is removed.
  if (keyAscii == kKeyBack && rules_.State.InsertMode == 0) {
    QLineEdit* b = txtFieldData[size_t(i)];
    if (b->hasSelectedText()) {
      const int start = b->selectionStart();
      b->deselect();
      b->setCursorPosition(start);
    }
  }
}

// The recorded selection is used once and then cleared, so a later key never reads a stale one.
void frmQIVMain::txtFieldData_KeyUp(int i, int keyCode, int /*shift*/) {
  QLineEdit* b = txtFieldData[size_t(i)];
  const int n = int(b->text().size());
  Selection before = keySelection_.value_or(
      Selection{b->hasSelectedText() ? b->selectionStart() : b->cursorPosition(), int(b->selectedText().size())});
  keySelection_.reset();
  const int caret = b->hasSelectedText() ? b->selectionStart() : b->cursorPosition();
  const auto s = OvertypeKeyUp(keyCode, n, before, caret, rules_.State.InsertMode);
  // No result from OvertypeKeyUp leaves the box as the key left it. A span with a length selects
  // text; a span of length 0 only places the caret.
  if (!s) return;
  if (s->length > 0) {
    b->setSelection(s->start, s->length);
  } else {
    b->deselect();
    b->setCursorPosition(s->start);
  }
}

// In overtype mode, a click that selected nothing selects one character at the caret. A dragged
// selection is kept.
void frmQIVMain::txtFieldData_MouseUp(int i) {
  if (rules_.State.InsertMode != 0) return;
  QLineEdit* b = txtFieldData[size_t(i)];
  if (b->hasSelectedText()) return;
  const Selection s = OneCharAt(b->cursorPosition(), int(b->text().size()));
  if (s.length > 0) b->setSelection(s.start, s.length);
}

}  // namespace qiv
