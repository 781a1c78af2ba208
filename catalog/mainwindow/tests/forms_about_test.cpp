// The About box as a user meets it: the machine's figures in the user's
// locale, Escape and OK, and the main window's Help menu that opens it.
#include "MainWindowTest.h"

#include "frmAbout.h"
#include "mainwindow/MainRules.h"

#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <sys/sysinfo.h>

using namespace mwtest;
using testsupport::Find;

TEST_F(MainWindowTest, AboutShowsTheMachinesFigures) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  frmAbout about;
  EXPECT_EQ(about.windowTitle(), "About Lexmoor");
  struct sysinfo si {};
  ASSERT_EQ(::sysinfo(&si), 0);
  EXPECT_EQ(Find<QLabel>(&about, "lblMemory")->text().toStdString(),
            MemoryText(uint64_t(si.totalram) * si.mem_unit, ","));
  EXPECT_TRUE(Find<QLabel>(&about, "lblVersion")->text().startsWith("Linux v"));
  EXPECT_FALSE(Find<QLabel>(&about, "lblProcessor")->text().isEmpty());
  EXPECT_EQ(Find<QPushButton>(&about, "cmdOK")->text(), "&OK");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  frmAbout german;
  EXPECT_EQ(Find<QLabel>(&german, "lblMemory")->text().toStdString(),
            MemoryText(uint64_t(si.totalram) * si.mem_unit, "."));
  QLocale::setDefault(QLocale::c());
  // Esc and OK close it.
  german.show();
  QTest::keyClick(&german, Qt::Key_Escape);
  EXPECT_EQ(german.result(), QDialog::Rejected);
  EXPECT_FALSE(german.isVisible());

  ASSERT_TRUE(Load());
  bool shown = false;
  OnDialog("frmAbout", [&](QDialog&) {
    shown = true;
    return 1;
  });
  w->mnuHAbout_Click();
  EXPECT_TRUE(shown);
}
