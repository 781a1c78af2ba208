// The name prompt as a user works it: the keys each mode lets through, an
// empty OK, Enter, Escape and the close box, a paste checked on OK, and a
// prompt as wide as its caption.
#include "frmEnterName.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Ui.h"
#include "forms/Prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace qiv;

namespace {
using Scripted = testsupport::ScriptedUiScope;
// Sends one typed character, whatever its key code.
void TypeChar(QWidget* w, QChar ch) {
  // A letter or digit below 128 gets its upper-case key code, as a real keypress would. Any other
  // character gets key 0, so only the event's text carries it.
  QKeyEvent press(QEvent::KeyPress, ch.isLetterOrNumber() && ch.unicode() < 128 ? int(ch.toUpper().unicode()) : 0,
                  Qt::NoModifier, QString(ch));
  QApplication::sendEvent(w, &press);
}
}  // namespace

// Each row types one key into a box already holding "AB". A key that passes is appended with no
// beep; a refused key leaves "AB" and beeps exactly once.
TEST(EnterName, KeyFilterPerMode) {
  struct Row {
    const char* mode;
    QChar key;
    bool passes;
  };
  // U+00E9 is a letter but not ASCII: modes 0 and 2 refuse it, and mode 1 takes it like the space
  // and punctuation.
  const Row rows[] = {
      {"0", ' ', false}, {"0", '-', false}, {"0", '.', false}, {"0", QChar(0xE9), false}, {"0", 'a', true},
      {"0", 'Z', true},  {"0", '7', true},  {"2", ' ', false}, {"2", QChar(0xE9), false}, {"2", 'q', true},
      {"1", ' ', true},  {"1", '-', true},  {"1", '.', true},  {"1", QChar(0xE9), true},
  };
  for (const Row& r : rows) {
    // A new scripted scope and dialog for each row keep one row's beeps from counting in the next.
    Scripted s;
    frmEnterName dlg;
    dlg.SetMode(r.mode);
    dlg.findChild<QLineEdit*>("txtName")->setText("AB");
    dlg.show();
    TypeChar(dlg.findChild<QLineEdit*>("txtName"), r.key);
    const QString expect = r.passes ? QString("AB") + r.key : QString("AB");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("txtName")->text(), expect)
        << "mode " << r.mode << " key " << int(r.key.unicode());
    EXPECT_EQ(s.ui.BeepCount(), r.passes ? 0 : 1) << "mode " << r.mode << " key " << int(r.key.unicode());
  }
}

// OK on an empty box. Modes 0 and 1 show one message, and the dialog stays open unaccepted. Mode 2
// closes accepted with an empty answer and no message.
TEST(EnterName, EmptyOkPerModeAndCaption) {
  struct Row {
    const char* mode;
    const char* caption;
    const char* message;
  };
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
    dlg.SetMode(r.mode);
    dlg.show();
    // The message box's reply is queued before OK, so the scripted UI has an answer ready when the
    // message appears.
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
      EXPECT_EQ(dlg.Answer(), QString(""));
    }
  }
}

TEST(EnterName, EnterAcceptsEscapeAndCloseBoxCancel) {
  Scripted s;
  {
    frmEnterName dlg;
    dlg.SetMode("0");
    dlg.show();
    // Return in the box acts as OK and closes the dialog with the typed text as its answer.
    QTest::keyClicks(dlg.findChild<QLineEdit*>("txtName"), "Books1");
    QTest::keyClick(dlg.findChild<QLineEdit*>("txtName"), Qt::Key_Return);
    EXPECT_TRUE(dlg.WasAccepted());
    EXPECT_EQ(dlg.Answer(), QString("Books1"));
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    frmEnterName dlg;
    dlg.SetMode("0");
    dlg.show();
    // Escape closes the dialog and leaves WasAccepted false.
    QTest::keyClick(dlg.findChild<QLineEdit*>("txtName"), Qt::Key_Escape);
    EXPECT_FALSE(dlg.WasAccepted());
    EXPECT_FALSE(dlg.isVisible());
  }
  {
    frmEnterName dlg;
    dlg.SetMode("2");
    dlg.show();
    dlg.cmdOK_Click();  // accepted (an empty answer is valid here) ...
    ASSERT_TRUE(dlg.WasAccepted());
    dlg.show();
    dlg.close();  // ... then shown again and closed by the close box
    // A close by the close box after an earlier accept clears WasAccepted, so the flag follows
    // only the last way the dialog closed.
    EXPECT_FALSE(dlg.WasAccepted());
  }
}

TEST(EnterName, PastedTextIsCheckedOnOk) {
  Scripted s;
  frmEnterName dlg;
  dlg.SetMode("0");
  dlg.show();
  dlg.findChild<QLineEdit*>("txtName")->setText("MY BOOKS");  // as a paste would put it there
  dlg.cmdOK_Click();
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_FALSE(dlg.WasAccepted());
  // A pasted space is refused with one beep and no message, and the dialog stays open.
  EXPECT_EQ(s.ui.BeepCount(), 1);
}

// CaptionWidth must be wider than the caption's bare text advance, and the shown dialog must be at
// least CaptionWidth wide.
TEST(EnterName, APromptIsAsWideAsItsCaption) {
  for (const char* caption : {"Search for Author", "Search for Published In The Year", "Enter New Report"}) {
    frmEnterName dlg;
    dlg.setWindowTitle(caption);
    dlg.findChild<QLabel*>("lblUserAction")->setText("Enter search criteria");
    dlg.show();
    EXPECT_GE(dlg.width(), dlg.CaptionWidth()) << caption;
    EXPECT_GT(dlg.CaptionWidth(), dlg.fontMetrics().horizontalAdvance(caption)) << caption;
  }
}

// A QApplication must exist before any dialog is built.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
