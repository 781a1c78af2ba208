#include "platform/FileOperation.h"
#include "platform/QtFileOperationUi.h"
#include "platform/QtFittingMessageBox.h"
#include "platform/QtFolderDialog.h"
#include "platform/QtUi.h"
#include "platform/QtUiTesting.h"
#include "platform/ScriptedUi.h"
#include "platform/SingleInstance.h"

#include "testsupport/Env.h"
#include "testsupport/Files.h"
#include "testsupport/LongName.h"
#include "testsupport/ReadOnly.h"
#include "testsupport/TempDir.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLayout>
#include <QTreeView>
#include <QScrollBar>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPrintDialog>
#include <QPrinter>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace plat;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_qt_tests";
  static char* argv[] = {name, nullptr};
  // Never destroyed: a static application would be torn down after the
  // toolkit's own statics (the file icons of the folder dialog) at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace

// A small form as the tools have them: a name field whose OK button checks
// that something was typed and says so through the UI services.
class frmExample : public QDialog {
  Q_OBJECT
public:
  frmExample() {
    setWindowTitle("Example");
    txtName = new QLineEdit(this);
    txtName->setObjectName("txtName");
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtName);
    layout->addWidget(cmdOK);
    connect(cmdOK, &QPushButton::clicked, this, &frmExample::cmdOK_Click);
  }
  void cmdOK_Click() {
    if (txtName->text().trimmed().isEmpty()) {
      Ui().MessageBox("Please enter a name.", "Example", MsgButtons::OK, MsgIcon::Exclamation);
      txtName->setFocus();
      return;
    }
    accept();
  }
  QLineEdit* txtName;
  QPushButton* cmdOK;
};

class ScriptedDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    ScriptDialogs(true);
  }
  void TearDown() override {
    ScriptDialogs(false);
    ClearDialogHandlers();
  }
};

TEST(PrinterSetup, TheConfirmButtonReadsOkNotPrint) {
  App();
  QPrinter printer;
  QPrintDialog dlg(&printer);
  plat::AsPrinterSetup(dlg);
  dlg.show();
  auto* box = dlg.findChild<QDialogButtonBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->button(QDialogButtonBox::Ok)->text(), "OK");
  for (QPushButton* b : dlg.findChildren<QPushButton*>()) EXPECT_NE(b->text().remove('&'), "Print");
  dlg.hide();
}

TEST_F(ScriptedDialogs, TheExampleDialogRunsHeadlessWithItsTranscript) {
  ScriptedUi ui;
  UiGuard guard(ui);
  ui.PushAnswer(MsgResult::OK);
  RegisterDialogHandler("frmExample", [](QDialog& d) {
    auto& form = static_cast<frmExample&>(d);
    form.cmdOK->click();  // empty: the form complains and stays open
    EXPECT_EQ(form.result(), QDialog::Rejected);
    form.txtName->setText("Ada");
    form.cmdOK->click();
    return form.result();
  });
  frmExample form;
  EXPECT_EQ(ShowModal(form), QDialog::Accepted);
  EXPECT_EQ(form.txtName->text(), "Ada");

  const auto& t = ui.Transcript();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].kind, "dialog");
  EXPECT_EQ(t[0].title, "Example");
  EXPECT_EQ(t[0].text, "frmExample");
  EXPECT_EQ(t[1].kind, "message");
  EXPECT_EQ(t[1].title, "Example");
  EXPECT_EQ(t[1].text, "Please enter a name.");
  EXPECT_EQ(t[1].buttons, MsgButtons::OK);
  EXPECT_EQ(t[1].icon, MsgIcon::Exclamation);
  EXPECT_EQ(t[1].answer, "OK");
  EXPECT_TRUE(ui.QueueEmpty());
}

TEST_F(ScriptedDialogs, AnObjectNameHandlerComesBeforeTheClassHandler) {
  ScriptedUi ui;
  UiGuard guard(ui);
  RegisterDialogHandler("frmExample", [](QDialog&) { return 7; });
  RegisterDialogHandler("frmExampleSecond", [](QDialog&) { return 8; });
  frmExample first;
  frmExample second;
  second.setObjectName("frmExampleSecond");
  EXPECT_EQ(ShowModal(first), 7);
  EXPECT_EQ(ShowModal(second), 8);
}

TEST_F(ScriptedDialogs, ADialogWithoutHandlerIsAFailure) {
  ScriptedUi ui;
  UiGuard guard(ui);
  std::vector<std::string> failures;
  ui.onUnexpected = [&](const std::string& what) { failures.push_back(what); };
  QDialog plain;
  plain.setWindowTitle("Lonely");
  EXPECT_EQ(ShowModal(plain), QDialog::Rejected);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("Lonely"), std::string::npos);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].answer, "unhandled");
}

// The file operation's Qt face: the replace question offers Yes to all,
// and Cancel in the progress dialog stops the work.
TEST_F(ScriptedDialogs, FileOperationAsksOnceForAllAndItsProgressCancels) {
  testsupport::TempDir dir{"qtfileop"};
  const std::string src = dir.path() + "/src", dst = dir.path() + "/dst";
  for (const char* name : {"a", "b"}) {
    testsupport::WriteFile(src + "/" + name, std::string("new ") + name);
    testsupport::WriteFile(dst + "/" + name, "old");
  }
  QtFileOperationUi face;
  SetFileOperationUi(&face);
  int asked = 0;
  QList<int> buttons;
  QStringList captions;
  int defaultButton = 0;
  RegisterDialogHandler("FileReplaceQuestion", [&](QDialog& d) {
    auto& box = static_cast<QMessageBox&>(d);
    ++asked;
    for (auto* b : box.buttons()) buttons << int(box.standardButton(b));
    for (auto* b : box.buttons()) captions << b->text();
    defaultButton = int(box.standardButton(box.defaultButton()));
    return int(QMessageBox::YesToAll);
  });
  auto r = RunFileOperation(FO_COPY, {src + "/a", src + "/b"}, dst);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(testsupport::ReadFile(dst + "/a"), "new a");
  EXPECT_EQ(testsupport::ReadFile(dst + "/b"), "new b");
  std::sort(buttons.begin(), buttons.end());
  QList<int> expected{int(QMessageBox::Yes), int(QMessageBox::YesToAll), int(QMessageBox::No),
                      int(QMessageBox::Cancel)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(buttons, expected);
  captions.sort();  // each with its own access key
  EXPECT_EQ(captions, (QStringList{"&Cancel", "&No", "&Yes", "Yes to &All"}));
  EXPECT_EQ(defaultButton, int(QMessageBox::Yes));

  // The user presses Cancel in the progress dialog: the move stops and the
  // file stays where it was.
  testsupport::WriteFile(src + "/c", "c");
  bool found = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FileOperationProgress") {
        found = true;
        w->findChild<QPushButton*>("butCancel")->click();
      }
  });
  r = RunFileOperation(FO_MOVE, {src + "/c"}, dst);
  EXPECT_TRUE(found);
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(std::filesystem::exists(src + "/c"));
  EXPECT_FALSE(std::filesystem::exists(dst + "/c"));
  SetFileOperationUi(nullptr);
}

// The progress appears while the work goes on, but never over a question:
// while the replace question or an error box waits for the user, the
// question stays the active window and takes the input.
TEST_F(ScriptedDialogs, FileOperationProgressNeverCoversAQuestion) {
  testsupport::TempDir dir{"qtfileopq"};
  const std::string src = dir.path() + "/src", dst = dir.path() + "/dst";
  for (const char* name : {"a", "b"}) {
    testsupport::WriteFile(src + "/" + name, "new");
    testsupport::WriteFile(dst + "/" + name, "old");
  }
  QtFileOperationUi face;
  face.SetShowDelay(0);  // the progress is due at once
  SetFileOperationUi(&face);
  auto progress = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FileOperationProgress") return w;
    return static_cast<QWidget*>(nullptr);
  };
  int asked = 0;
  RegisterDialogHandler("FileReplaceQuestion", [&](QDialog& box) {
    ++asked;
    box.show();
    // However long the user takes, nothing brings the progress over the box.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), &box);
    QWidget* p = progress();
    EXPECT_TRUE(p && p->isVisible()) << "the progress had appeared before the question";
    EXPECT_EQ(box.parentWidget(), p) << "the question stands over the progress";
    return int(QMessageBox::No);
  });
  const auto r = RunFileOperation(FO_COPY, {src + "/a", src + "/b"}, dst);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(testsupport::ReadFile(dst + "/a"), "old");
  EXPECT_EQ(face.Errors(), 0);
  SetFileOperationUi(nullptr);
}

// A failure's box offers Skip, Skip All and Cancel. Over the progress it
// does not block it: the progress's Cancel answers the box and ends the
// operation, so a copy of many files onto a folder that takes none needs
// neither a press per file nor a wait.
TEST_F(ScriptedDialogs, FileOperationErrorBoxSkipsAllOrIsCancelledFromTheProgress) {
  testsupport::TempDir dir{"qtfileoperr"};
  const std::string src = dir.path() + "/src", dst = dir.path() + "/dst";
  for (const char* name : {"a", "b"}) testsupport::WriteFile(src + "/" + name, name);
  std::filesystem::create_directories(dst);
  QtFileOperationUi face;
  SetFileOperationUi(&face);
  QStringList buttons;
  int shown = 0;
  RegisterDialogHandler("FileOperationError", [&](QDialog& d) {
    ++shown;
    for (auto* b : static_cast<QMessageBox&>(d).buttons()) buttons << b->text();
    d.findChild<QPushButton*>("butSkipAll")->click();
    return 0;
  });
  auto r = RunFileOperation(FO_COPY, {src + "/gone1", src + "/a", src + "/gone2"}, dst);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(r.errors, 2);
  EXPECT_FALSE(r.cancelled);
  EXPECT_TRUE(std::filesystem::exists(dst + "/a"));
  std::sort(buttons.begin(), buttons.end());
  EXPECT_EQ(buttons, (QStringList{"&Cancel", "&Skip", "Skip &All"}));  // each with its own access key

  face.SetShowDelay(0);
  std::filesystem::remove(dst + "/a");
  bool pressed = false, boxBlocked = true;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget *box = nullptr, *progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "FileOperationError" && w->isVisible()) box = w;
      if (w->objectName() == "FileOperationProgress" && w->isVisible()) progress = w;
    }
    if (!box || !progress || pressed) return;
    pressed = true;
    boxBlocked = QApplication::activeModalWidget() != progress;
    progress->findChild<QPushButton*>("butCancel")->click();
  });
  poll.start(0);
  r = RunFileOperation(FO_COPY, {src + "/a", src + "/gone", src + "/b"}, dst);
  poll.stop();
  EXPECT_TRUE(pressed) << "no box over the progress";
  EXPECT_FALSE(boxBlocked) << "the box blocks the progress";
  EXPECT_TRUE(r.cancelled);
  EXPECT_TRUE(std::filesystem::exists(dst + "/a"));
  EXPECT_FALSE(std::filesystem::exists(dst + "/b"));
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
  SetFileOperationUi(nullptr);
}

// A failure onto a read-only folder names the source and the folder, and
// long paths (a deep folder, a 255-byte name) wrap inside the box: it
// stays within the screen, its buttons in sight. The replace question
// wraps its paths as well.
TEST_F(ScriptedDialogs, FileOperationBoxesWrapLongPathsWithinTheScreen) {
  testsupport::TempDir dir{"qtfileopwrap"};
  std::string deep = dir.path();
  for (int i = 0; i < 6; ++i) deep += "/" + testsupport::LongName(40, "", i % 2);
  const std::string name = testsupport::LongName(255, ".txt");
  const std::string src = deep + "/" + name, dst = dir.path() + "/ReadOnly";
  testsupport::WriteFile(src, "new");
  std::filesystem::create_directories(dst);
  QtFileOperationUi face;
  SetFileOperationUi(&face);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::vector<QString> texts;
  const auto look = [&](QDialog& d) {
    d.show();
    QApplication::processEvents();
    EXPECT_LE(d.frameGeometry().width(), screen.width()) << d.objectName().toStdString();
    for (auto* b : d.findChildren<QPushButton*>())
      EXPECT_TRUE(screen.contains(b->mapToGlobal(b->rect().bottomRight())));
    auto& box = static_cast<QMessageBox&>(d);  // the whole text, shortened or not
    texts.push_back(box.detailedText().isEmpty() ? box.text().remove(QChar(0x200B)) : box.detailedText());
  };
  RegisterDialogHandler("FileOperationError", [&](QDialog& d) {
    look(d);
    return int(QMessageBox::Cancel);
  });
  RegisterDialogHandler("FileReplaceQuestion", [&](QDialog& d) {
    look(d);
    return int(QMessageBox::No);
  });
  {
    testsupport::ReadOnlyPath ro(dst);
    ASSERT_EQ(ro.Error(), "");
    RunFileOperation(FO_COPY, {src}, dst);
  }
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].startsWith(QString::fromStdString("Cannot copy \"" + src + "\" to \"" + dst + "\": ")))
      << texts[0].toStdString();
  testsupport::WriteFile(deep + "/again/" + name, "old");
  RunFileOperation(FO_COPY, {src}, deep + "/again");
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[1].indexOf(QString::fromStdString(deep + "/again/" + name)), -1) << texts[1].toStdString();
  SetFileOperationUi(nullptr);
}

// One large file: the bar moves within it instead of staying at 0 %.
TEST_F(ScriptedDialogs, FileOperationProgressCountsBytesWithinAFile) {
  testsupport::TempDir dir{"qtfileopbig"};
  const std::string src = dir.path() + "/big", dst = dir.path() + "/dst";
  testsupport::WriteFile(src, std::string(4 << 20, 'x'));
  std::filesystem::create_directories(dst);
  QtFileOperationUi face;
  face.SetShowDelay(0);
  SetFileOperationUi(&face);
  std::vector<int> seen;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "FileOperationProgress")
        if (auto* bar = w->findChild<QProgressBar*>()) seen.push_back(bar->value() * 100 / bar->maximum());
  });
  poll.start(0);
  const auto r = RunFileOperation(FO_COPY, {src}, dst);
  poll.stop();
  EXPECT_TRUE(r.ok);
  ASSERT_FALSE(seen.empty());
  const int most = *std::max_element(seen.begin(), seen.end());
  EXPECT_GE(most, 50) << "the bar stood still inside the file";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  SetFileOperationUi(nullptr);
}

TEST(QtUi, MessageBoxShowsTheSetItsIconAndDefaultButton) {
  App();
  QtUiServices services;
  QString title;
  QList<int> shown;
  int defaultShown = 0;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    QMessageBox* box = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) box = b;
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    icon = box->icon();
    for (auto* b : box->buttons()) shown << int(box->standardButton(b));
    defaultShown = int(box->standardButton(box->defaultButton()));
    box->defaultButton()->click();
  });
  EXPECT_EQ(services.MessageBox("Save changes?", "Qiv", MsgButtons::YesNoCancel, MsgIcon::Question, 2), MsgResult::No);
  EXPECT_EQ(title, "Qiv");
  EXPECT_EQ(icon, QMessageBox::Question);
  std::sort(shown.begin(), shown.end());
  QList<int> expected{int(QMessageBox::Yes), int(QMessageBox::No), int(QMessageBox::Cancel)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(defaultShown, int(QMessageBox::No));
}

// The desktop's opener is whatever "xdg-open" PATH finds: here a stand-in
// that notes what it was given and ends as the test says.
namespace {

// A path of about `bytes` bytes of folders named with `letter`.
std::string LongPath(size_t bytes, const std::string& letter) {
  std::string path;
  while (path.size() + 1 + 40 * letter.size() <= bytes) {
    path += "/";
    for (int i = 0; i < 40; ++i) path += letter;
  }
  return path + "/" + std::string(bytes - path.size() - 1, 'f');
}

QMessageBox* BoxInFront() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) return b;
  return nullptr;
}

// Every button of the box on the screen, usable and reached by Tab; the
// box itself, and its details when open, within the screen.
void ExpectInSight(QMessageBox& box, const QRect& room) {
  EXPECT_TRUE(room.contains(box.frameGeometry()))
      << box.frameGeometry().width() << "x" << box.frameGeometry().height() << " at " << box.frameGeometry().y();
  for (QAbstractButton* b : box.findChildren<QAbstractButton*>()) {
    if (!b->isVisible()) continue;
    EXPECT_TRUE(room.contains(QRect(b->mapToGlobal(QPoint()), b->size()))) << b->text().toStdString();
    EXPECT_TRUE(b->isEnabled() && (b->focusPolicy() & Qt::TabFocus)) << b->text().toStdString();
  }
}

// Looks at the box in front: it fits the screen with its details closed
// and open, and holds the whole text, shown or in its details. Then
// answers it by the keyboard (Escape).
void LookAtTheBoxAndEscape(const QString& whole, bool& looked) {
  QMessageBox* box = BoxInFront();
  ASSERT_NE(box, nullptr);
  looked = true;
  const QRect room = box->screen()->availableGeometry();
  ExpectInSight(*box, room);
  EXPECT_NEAR(box->frameGeometry().center().y(), room.center().y(), 2) << "placed for the size it has";
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  const QString shown = box->detailedText().isEmpty() ? box->text().remove(QChar(0x200B)) : box->detailedText();
  EXPECT_EQ(shown, whole);
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QMessageBox::ActionRole) {
      b->click();  // the details open
      QApplication::processEvents();
      ExpectInSight(*box, room);
      b->click();
    }
  QTest::keyClick(box, Qt::Key_Escape);
}

}  // namespace

// A box that shows paths as long as a system allows (4,095 bytes, a
// favourite of 4,904) or a great many lines fits the screen with every
// button in sight and reached by the keyboard, and the whole text stays
// with the user.
TEST(QtUi, BoxesOfAnyLengthFitTheScreen) {
  App();
  QtUiServices services;
  QtFileOperationUi face;
  const QString longest = QString::fromStdString(LongPath(4095, "a"));
  const QString wide = QString::fromStdString(LongPath(4095, "\xF0\x9D\x84\x9E"));  // four-byte characters
  const QString favourite = QString::fromStdString(LongPath(4904, "W"));
  QStringList lines;
  for (int i = 0; i < 2000; ++i) lines << QStringLiteral("missing file %1.txt").arg(i);
  struct Case {
    const char* what;
    QString whole;
    std::function<void(const std::string&)> show;
  };
  const Case cases[] = {
      {"the path is too long", "Cannot open \"" + favourite + "\": the path is too long for the system.",
       [&](const std::string& t) {
         EXPECT_EQ(services.MessageBox(t, "vantro", MsgButtons::OK, MsgIcon::Critical, 1), MsgResult::OK);
       }},
      {"a question with four-byte characters", "Remove \"" + wide + "\"?",
       [&](const std::string& t) {
         EXPECT_EQ(services.MessageBox(t, "", MsgButtons::YesNo, MsgIcon::Question, 1), MsgResult::No);
       }},
      {"many lines", lines.join('\n'),
       [&](const std::string& t) { services.MessageBox(t, "", MsgButtons::OK, MsgIcon::Critical, 1); }},
      {"a failed copy", "Cannot copy \"" + wide + "\" to \"" + longest + "\": Read-only file system.",
       [&](const std::string& t) {
         EXPECT_EQ(face.ShowError(t, "Error Copying File or Folder"), ErrorAnswer::Cancel);
       }},
      {"the replace question", "The folder already holds \"" + longest + "\".\n\nReplace it with \"" + wide + "\"?",
       [&](const std::string&) { EXPECT_EQ(face.AskReplace(S(longest), S(wide)), ReplaceAnswer::Cancel); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool looked = false;
    QTimer::singleShot(0, [&] { LookAtTheBoxAndEscape(c.whole, looked); });
    c.show(S(c.whole));
    EXPECT_TRUE(looked);
  }
}

// What a box leaves out of a text too long for it goes from the middle of
// a run, a line or the lines, never from inside a character.
TEST(QtUi, BoxTextsAreShortenedInTheMiddleBetweenCharacters) {
  const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");  // two UTF-16 units
  const QString accented = QString::fromUtf8("e\xCC\x81");     // a letter and its mark
  const QString ellipsis(QChar(0x2026));
  struct Row {
    QString text;
    int most;
    QString expected;
  };
  const Row rows[] = {
      {"short words stay", 16, "short words stay"},
      {"/abcdefghijklmnopqrstuvwxyz0123456789 end", 16, "/abcdef" + ellipsis + "23456789 end"},
      {clef.repeated(40), 16, clef.repeated(3) + ellipsis + clef.repeated(4)},
      {accented.repeated(40), 16, accented.repeated(3) + ellipsis + accented.repeated(4)},
      {"ab cd ef gh ij kl mn op qr st uv wx yz", 8, "ab cd ef gh ij " + ellipsis + "p qr st uv wx yz"},
      {"1\n2\n3\n4\n5\n6\n7", 16, "1\n" + ellipsis + "\n6\n7"},
  };
  for (const Row& r : rows) EXPECT_EQ(ShortenedForBox(r.text, r.most), r.expected) << r.text.toStdString();
}

class DesktopOpener : public ::testing::Test {
protected:
  void SetUp() override { App(); }
  void Opener(const std::string& body) {
    testsupport::WriteFile(bin / "xdg-open", "#!/bin/sh\n" + body);
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  }
  std::string Handed() const { return testsupport::Exists(log) ? testsupport::ReadFile(log) : std::string(); }
  testsupport::TempDir dir{"opener"};
  std::filesystem::path bin = std::filesystem::path(dir.path()) / "bin";
  std::string log = dir / "handed";
  testsupport::ScopedEnv path{"PATH", bin.string()};
  QtUiServices services;
};

TEST_F(DesktopOpener, TheOpenersExitStatusIsTheAnswer) {
  struct Case {
    const char* what;
    const char* exit;  // nullptr: there is no opener at all
    std::string address;
    bool opened;
    std::string handed;
  };
  const std::string page = dir / "help/a page.html";
  const Case cases[] = {
      {"opened", "0", page, true, "file://" + dir.path() + "/help/a%20page.html\n"},
      {"a web address", "0", "https://example.invalid/x?a=1", true, "https://example.invalid/x?a=1\n"},
      {"nothing handles it", "3", "mailto:someone@example.invalid", false, "mailto:someone@example.invalid\n"},
      {"no opener", nullptr, page, false, ""},
      {"not an address", "0", "no scheme here", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(bin / "xdg-open");
    std::filesystem::remove(log);
    if (c.exit) Opener("echo \"$1\" >> '" + log + "'\nexit " + c.exit + "\n");
    EXPECT_EQ(services.OpenWithDesktop(c.address), c.opened);
    EXPECT_EQ(Handed(), c.handed);
  }
}

// The windows keep answering while the opener runs: here the opener ends
// only when an event of the window's queue has run.
TEST_F(DesktopOpener, WindowsKeepAnsweringWhileTheOpenerRuns) {
  const std::string fifo = dir / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, so the open itself never blocks.
  Opener("exec 3<>'" + fifo + "'\nread -r line <&3 || exit 9\n[ \"$line\" = go ] || exit 8\n");
  QObject scope;  // the timer goes with the test
  QTimer::singleShot(0, &scope, [&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "go\n", 3), 3);
    ::close(fd);
  });
  EXPECT_TRUE(services.OpenWithDesktop("https://example.invalid/"));
}

// An opener that stays (until the viewer it started closes) does not keep
// an ending program alive.
TEST_F(DesktopOpener, QuittingEndsTheWaitWithoutAMessage) {
  const std::string fifo = dir / "go";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Opener("exec 3<>'" + fifo + "'\nread -r line <&3\nexit 3\n");
  bool opened = false, returned = false;
  QObject scope;
  QTimer::singleShot(0, &scope, [&] {
    QTimer::singleShot(0, &scope, [] { QCoreApplication::quit(); });
    opened = services.OpenWithDesktop("https://example.invalid/");
    returned = true;
  });
  App().exec();
  EXPECT_TRUE(returned);
  ASSERT_TRUE(opened);
  // Let the stand-in go (it was started: it opens its end).
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "go\n", 3), 3);
  ::close(fd);
}

TEST(QtUi, TheBusyPointerDoesNotNest) {
  App();
  QtUiServices services;
  services.SetBusy(true);
  services.SetBusy(true);
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  services.SetBusy(false);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(services.IsBusy());
}

// The file dialogs' Size, Type and Date Modified columns show their
// captions and a late date in the locale's writing without cutting them.
// Every caption of the file dialog that leads to a control has an access
// key of its own.
TEST(QtUi, FileDialogCaptionsHaveAccessKeys) {
  App();
  QtUiServices services;
  QStringList captions;
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<QFileDialog*>(w);
      if (!dlg || !dlg->isVisible()) continue;
      for (auto* label : dlg->findChildren<QLabel*>())
        if (label->buddy()) captions << label->text();
      dlg->reject();
    }
  });
  plat::FileDialogRequest req;
  req.title = "Export";
  req.filter = "Registry files (*.reg)";
  req.save = true;
  EXPECT_TRUE(services.FileDialog(req).empty());
  captions.sort();
  EXPECT_EQ(captions, (QStringList{"File &name:", "Files of &type:"}));
}

TEST(QtUi, FileDialogColumnsFitTheirCaptionsAndDates) {
  App();
  QFileDialog dlg;
  dlg.setOption(QFileDialog::DontUseNativeDialog);
  dlg.setViewMode(QFileDialog::Detail);
  FitFileDialogColumns(dlg);
  auto* tree = dlg.findChild<QTreeView*>("treeView");
  ASSERT_NE(tree, nullptr);
  QHeaderView* h = tree->header();
  const QFontMetrics fm(tree->font()), hfm(h->font());
  const QDateTime late(QDate(2026, 9, 30), QTime(23, 59, 59));
  for (int c = 1; c <= 3; ++c) {
    const QString caption = h->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GT(h->sectionSize(c), hfm.horizontalAdvance(caption)) << caption.toStdString();
  }
  for (const QString& date : {QLocale().toString(late, QLocale::ShortFormat), QStringLiteral("30 Sep 2026 23:59:59")})
    EXPECT_GT(h->sectionSize(3), fm.horizontalAdvance(date)) << date.toStdString();
}

TEST(QtUi, CodePageConversionsAtTheBoundary) {
  EXPECT_EQ(FromAnsi("M\xFC"
                     "nchen \x80"),
            QString::fromUtf8("München €"));
  EXPECT_EQ(ToAnsi(QString::fromUtf8("Straße 漢")),
            "Stra\xDF"
            "e ?");
  EXPECT_EQ(FromOem("\xC9\xCD\xBB"), QString::fromUtf8("╔═╗"));
  EXPECT_EQ(ToOem(QString::fromUtf8("é€")), "\x82?");
}

class FolderDialogs : public ScriptedDialogs {
protected:
  void SetUp() override {
    ScriptedDialogs::SetUp();
    dir_ = tmp_.path();
    std::filesystem::create_directories(dir_ + "/a/deep");
    std::filesystem::create_directories(dir_ + "/b");
  }
  void TearDown() override { ScriptedDialogs::TearDown(); }
  FolderDialogRequest Request() {
    FolderDialogRequest req;
    req.title = "Pick one";
    req.root = dir_;
    req.start = dir_ + "/a/deep";
    req.extra = FolderDialogExtra::CheckBox;
    req.extraCaption = "Include &Subfolders";
    req.onSelectionChanged = [this](FolderDialogHost& h, const std::string& path) {
      seen_.push_back(path);
      h.SetStatusText("at " + path);
    };
    return req;
  }
  testsupport::TempDir tmp_{"platform-folders"};
  std::string dir_;
  std::vector<std::string> seen_;
};

TEST_F(FolderDialogs, TheCheckBoxSitsLeftOfOKAndCountsOnlyOnOK) {
  QtUiServices ui;
  UiGuard guard(ui);
  for (const bool pressOK : {true, false}) {
    seen_.clear();
    bool initialized = false;
    auto req = Request();
    req.onInitialized = [&](FolderDialogHost& h) {
      initialized = true;
      EXPECT_EQ(h.Selection(), dir_ + "/a/deep");  // selected before the callback
    };
    RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
      auto& dlg = static_cast<QtFolderDialog&>(d);
      dlg.layout()->activate();
      EXPECT_EQ(dlg.titleLabel()->text(), "Pick one");
      EXPECT_EQ(dlg.statusLine()->text(), QString::fromStdString("at " + dir_ + "/a/deep"));
      QAbstractButton* box = dlg.extraControl();
      EXPECT_EQ(box->text(), "Include &Subfolders");
      EXPECT_FALSE(box->isChecked());
      EXPECT_LT(box->geometry().right(), dlg.okButton()->geometry().left());
      EXPECT_NEAR(box->geometry().center().y(), dlg.okButton()->geometry().center().y(), 2);
      EXPECT_LT(box->geometry().left(), dlg.width() / 4);
      dlg.SetSelection("/");  // outside the tree: nothing changes
      EXPECT_EQ(dlg.Selection(), dir_ + "/a/deep");
      box->click();
      dlg.SetSelection(dir_ + "/b");
      EXPECT_TRUE(dlg.OKEnabled());
      (pressOK ? dlg.okButton() : dlg.cancelButton())->click();
      return dlg.result();
    });
    const FolderDialogResult r = ui.BrowseForFolder(req);
    EXPECT_TRUE(initialized);
    EXPECT_EQ(r.ok, pressOK);
    EXPECT_EQ(r.path, pressOK ? dir_ + "/b" : "");
    EXPECT_EQ(r.extraChecked, pressOK);  // Cancel keeps the request's value
    EXPECT_EQ(seen_, (std::vector<std::string>{dir_ + "/a/deep", dir_ + "/b"}));
  }
}

// A status line of a path as long as a system allows leaves the dialog
// within the screen, its buttons in sight; the path is whole in it and
// scrolls, its end (the folder's name) in view.
TEST_F(FolderDialogs, ALongStatusLineKeepsTheDialogWithinTheScreen) {
  QtUiServices ui;
  UiGuard guard(ui);
  const std::string whole = LongPath(4095, "W");
  auto req = Request();
  req.statusText = true;
  req.onSelectionChanged = [&](FolderDialogHost& h, const std::string&) { h.SetStatusText(whole); };
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    dlg.show();
    QApplication::processEvents();
    const QRect room = dlg.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dlg.frameGeometry()))
        << dlg.frameGeometry().width() << "x" << dlg.frameGeometry().height();
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(dlg.okButton()), static_cast<QAbstractButton*>(dlg.cancelButton())})
      EXPECT_TRUE(room.contains(QRect(b->mapToGlobal(QPoint()), b->size()))) << b->text().toStdString();
    QWidget* status = dlg.findChild<QWidget*>("txtStatus");
    EXPECT_TRUE(status && status->property("text").toString() == QString::fromStdString(whole));
    EXPECT_TRUE(status && (status->focusPolicy() & Qt::TabFocus)) << "the keyboard reaches the whole path";
    EXPECT_EQ(dlg.focusWidget(), dlg.tree()) << "the tree takes the keys first";
    dlg.cancelButton()->click();
    return dlg.result();
  });
  EXPECT_FALSE(ui.BrowseForFolder(req).ok);
}

TEST_F(FolderDialogs, CallbacksSteerOKTheStatusAndThePushButton) {
  QtUiServices ui;
  UiGuard guard(ui);
  auto req = Request();
  req.extra = FolderDialogExtra::PushButton;
  req.extraCaption = "New";
  req.extraWidth = 0;  // below 1: the default width
  int clicks = 0;
  req.onSelectionChanged = [&](FolderDialogHost& h, const std::string& path) {
    const bool inB = path == dir_ + "/b";
    h.EnableOK(!inB);  // a caller may refuse a folder
    h.SetExtraEnabled(inB);
    h.SetStatusText(inB ? "" : path);
  };
  req.onExtraClick = [&](FolderDialogHost& h) {
    ++clicks;
    h.SetExtraCaption("Again");
  };
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    QAbstractButton* button = dlg.extraControl();
    EXPECT_EQ(button->width(), 75 * dlg.logicalDpiX() / 96);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(dlg.tree()->model()->rowCount(dlg.tree()->rootIndex()), 1);  // the root alone on top
    QAbstractItemModelTester tester(dlg.tree()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    dlg.SetSelection(dir_ + "/b");
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    EXPECT_TRUE(dlg.statusLine()->text().isEmpty());
    button->click();
    EXPECT_EQ(button->text(), "Again");
    dlg.accept();  // OK is disabled: accepting anyway chooses nothing
    return dlg.result();
  });
  const FolderDialogResult r = ui.BrowseForFolder(req);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(clicks, 1);
}

// The desktop root: home, "/" and the disks on top, so any folder can be
// reached; hidden folders only on request; no arrow on a folder without
// subfolders.
TEST_F(FolderDialogs, TheDesktopReachesTheWholeFileSystem) {
  const std::string home = dir_ + "/home";
  std::filesystem::create_directories(home + "/visible");
  std::filesystem::create_directories(home + "/.hidden/inner");
  std::filesystem::create_directories(dir_ + "/outside/x");
  testsupport::WriteFile(home + "/file.db-wal", "not a folder");
  testsupport::ScopedEnv homeEnv("HOME", home.c_str());
  QtUiServices ui;
  UiGuard guard(ui);
  FolderDialogRequest req;
  req.title = "Pick";
  req.root = kDesktopRoot;
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    QAbstractItemModel* m = dlg.tree()->model();
    EXPECT_EQ(dlg.Selection(), home);  // the desktop starts at home
    EXPECT_GE(m->rowCount(), 2);
    if (m->rowCount() < 2) return 0;
    const QModelIndex top = m->index(0, 0), fs = m->index(1, 0);
    EXPECT_EQ(top.data().toString(), "Home");
    EXPECT_EQ(top.data(Qt::ToolTipRole).toString().toStdString(), home);
    EXPECT_EQ(fs.data().toString(), "File System");
    EXPECT_EQ(fs.data(Qt::ToolTipRole).toString(), "/");

    // Home lists its one visible folder (no files), which has no arrow.
    EXPECT_TRUE(m->hasChildren(top));
    if (m->canFetchMore(top)) m->fetchMore(top);
    EXPECT_EQ(m->rowCount(top), 1);
    EXPECT_EQ(m->index(0, 0, top).data().toString(), "visible");
    EXPECT_FALSE(m->hasChildren(m->index(0, 0, top)));

    // Outside home, through "/".
    dlg.SetSelection(dir_ + "/outside/x");
    EXPECT_EQ(dlg.Selection(), dir_ + "/outside/x");
    EXPECT_TRUE(dlg.OKEnabled());

    dlg.SetSelection(home + "/.hidden/inner");
    EXPECT_EQ(dlg.Selection(), dir_ + "/outside/x");  // hidden: not in the tree
    dlg.hiddenBox()->click();
    dlg.SetSelection(home + "/.hidden/inner");
    EXPECT_EQ(dlg.Selection(), home + "/.hidden/inner");
    dlg.hiddenBox()->click();  // hidden again: the nearest shown folder
    EXPECT_EQ(dlg.Selection(), home);
    dlg.okButton()->click();
    return dlg.result();
  });
  const FolderDialogResult r = ui.BrowseForFolder(req);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.path, home);
}

// A folder whose name is not UTF-8 (from an old disk or an archive) is
// listed beside its siblings, its bytes shown escaped, and choosing it
// returns its real path; a folder holding only such a folder has an arrow.
TEST_F(FolderDialogs, ANameThatIsNotUtf8IsListedAndChosenByItsBytes) {
  const std::string odd = dir_ + "/b/caf\xe9", only = dir_ + "/only";
  std::filesystem::create_directories(odd);
  std::filesystem::create_directories(dir_ + "/b/cafe");
  std::filesystem::create_directories(only + "/\xff\xfe");
  QtUiServices ui;
  UiGuard guard(ui);
  auto req = Request();
  req.start = dir_ + "/b";
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    QAbstractItemModel* m = dlg.tree()->model();
    const QModelIndex b = dlg.tree()->currentIndex();
    if (m->canFetchMore(b)) m->fetchMore(b);
    QStringList shown;
    for (int r = 0; r < m->rowCount(b); ++r) shown << m->index(r, 0, b).data().toString();
    const int oddRow = int(shown.indexOf("caf\\xe9"));
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"caf\\xe9", "cafe"}));
    const QModelIndex onlyRow = m->index(2, 0, m->index(0, 0));  // a, b, only
    EXPECT_EQ(onlyRow.data().toString(), "only");
    EXPECT_TRUE(m->hasChildren(onlyRow));
    dlg.SetSelection(only + "/\xff\xfe");
    EXPECT_EQ(dlg.Selection(), only + "/\xff\xfe");
    if (oddRow >= 0) dlg.tree()->setCurrentIndex(m->index(oddRow, 0, b));
    EXPECT_TRUE(dlg.OKEnabled());
    EXPECT_EQ(dlg.statusLine()->text().toStdString(), "at " + dir_ + "/b/caf\\xe9");
    dlg.okButton()->click();
    return dlg.result();
  });
  const FolderDialogResult r = ui.BrowseForFolder(req);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.path, odd);
  EXPECT_EQ(seen_.back(), odd);
}

// A chain of folders d1/d2/... `depth` deep below top; returns the deepest.
std::string Chain(const std::string& top, int depth) {
  std::string at = top;
  for (int i = 1; i <= depth; ++i) at += "/d" + std::to_string(i);
  std::filesystem::create_directories(at);
  return at;
}

// Whether path lies on the way from the tree's top down to deep.
bool OnTheWay(const std::string& path, const std::string& deep) {
  return !path.empty() && deep.rfind(path, 0) == 0 && (path.size() == deep.size() || deep[path.size()] == '/');
}

// A row is in sight when its arrow and the start of its name lie within
// the view, where a click lands on them.
QPoint ArrowOf(QTreeView* tree, const QModelIndex& i) {
  const QRect r = tree->visualRect(i);
  return {r.left() - tree->indentation() / 2, r.center().y()};
}
QPoint NameOf(QTreeView* tree, const QModelIndex& i) {
  const QRect r = tree->visualRect(i);
  return {r.left() + 8, r.center().y()};
}
bool InSight(QTreeView* tree, const QModelIndex& i) {
  const QRect view = tree->viewport()->rect();
  return i.isValid() && view.contains(ArrowOf(tree, i)) && view.contains(NameOf(tree, i));
}

// A folder 30 deep is reached with Right alone (each press opens the
// current folder or moves into its first), at the dialog's own size and
// at a small one: the selection never leaves the way down, OK stays on,
// the status line follows, and the current row stays in sight.
TEST_F(FolderDialogs, TheKeysReachAFolderThirtyDeepAtAnySize) {
  const std::string top = dir_ + "/c", deep = Chain(top, 30);
  for (const QSize size : {QSize(), QSize(200, 240)}) {
    QtUiServices ui;
    UiGuard guard(ui);
    auto req = Request();
    req.root = top;
    req.start = top;
    RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
      auto& dlg = static_cast<QtFolderDialog&>(d);
      if (size.isValid()) dlg.resize(size);
      dlg.show();
      QApplication::processEvents();
      std::string was = dlg.Selection();
      for (int press = 0; press < 2 * 30 && was != deep; ++press) {
        QTest::keyClick(dlg.tree(), Qt::Key_Right);
        const std::string now = dlg.Selection();
        const bool onward = OnTheWay(now, deep) && now.size() >= was.size() && dlg.OKEnabled() &&
                            dlg.statusLine()->text().toStdString() == "at " + now &&
                            InSight(dlg.tree(), dlg.tree()->currentIndex());
        if (!onward) {
          ADD_FAILURE() << "after " << was.substr(top.size()) << " at width " << dlg.width() << ": \""
                        << now.substr(std::min(now.size(), top.size())) << "\", OK " << dlg.OKEnabled();
          break;
        }
        was = now;
      }
      dlg.okButton()->click();
      return dlg.result();
    });
    const FolderDialogResult r = ui.BrowseForFolder(req);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.path, deep);
  }
}

// The same folder by the mouse at the dialog's size: each folder opened
// with a click on its arrow, the next one clicked on its name, the scroll
// bars moved first where the row lies beyond the view.
TEST_F(FolderDialogs, TheMouseReachesAFolderThirtyDeep) {
  const std::string top = dir_ + "/c", deep = Chain(top, 30);
  QtUiServices ui;
  UiGuard guard(ui);
  auto req = Request();
  req.root = top;
  req.start = top;
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    QTreeView* tree = dlg.tree();
    dlg.show();
    QApplication::processEvents();
    std::string want = top;
    for (int level = 1; level <= 30; ++level) {
      const QModelIndex at = tree->currentIndex();
      if (!InSight(tree, at)) break;
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ArrowOf(tree, at));
      const QModelIndex next = tree->model()->index(0, 0, at);
      EXPECT_TRUE(tree->isExpanded(at)) << level;
      tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());  // the chain ends at the bottom
      QScrollBar* across = tree->horizontalScrollBar();
      const int beyond = NameOf(tree, next).x() + 8 - tree->viewport()->width();
      if (beyond > 0) across->setValue(across->value() + beyond);
      if (!InSight(tree, next)) {
        ADD_FAILURE() << "d" << level << " is out of reach: its name at " << NameOf(tree, next).x() << " in a view "
                      << tree->viewport()->width() << " wide, scrolled " << across->value() << " of "
                      << across->maximum();
        break;
      }
      QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, NameOf(tree, next));
      want += "/d" + std::to_string(level);
      EXPECT_EQ(dlg.Selection(), want);
    }
    EXPECT_EQ(dlg.Selection(), deep);

    // The top selected, closed and opened again: the folders below show
    // open as they were, and the deepest is reached from there.
    tree->verticalScrollBar()->setValue(0);
    tree->horizontalScrollBar()->setValue(0);
    const QModelIndex head = tree->model()->index(0, 0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, NameOf(tree, head));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ArrowOf(tree, head));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ArrowOf(tree, head));
    EXPECT_EQ(dlg.Selection(), top);
    tree->verticalScrollBar()->setValue(tree->verticalScrollBar()->maximum());
    QModelIndex last = head;
    while (tree->model()->rowCount(last) > 0) last = tree->model()->index(0, 0, last);
    QScrollBar* across = tree->horizontalScrollBar();
    across->setValue(std::min(across->maximum(), NameOf(tree, last).x() + 8 - tree->viewport()->width()));
    EXPECT_TRUE(InSight(tree, last)) << "the deepest row, scrolled " << across->value() << " of " << across->maximum();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, NameOf(tree, last));
    EXPECT_EQ(dlg.Selection(), deep);
    dlg.okButton()->click();
    return dlg.result();
  });
  EXPECT_EQ(ui.BrowseForFolder(req).path, deep);
}

// A folder removed (or replaced by a file) after it was selected: OK says
// so, takes nothing, drops its row and selects the nearest folder still
// there; OK then takes that one.
TEST_F(FolderDialogs, OKSaysTheSelectedFolderIsGoneAndTakesNothing) {
  for (const bool byAFile : {false, true}) {
    std::filesystem::create_directories(dir_ + "/b");
    ScriptedUi said;
    UiGuard guard(said);
    said.PushAnswer(MsgResult::OK);
    QtUiServices ui;
    auto req = Request();
    req.start = dir_ + "/b";
    RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
      auto& dlg = static_cast<QtFolderDialog&>(d);
      QAbstractItemModelTester tester(dlg.tree()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
      EXPECT_TRUE(dlg.OKEnabled());
      std::filesystem::remove(dir_ + "/b");
      if (byAFile) testsupport::WriteFile(dir_ + "/b", "a file now");
      dlg.okButton()->click();
      EXPECT_EQ(dlg.result(), QDialog::Rejected) << "the dialog stays open";
      EXPECT_EQ(dlg.Selection(), dir_);
      const QModelIndex top = dlg.tree()->model()->index(0, 0);
      EXPECT_EQ(dlg.tree()->model()->rowCount(top), 1) << "only a is listed";
      dlg.okButton()->click();
      return dlg.result();
    });
    const FolderDialogResult r = ui.BrowseForFolder(req);
    EXPECT_EQ(r.path, dir_);
    ASSERT_EQ(said.Messages().size(), 1u);
    EXPECT_EQ(said.Messages()[0], dir_ + "/b\n\nThis folder is not there any more. Choose another folder.");
    std::filesystem::remove_all(dir_ + "/b");
  }
}

// A folder made while the dialog is open shows once its parent is opened
// again (closed and opened, by the keys), at its place in the order, and
// so does one made in a folder left open below it; a folder removed
// meanwhile leaves, the rows after it moving up; a folder that had none
// gets its arrow, and a click on it opens it.
TEST_F(FolderDialogs, OpeningAFolderListsItAgain) {
  std::filesystem::create_directories(dir_ + "/a/Alpha");
  std::filesystem::create_directories(dir_ + "/a/deep/inner");
  QtUiServices ui;
  UiGuard guard(ui);
  auto req = Request();
  req.start = dir_ + "/a/deep/inner";
  RegisterDialogHandler("FolderDialog", [&](QDialog& d) {
    auto& dlg = static_cast<QtFolderDialog&>(d);
    QTreeView* tree = dlg.tree();
    QAbstractItemModel* m = tree->model();
    QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const auto names = [&](const QModelIndex& i) {
      QStringList out;
      for (int r = 0; r < m->rowCount(i); ++r) out << m->index(r, 0, i).data().toString();
      return out;
    };
    dlg.SetSelection(dir_ + "/a");
    const QModelIndex a = tree->currentIndex();
    EXPECT_EQ(names(a), (QStringList{"Alpha", "deep"}));
    for (const char* made : {"/a/Bee", "/a/zed", "/a/Mid", "/a/Apple", "/a/deep/newer", "/b/inner"})
      std::filesystem::create_directories(dir_ + made);
    std::filesystem::remove(dir_ + "/a/Alpha");
    QTest::keyClick(tree, Qt::Key_Left);   // a closes
    QTest::keyClick(tree, Qt::Key_Right);  // and opens again
    EXPECT_EQ(names(a), (QStringList{"Apple", "Bee", "deep", "Mid", "zed"}));
    const QModelIndex deep = m->index(2, 0, a);
    EXPECT_EQ(m->index(0, 0, deep).parent(), deep);
    EXPECT_EQ(names(deep), (QStringList{"inner", "newer"})) << "open below a, listed with it";

    dlg.SetSelection(dir_ + "/b");
    QTest::keyClick(tree, Qt::Key_Right);  // b, listed without folders: no arrow yet
    EXPECT_FALSE(tree->isExpanded(tree->currentIndex()));
    dlg.SetSelection(dir_);
    QTest::keyClick(tree, Qt::Key_Left);
    QTest::keyClick(tree, Qt::Key_Right);
    dlg.SetSelection(dir_ + "/b");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, ArrowOf(tree, tree->currentIndex()));  // opens b
    QTest::keyClick(tree, Qt::Key_Right);                                                          // into its folder
    EXPECT_EQ(dlg.Selection(), dir_ + "/b/inner");
    dlg.okButton()->click();
    return dlg.result();
  });
  EXPECT_EQ(ui.BrowseForFolder(req).path, dir_ + "/b/inner");
}

class SingleInstances : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    std::string tmpl = testsupport::TempRoot() + "/platform-run-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir_.c_str());
  }
  void TearDown() override {
    qputenv("XDG_RUNTIME_DIR", saved_);
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
  QByteArray saved_;
};

TEST_F(SingleInstances, TheFirstWinsAndALaterCopyHandsOver) {
  SingleInstance first("platform-test");
  SingleInstance second("platform-test");
  SingleInstance other("platform-other");
  EXPECT_EQ(first.SocketPath(), QString::fromStdString(dir_ + "/platform-test.sock"));
  EXPECT_FALSE(second.SendToPrimary("too early", 200));
  ASSERT_TRUE(first.TryBecomePrimary());
  EXPECT_FALSE(second.TryBecomePrimary());
  EXPECT_TRUE(other.TryBecomePrimary());  // another name is another program

  QSignalSpy spy(&first, &SingleInstance::messageReceived);
  QSignalSpy otherSpy(&other, &SingleInstance::messageReceived);
  const QByteArray message("open\n/home/u/a file.dat");
  ASSERT_TRUE(second.SendToPrimary(message, 2000));
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_EQ(spy.at(0).at(0).toByteArray(), message);
  EXPECT_EQ(otherSpy.count(), 0);
}

TEST_F(SingleInstances, ASocketLeftByACrashedCopyIsRetaken) {
  SingleInstance copy("platform-stale");
  // A socket nobody listens on any more, as a crash leaves it.
  const std::string path = copy.SocketPath().toStdString();
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(copy.TryBecomePrimary());

  SingleInstance later("platform-stale");
  EXPECT_FALSE(later.TryBecomePrimary());
}

TEST_F(SingleInstances, WithoutARuntimeFolderTheSocketCarriesTheUserId) {
  qunsetenv("XDG_RUNTIME_DIR");
  SingleInstance copy("odd name/..");
  EXPECT_EQ(copy.SocketPath(), QString("/tmp/odd_name_..-%1.sock").arg(getuid()));
}

#include "qt_test.moc"
