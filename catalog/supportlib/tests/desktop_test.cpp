/*
 * Tests of the desktop helpers on a scripted UI fixture. The fixture's answers and font choices
 * are queued before each call, and its message list and transcript are checked afterwards. The
 * tests cover RunProgram passing arguments unchanged and reporting a launch failure, GetFont on
 * cancel and on a choice, CallShellExecute's greater-than-32 success convention, and FixRegistry
 * returning 0.
 */
#include "qivlib/Desktop.h"

#include "platform/ScriptedUi.h"

#include "testsupport/TempDir.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace qivlib;

namespace {

using Scripted = testsupport::UiTest;


}  // namespace

using Desktop = Scripted;

TEST_F(Desktop, RunProgramPassesEveryArgumentUnchanged) {
  if (access("/bin/sh", X_OK) != 0) GTEST_SKIP() << "no /bin/sh";
  testsupport::TempDir scratch("qivlib");
  const std::string dir = scratch.path();
  ASSERT_FALSE(dir.empty());
  // The child writes its arguments, NUL-terminated, into a file in its
  // working folder: whatever a shell would make of them must not happen.
  const std::vector<std::string> args = {"plain", "two words", "$HOME",       "'; touch pwned #", "*",
                                         "",      "tab\there", "caf\xc3\xa9", "a\"b\\c"};
  // "sh" fills $0, so the test arguments become "$@", and printf writes each one NUL-terminated.
  std::vector<std::string> argv = {"/bin/sh", "-c", "printf '%s\\0' \"$@\" > args.out", "sh"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_EQ(RunProgram(argv, dir), 0);

  std::ifstream in(dir + "/args.out", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string got = ss.str();
  std::vector<std::string> seen;
  // The output is split at each NUL, so the empty argument still yields one entry.
  for (size_t p = 0; p < got.size();) {
    const size_t z = got.find('\0', p);
    seen.push_back(got.substr(p, z - p));
    p = z + 1;
  }
  EXPECT_EQ(seen, args);
  // A missing "pwned" file shows that the quote-and-semicolon argument was never run as shell
  // text.
  EXPECT_NE(access((dir + "/pwned").c_str(), F_OK), 0);
}

TEST_F(Desktop, RunProgramThatCannotStartSaysWhy) {
  // The queued OK answers the message box that RunProgram shows when the launch fails.
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(RunProgram({"/nonexistent/qivback"}, ""), -1);
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("/nonexistent/qivback"), std::string::npos);
}

TEST_F(Desktop, GetFontFillsTheRecordOrReportsCancel) {
  LOGFONT lf;
  std::strcpy(lf.FaceName, "Courier");
  lf.Weight = 400;
  int16_t size = 12, faceLen = 0;

  // nullopt stands for a cancelled dialog: the result is 0, size is set to 0, and the record is
  // left untouched.
  ui.PushFont(std::nullopt);
  EXPECT_EQ(GetFont(nullptr, nullptr, lf, size, faceLen), 0);
  EXPECT_EQ(size, 0);
  EXPECT_STREQ(lf.FaceName, "Courier");

  plat::FontSpec chosen;
  // The two-byte UTF-8 letter becomes one byte in the record, so faceLen is 12 + 1 = 13.
  chosen.faceName = "DejaVu Sans \xc3\x84";  // the face name is 1252 in the record
  chosen.pointSize = 14;
  chosen.weight = 700;
  chosen.italic = true;
  ui.PushFont(chosen);
  size = 12;
  EXPECT_EQ(GetFont(nullptr, nullptr, lf, size, faceLen), 14);
  EXPECT_EQ(size, 14);
  EXPECT_STREQ(lf.FaceName, "DejaVu Sans \xc4");
  EXPECT_EQ(faceLen, 13);
  EXPECT_EQ(lf.Weight, 700);
  EXPECT_EQ(lf.Italic, 1);
  EXPECT_EQ(lf.Underline, 0);
  EXPECT_LT(lf.Height, 0);
}

TEST_F(Desktop, CallShellExecuteReportsAboveThirtyTwoOnSuccess) {
  // openResult sets whether the scripted open succeeds, and each call is logged in the transcript
  // as "open".
  ui.openResult = true;
  EXPECT_GT(CallShellExecute("https://example.invalid/manual"), 32);
  ui.openResult = false;
  EXPECT_LE(CallShellExecute("https://example.invalid/manual"), 32);
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].kind, "open");
  EXPECT_EQ(ui.Transcript()[0].text, "https://example.invalid/manual");
  EXPECT_EQ(FixRegistry(), 0);
}
