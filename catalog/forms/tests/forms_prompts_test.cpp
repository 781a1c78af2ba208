/*
 * Drives the prompt dialogs, the progress box, the saving box and the form helpers through Qt
 * events and the scripted UI services, in one test program. The name prompt's mode and answer both
 * travel through its Tag field. A mode string goes in before show, and after an accepted OK Tag
 * holds the typed text, or "" for an empty mode 2 answer. Each test builds its dialogs inside a
 * ScriptedUiScope, so beeps, messages and queued replies are counted per case. The progress box is
 * driven only through ProgressController, which holds the cancel state.
 */
#include "FormUtils.h"
#include "frmBldIndex.h"
#include "frmEnterName.h"
#include "frmEnterNumber.h"
#include "frmGauge.h"
#include "platform/QtFormPlacement.h"
#include "platform/QtUi.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Ui.h"
#include "forms/Prompts.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace qiv;

namespace {
using Scripted = testsupport::ScriptedUiScope;
// Sends one typed character, whatever its key code.
void TypeChar(QWidget* w, QChar ch) {
  // An ASCII letter or digit gets its upper-case key code as a real keypress would; any other
  // character gets key 0 and travels in the event's text alone.
  QKeyEvent press(QEvent::KeyPress, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : 0,
                  Qt::NoModifier, QString(ch));
  QApplication::sendEvent(w, &press);
}
}  // namespace

// One key typed after "AB". Where it passes it is appended silently; where it is refused the text
// stays "AB" and exactly one beep sounds.
TEST(EnterName, KeyFilterPerMode) {
  struct Row { const char* mode; QChar key; bool passes; };
  // U+00E9 is a non-ASCII letter: modes 0 and 2 refuse it along with space and punctuation, and
  // mode 1 takes all of them.
  const Row rows[] = {
      {"0", ' ', false}, {"0", '-', false}, {"0", '.', false}, {"0", QChar(0xE9), false},
      {"0", 'a', true},  {"0", 'Z', true},  {"0", '7', true},
      {"2", ' ', false}, {"2", QChar(0xE9), false}, {"2", 'q', true},
      {"1", ' ', true},  {"1", '-', true},  {"1", '.', true}, {"1", QChar(0xE9), true},
  };
  for (const Row& r : rows) {
    // A fresh scope per row keeps each row's beep count starting from zero.
    Scripted s;
    frmEnterName dlg;
    // Tag carries the mode into the dialog before it is shown.
    dlg.Tag = r.mode;
    dlg.findChild<QLineEdit*>("txtName")->setText("AB");
    dlg.show();
    TypeChar(dlg.findChild<QLineEdit*>("txtName"), r.key);
    const QString expect = r.passes ? QString("AB") + r.key : QString("AB");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("txtName")->text(), expect) << "mode " << r.mode << " key " << int(r.key.unicode());
    EXPECT_EQ(s.ui.BeepCount(), r.passes ? 0 : 1) << "mode " << r.mode << " key " << int(r.key.unicode());
  }
}

// Empty OK: modes 0 and 1 give one message and stay open, with "Invalid Code" only for the "Set
// Security Code" caption. Mode 2 closes accepted.
TEST(EnterName, EmptyOkPerModeAndCaption) {
  struct Row { const char* mode; const char* caption; const char* message; };
  const Row rows[] = {
      {"0", "New Catalog", "Invalid name"},
      {"1", "Search for TITLE", "Invalid name"},
      {"0", "Set Security Code", "Invalid Code"},
      {"2", "Catalog Number", nullptr},
  };
  for (const Row& r : rows) {
    Scripted s;
    frmEnterName dlg;
    dlg.setWindowTitle(r.caption);
    dlg.Tag = r.mode;
    dlg.show();
    // The message's reply is queued before OK so the scripted message box can return at once.
    if (r.message) s.ui.PushAnswer(plat::MsgResult::OK);
    dlg.cmdOK_Click();
    if (r.message) {
      ASSERT_EQ(s.ui.Messages().size(), 1u) << r.caption;
      EXPECT_EQ(s.ui.Messages()[0], r.message);
      EXPECT_TRUE(dlg.isVisible()) << "stays open";
      EXPECT_FALSE(dlg.WasAccepted());
    } else {
      EXPECT_TRUE(s.ui.Messages().empty());
      EXPECT_FALSE(dlg.isVisible());
      EXPECT_TRUE(dlg.WasAccepted());
      // An accepted empty answer leaves Tag empty, not holding the mode string.
      EXPECT_EQ(dlg.Tag, "");
    }
  }
}

TEST(EnterName, EnterAcceptsEscapeAndCloseBoxCancel) {
  Scripted s;
  {
    frmEnterName dlg;
    dlg.Tag = "0";
    dlg.show();
    QTest::keyClicks(dlg.findChild<QLineEdit*>("txtName"), "Books1");
    // Return acts as OK, and Tag then holds the typed answer.
    QTest::keyClick(dlg.findChild<QLineEdit*>("txtName"), Qt::Key_Return);
    EXPECT_TRUE(dlg.WasAccepted());
    EXPECT_EQ(dlg.Tag, "Books1");
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    frmEnterName dlg;
    dlg.Tag = "0";
    dlg.show();
    // Escape cancels: the dialog hides with WasAccepted false.
    QTest::keyClick(dlg.findChild<QLineEdit*>("txtName"), Qt::Key_Escape);
    EXPECT_FALSE(dlg.WasAccepted());
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    frmEnterName dlg;
    dlg.Tag = "2";
    dlg.show();
    dlg.cmdOK_Click();  // accepted (an empty answer is valid here) ...
    ASSERT_TRUE(dlg.WasAccepted());
    dlg.show();
    dlg.close();  // ... then shown again and closed by the close box
    // A close-box close after an earlier accept resets WasAccepted to false.
    EXPECT_FALSE(dlg.WasAccepted());
  }
}

TEST(EnterName, PastedTextIsCheckedOnOk) {
  Scripted s;
  frmEnterName dlg;
  dlg.Tag = "0";
  dlg.show();
  dlg.findChild<QLineEdit*>("txtName")->setText("MY BOOKS");  // as a paste would put it there
  dlg.cmdOK_Click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.WasAccepted());
  // The pasted space is refused with one beep and no message, and the dialog stays open.
  EXPECT_EQ(s.ui.BeepCount(), 1);
}

TEST(EnterName, APromptIsAsWideAsItsCaption) {
  for (const char* caption : {"Search for Author", "Search for Published In The Year", "Enter New Report"}) {
    frmEnterName dlg;
    dlg.setWindowTitle(caption);
    dlg.findChild<QLabel*>("lblUserAction")->setText("Enter search criteria");
    dlg.show();
    EXPECT_GE(dlg.width(), dlg.CaptionWidth()) << caption;
    // CaptionWidth leaves room beyond the caption's own text advance, and the dialog is at least
    // that wide.
    EXPECT_GT(dlg.CaptionWidth(), dlg.fontMetrics().horizontalAdvance(caption)) << caption;
  }
}

TEST(EnterNumber, KeysBlankOkPasteEscape) {
  Scripted s;
  frmEnterNumber dlg;
  dlg.show();
  QTest::keyClicks(dlg.findChild<QLineEdit*>("txtNumber"), "1a2-3");
  EXPECT_EQ(dlg.findChild<QLineEdit*>("txtNumber")->text(), "123");
  // "a" and "-" each beep and are dropped, leaving "123".
  EXPECT_EQ(s.ui.BeepCount(), 2);

  dlg.findChild<QLineEdit*>("txtNumber")->clear();
  s.ui.PushAnswer(plat::MsgResult::OK);
  dlg.cmdOK_Click();
  ASSERT_EQ(s.ui.Messages().size(), 1u);
  EXPECT_EQ(s.ui.Messages()[0], "Number cannot be blank.");
  EXPECT_TRUE(dlg.isVisible());

  // The "e" fails the digit check on OK, so the dialog does not close.
  dlg.findChild<QLineEdit*>("txtNumber")->setText("12e3");  // pasted
  dlg.cmdOK_Click();
  EXPECT_TRUE(dlg.isVisible());

  dlg.findChild<QLineEdit*>("txtNumber")->setText("42");
  QTest::keyClick(dlg.findChild<QLineEdit*>("txtNumber"), Qt::Key_Return);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.WasAccepted());

  // A separate dialog checks that Escape leaves WasAccepted false.
  frmEnterNumber second;
  second.show();
  QTest::keyClick(second.findChild<QLineEdit*>("txtNumber"), Qt::Key_Escape);
  EXPECT_FALSE(second.WasAccepted());
}

TEST(Gauge, EscapePressesCancelOnlyWhileEnabledAndNeverCloses) {
  Scripted s;
  ProgressController pc;
  // The controller gets a yield callback that does nothing.
  pc.SetYield([] {});
  frmGauge box(pc);
  pc.SetView(&box);
  // With a last argument of 0, Cancel starts disabled, so Escape must leave ProgressCancel at 0.
  pc.BeginProgress(1000, "Sorting", 0);
  EXPECT_TRUE(box.isVisible());
  EXPECT_FALSE(box.findChild<QPushButton*>("cmdCancel")->isEnabled());
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_EQ(pc.state.ProgressCancel, 0);
  EXPECT_TRUE(box.isVisible());
  box.close();
  // The close is ignored while the progress runs; only EndProgress hides the box.
  EXPECT_TRUE(box.isVisible()) << "no close box";
  pc.EndProgress();
  EXPECT_FALSE(box.isVisible());

  // With -1, Cancel is enabled: Escape presses it, setting ProgressCancel to -1 while the box
  // stays shown.
  pc.BeginProgress(1000, "Sorting", -1);
  QTest::keyClick(&box, Qt::Key_Escape);
  EXPECT_EQ(pc.state.ProgressCancel, -1);
  EXPECT_TRUE(box.isVisible());
  // The bar's maximum does not follow the 1000 given to BeginProgress.
  EXPECT_EQ(box.findChild<QProgressBar*>("Gauge1")->maximum(), 10000);  // 100.0 in hundredths
  pc.EndProgress();
}

// ShowSaving must show the box at once with the "Saving..." title, a blank field name and the
// entry number as text.
TEST(SavingBox, ShowsTheSaveWithoutWaiting) {
  frmBldIndex box;
  EXPECT_EQ(box.windowTitle(), "Building Index.....");
  for (const char* name : {"lblFieldName", "Label1", "lblRecNum"})
    EXPECT_NE(box.findChild<QLabel*>(name), nullptr) << name;
  EXPECT_EQ(box.findChild<QLabel*>("Label1")->text(), "Entry #");
  box.ShowSaving(12);
  EXPECT_TRUE(box.isVisible());
  EXPECT_EQ(box.windowTitle(), "Saving...");
  EXPECT_EQ(box.findChild<QLabel*>("lblFieldName")->text(), "");
  EXPECT_EQ(box.findChild<QLabel*>("lblRecNum")->text(), "12");
}

// (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. A form wider than the screen goes negative:
// (800 - 1000) / 2 = -100.
TEST(FormUtils, CenteringIsArithmeticAndMayGoNegative) {
  EXPECT_EQ(plat::CenteredOnScreen(1024, 768, 200, 100), (plat::FormPlace{412, 334}));
  EXPECT_EQ(plat::CenteredOnScreen(800, 600, 1000, 700), (plat::FormPlace{-100, -50}));
}

// Repeated PointerBusy calls need only one PointerDefault.
TEST(FormUtils, BusyPointerDoesNotNest) {
  Scripted s;
  PointerBusy();
  PointerBusy();
  EXPECT_TRUE(s.ui.IsBusy());
  PointerDefault();
  EXPECT_FALSE(s.ui.IsBusy());
}

// The QApplication must be built before any widget.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
