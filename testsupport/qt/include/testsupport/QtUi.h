#pragma once
// Widget tests: the scripted UI services plus the dialog handlers of the
// platform layer, and helpers that type into and click controls by their
// object names, as a user would.
#include "testsupport/Ui.h"

#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>
#include <stdexcept>
#include <string>

namespace testsupport {

// The application object of the test program (made on first use).
QApplication& App();

// A fixture for forms: scripted UI services, dialogs scripted (a dialog
// without a handler fails the test), handlers cleared afterwards.
//   TEST_F(frmThing, ...) { OnDialog("frmAsk", [](QDialog& d) { ...; return 1; }); ... }
class QtUiTest : public UiTest {
protected:
  void SetUp() override;
  void TearDown() override;
  void OnDialog(const std::string& classOrObjectName, plat::DialogHandler handler);
};

// The child of root with this object name, of type T; throws (failing the
// test) when there is none.
template <class T = QWidget>
T* Find(QObject* root, const QString& name) {
  T* found = root ? root->findChild<T*>(name) : nullptr;
  if (!found)
    throw std::runtime_error("no " + std::string(T::staticMetaObject.className()) + " named " + name.toStdString());
  return found;
}

// Replaces the text of a line edit, combo box, spin box or text box by
// typing it: the control gets the focus, its text is selected and the keys
// are sent.
void Type(QObject* root, const QString& name, const QString& text);
// Clicks a button (a disabled one fails the test and is not clicked).
void Click(QObject* root, const QString& name);
// Triggers a menu item or toolbar action (a disabled one fails the test).
void Trigger(QObject* root, const QString& name);

// Processes events until done() holds. It waits on the event, not on a
// time: the limit only turns a hang into a failure.
bool ProcessEventsUntil(const std::function<bool()>& done, int hangLimitMs = 120000);

}  // namespace testsupport
