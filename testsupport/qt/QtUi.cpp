/*
 * Drives widgets in form tests. App supplies the process's single QApplication. The fixture turns
 * dialog scripting on in SetUp, then turns it off and drops the registered handlers in TearDown.
 * Type, Click and Trigger look a control up by object name through Find and act only when it is
 * enabled; a disabled one gets a non-fatal failure and a return, so the test carries on.
 * ProcessEventsUntil polls its condition while QTest::qWait runs the event loop in 10 ms slices.
 */
#include "testsupport/QtUi.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace testsupport {

QApplication& App() {
  // Qt allows one application object per process, so one that already exists is reused.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  // These are static because QApplication keeps references to argc and argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: at exit it would go after what it depends on.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

void QtUiTest::SetUp() {
  App();
  plat::ScriptDialogs(true);
}

void QtUiTest::TearDown() {
  plat::ScriptDialogs(false);
  plat::ClearDialogHandlers();
}

void QtUiTest::OnDialog(const std::string& classOrObjectName, plat::DialogHandler handler) {
  plat::RegisterDialogHandler(classOrObjectName, std::move(handler));
}

void Type(QObject* root, const QString& name, const QString& text) {
  QWidget* w = Find<QWidget>(root, name);
  if (!w->isEnabled()) {
    ADD_FAILURE() << "typing into the disabled control " << name.toStdString();
    return;
  }
  QWidget* target = w;
  // An editable combo box takes keys through its line edit; a non-editable one has none and gets
  // the keys itself.
  if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit()) target = combo->lineEdit();
  // A spin box selects its own text so the keys replace it; it stays the target, and none of the
  // casts below match it.
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) spin->selectAll();
  target->setFocus();
  if (auto* line = qobject_cast<QLineEdit*>(target)) line->selectAll();
  else if (auto* edit = qobject_cast<QTextEdit*>(target)) edit->selectAll();
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(target)) plain->selectAll();
  // Sending no keys would leave the selected text in place, so an empty text is typed as a Delete
  // on the selection.
  if (text.isEmpty()) QTest::keyClick(target, Qt::Key_Delete);
  else QTest::keyClicks(target, text);
}

void Click(QObject* root, const QString& name) {
  auto* b = Find<QAbstractButton>(root, name);
  if (!b->isEnabled()) {
    ADD_FAILURE() << "clicking the disabled button " << name.toStdString();
    return;
  }
  b->click();
}

void Trigger(QObject* root, const QString& name) {
  auto* a = Find<QAction>(root, name);
  if (!a->isEnabled()) {
    ADD_FAILURE() << "choosing the disabled item " << name.toStdString();
    return;
  }
  a->trigger();
}

bool ProcessEventsUntil(const std::function<bool()>& done, int hangLimitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    // Returns false only once done() has stayed false past hangLimitMs; the default of 120000 is
    // two minutes.
    if (t.elapsed() > hangLimitMs) return false;
    QTest::qWait(10);  // events are handled while it waits
  }
  return true;
}

}  // namespace testsupport
