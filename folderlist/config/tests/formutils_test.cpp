/*
 * Tests the form helpers under a scripted UI. The centring functions are checked against the plain
 * FormPlace arithmetic, and CreateAndShowForm runs a modal dialog that a registered handler
 * answers instead of a user. Each test gets a fresh ScriptedUi installed by its UiGuard. TearDown
 * drops every dialog handler, so one test's handler never answers another test's dialog. TestForm
 * records whether the busy pointer was on while it was being built.
 */
#include "platform/ScriptedUi.h"
#include "platform/QtUiTesting.h"
#include "vantroc/FormCentering.h"
#include "vantroc/MyFormUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

namespace {

// One QApplication for the whole process, made on the first call; argc and argv are static because
// QApplication keeps references to them for its lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "vantroc_units_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}

// Written by TestForm's constructor and read after CreateAndShowForm returns, to see the pointer
// state during construction.
bool g_busyWhileCreated = false;

class TestForm : public QDialog {
public:
  TestForm() {
    setObjectName("TestForm");
    resize(200, 101);
    g_busyWhileCreated = plat::Ui().IsBusy();
  }
};

class VantrocForms : public ::testing::Test {
protected:
  void SetUp() override { App(); }
  void TearDown() override { plat::ClearDialogHandlers(); }
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
};

TEST_F(VantrocForms, CenterFormOnAndOnScreen) {
  QWidget other;
  other.setGeometry(100, 50, 359, 396);
  QWidget form;
  form.resize(200, 101);
  CenterFormOn(&form, &other);
  // Worked: other's centre is (100 + 359/2, 50 + 396/2) = (279, 248); taking away half the form,
  // (100, 50), gives (179, 198), with integer halves (359/2 = 179).
  EXPECT_EQ(form.pos(), QPoint(100 + 179 - 100, 50 + 198 - 50));
  EXPECT_EQ(form.size(), QSize(200, 101));
  CenterFormOn(&form, nullptr);  // nothing happens
  // A null form is ignored, so the form keeps the place the first call gave it.
  CenterFormOn(nullptr, &other);
  EXPECT_EQ(form.pos(), QPoint(179, 198));

  CenterFormOnScreen(&form);
  QRect s = form.screen()->geometry();
  FormPlace p = CenteredOnScreen(s.width(), s.height(), 200, 101);
  EXPECT_EQ(form.pos(), QPoint(s.left() + p.left, s.top() + p.top));
  CenterFormOnScreen(nullptr);
}

TEST_F(VantrocForms, CreateAndShowFormCentredOnFormAndModal) {
  QWidget owner;
  owner.setGeometry(10, 20, 400, 300);
  bool busyWhileOpen = true;
  QPoint placeWhileOpen;
  plat::RegisterDialogHandler("TestForm", [&](QDialog& d) {
    busyWhileOpen = plat::Ui().IsBusy();
    placeWhileOpen = d.pos();
    return int(QDialog::Accepted);
  });
  TestForm* form = nullptr;
  // cfCenterOnForm centres it on owner: (10 + 400/2 - 200/2, 20 + 300/2 - 101/2) = (110, 120),
  // which the handler records while the dialog is open.
  int result = CreateAndShowForm(form, &owner, true, cfCenterOnForm | cfShowModal);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(result, int(QDialog::Accepted));
  EXPECT_TRUE(g_busyWhileCreated);
  EXPECT_FALSE(busyWhileOpen);  // a modal form shows the normal pointer
  EXPECT_EQ(placeWhileOpen, QPoint(10 + 200 - 100, 20 + 150 - 50));
  EXPECT_FALSE(ui.IsBusy());
  delete form;

  // Modeless, no busy pointer asked for: the pointer stays as it was.
  ui.SetBusy(true);
  form = nullptr;
  EXPECT_EQ(CreateAndShowForm(form, nullptr, false, cfShowModeless), 0);
  // The pointer was already busy before this call, so this fails only if construction ran busy and
  // the pointer was turned off afterwards.
  EXPECT_FALSE(g_busyWhileCreated && !ui.IsBusy());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ui.IsBusy());
  delete form;
}

}  // namespace
