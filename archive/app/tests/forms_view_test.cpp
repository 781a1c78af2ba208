// TFrmView: the viewer, and the Test command's results shown in it.
#include "OpsFixture.h"

TEST_F(Ops, TestListsTheEnginesMessagesUnderTheFirstLine) {
  // a.txt holds 4000 copies of one letter; b.txt is the short file that gets damaged.
  const std::string t = Tree({{"a.txt", std::string(4000, 'a')}, {"b.txt", "second file\n"}});
  const std::string zip = Zip(env.Root() + "/damaged.zip", t, {"a.txt", "b.txt"});
  // Flip a byte of b.txt's data.
  std::string bytes = testsupport::ReadFile(zip);
  const size_t at = bytes.find("b.txt");
  ASSERT_NE(at, std::string::npos);
  // The first "b.txt" in the file is the name in its local header, which comes before its data.
  // XOR with 0x55 always changes the byte.
  bytes[at + 5 + 2] ^= 0x55;
  arvoktest::ScratchEnv::Write(zip, bytes);
  auto w = Window();
  // answerDefaults lets any message box raised while loading and testing answer itself.
  ui.answerDefaults = true;
  w->LoadArchive(zip);
  std::string text, title;
  // The handler reads the text and the title while the viewer is shown; afterwards both are
  // cleared.
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    title = plat::S(d.windowTitle());
    return 0;
  });
  w->mnuTestClick();
  EXPECT_EQ(title, "Test Results");
  // rfind(..., 0) == 0 checks that the text starts with this line.
  EXPECT_EQ(text.rfind("Testing damaged.zip ...\n", 0), 0u) << text;
  EXPECT_NE(text.find("b.txt"), std::string::npos) << text;
  // Once the results are closed, the viewer has its usual caption and no text again, and the
  // archiver's message hook is unset.
  EXPECT_EQ(plat::S(TFrmMainTesting::FrmView(*w)->windowTitle()), kViewerCaption);
  EXPECT_TRUE(TFrmMainTesting::FrmView(*w)->Text().empty());
  EXPECT_FALSE(TFrmMainTesting::ZipArchiver(*w).OnMessage);
}

// A spanned set is tested as itself: named by its last part, without the
// lines of the copy the engine reads it through.
TEST_F(Ops, TestOfASpannedSetNamesTheSet) {
  std::string big;
  // The text keeps growing until it has at least 90000 bytes of varied digits. Stored at level 0
  // with 40k parts, it has to fill more than one part.
  for (int i = 0; big.size() < 90000; ++i) big += std::to_string(i * 7919u % 100003u) + " ";
  const std::string t = Tree({{"a.txt", big}, {"b.txt", "second file\n"}});
  std::string why;
  plat::ProcessHandle h =
      plat::StartProgram(ZIPCLI_EXE,
                         {"add", env.Root() + "/set.zip", "--level", "0", "--span", "40k", "a.txt", "b.txt"}, t, &why);
  ASSERT_TRUE(h.valid()) << why;
  ASSERT_EQ(plat::WaitForProgram(h, false), 0);
  std::string last;
  // Keeps the highest-numbered part from set001 to set009 that exists.
  for (int n = 1; n < 10; ++n) {
    char part[32];
    snprintf(part, sizeof part, "/set%03d.zip", n);
    if (fs::exists(env.Root() + part)) last = env.Root() + part;
  }
  // If set001 were the last part, the set would not be spanned.
  ASSERT_NE(last, env.Root() + "/set001.zip") << "not spanned";
  auto w = Window();
  w->LoadArchive(last);
  ASSERT_EQ(TFrmMainTesting::ZipArchiver(*w).Count(), 2);
  std::string text;
  OnDialog("TFrmView", [&](QDialog& d) {
    text = static_cast<TFrmView&>(d).Text();
    return 0;
  });
  w->mnuTestClick();
  EXPECT_EQ(text.find("Copying"), std::string::npos) << text;
  // The success line names the part that was loaded, and no copy is mentioned.
  EXPECT_NE(text.find("No errors detected in compressed data of " + last), std::string::npos) << text;
}

// An entry that is not text (a NUL byte in it) is not shown as an empty
// page: the user is told why, and the viewer stays closed.
TEST_F(Ops, ViewOfAnEntryThatIsNotTextSaysSo) {
  // The explicit length 9 is needed because the literal starts with NUL; without it the string
  // would be empty.
  const std::string t = Tree({{"bin.dat", std::string("\0\1\2binary", 9)}});
  const std::string zip = Zip(env.Root() + "/bin.zip", t, {"bin.dat"});
  auto w = Window();
  w->LoadArchive(zip);
  bool shown = false;
  OnDialog("TFrmView", [&](QDialog&) {
    shown = true;
    return 0;
  });
  ui.answerDefaults = true;
  w->ViewEntry(RowOf(*w, "bin.dat"), 0);
  EXPECT_FALSE(shown);
  // The position is counted from 1, so the leading NUL is "byte 1".
  EXPECT_EQ(ui.Messages(), V{"Unable to view bin.dat:\nIt is not text: byte 1 is a NUL byte. Open it with Open or "
                             "Open with ... instead."});
}

TEST_F(Ops, ViewerFontCopyAndEscape) {
  TFrmView v;
  auto* viewer = v.findChild<QPlainTextEdit*>("TextViewer");
  auto* copy = v.findChild<QToolButton*>("BtnCopy");
  auto* fonts = v.findChild<QFontComboBox*>("FontCombo");
  ASSERT_TRUE(viewer && copy && fonts);
  viewer->setPlainText("line one\nline two");
  // The size starts even; twenty steps up stop at 24, and twenty steps down stop at 8.
  EXPECT_EQ(v.FontSize() % 2, 0);
  for (int i = 0; i < 20; ++i) v.BtnIncFontClick();
  EXPECT_EQ(v.FontSize(), 24);
  for (int i = 0; i < 20; ++i) v.BtnDecFontClick();
  EXPECT_EQ(v.FontSize(), 8);
  EXPECT_FALSE(copy->isEnabled());
  // Positions 5 to 8 of "line one" select "one", which enables Copy.
  QTextCursor c = viewer->textCursor();
  c.setPosition(5);
  c.setPosition(8, QTextCursor::KeepAnchor);
  viewer->setTextCursor(c);
  EXPECT_TRUE(copy->isEnabled());
  v.BtnCopyClick();
  EXPECT_EQ(ui.clipboard, "one");
  fonts->setCurrentFont(QFont("Serif"));
  EXPECT_EQ(viewer->font().family(), fonts->currentFont().family());
  v.show();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&v, &press);
  EXPECT_TRUE(v.isVisible());  // closes on release
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&v, &release);
  EXPECT_FALSE(v.isVisible());
  EXPECT_TRUE(v.Text().empty());
}
