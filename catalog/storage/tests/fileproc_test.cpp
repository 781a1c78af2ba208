/*
 * Tests FileErrorBox, OpenFileWithPrompt, FileExists and JoinPath on the StorageTest fixture. That
 * fixture gives each test a folder (Path, dir), a file table (files) and a scripted ui. The ui
 * hands out the answers queued by PushAnswer and records each box shown in Transcript, or its text
 * in Messages. Each test queues its answers before the call that shows a box. Tests that fake a
 * failing open install a hook on the file table; the hook returns a descriptor or a negated errno.
 */
#include "storage/FileProc.h"
#include "platform/FileNumbersTesting.h"

#include "TestSupport.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace qiv;
using namespace qivtest;

using FileProc = StorageTest;

// Only error 68 offers Retry and Cancel. FileErrorBox returns 0 when the answer is Retry and 2
// when an OK-only box is closed, and each listed number shows exactly one box with the same title
// and icon.
TEST_F(FileProc, FileErrorBoxTable) {
  const std::string eof =
      "This file has a nonstandard end-of-file marker,or an attempt was made to read beyond "
      "the end-of-file marker.";
  const struct {
    int16_t number;
    std::string text;
    plat::MsgButtons buttons;
  } cases[] = {
      {52, "That file name is illegal.", plat::MsgButtons::OK},
      {64, "That file name is illegal.", plat::MsgButtons::OK},
      {54, "Can't open your file for that type of access.", plat::MsgButtons::OK},
      {55, "That file is already open.", plat::MsgButtons::OK},
      {57, "The disk is full.", plat::MsgButtons::OK},
      {62, eof, plat::MsgButtons::OK},
      {68, "That device appears to be unavailable.", plat::MsgButtons::RetryCancel},
      {71, "The disk is not ready.", plat::MsgButtons::OK},
      {76, "That path doesn't exist.", plat::MsgButtons::OK},
  };
  for (const auto& c : cases) {
    ui.ClearTranscript();
    const bool retry = c.buttons == plat::MsgButtons::RetryCancel;
    ui.PushAnswer(retry ? plat::MsgResult::Retry : plat::MsgResult::OK);
    EXPECT_EQ(FileErrorBox(c.number), retry ? 0 : 2) << c.number;
    ASSERT_EQ(ui.Transcript().size(), 1u);
    const plat::UiEvent& e = ui.Transcript()[0];
    EXPECT_EQ(e.text, c.text);
    EXPECT_EQ(e.title, "File Error");
    EXPECT_EQ(e.buttons, c.buttons);
    EXPECT_EQ(e.icon, plat::MsgIcon::Exclamation);
  }
  // Cancel on the device box also gives 2, the same result as an OK-only box.
  ui.PushAnswer(plat::MsgResult::Cancel);
  EXPECT_EQ(FileErrorBox(68), 2);
  ui.ClearTranscript();
  // Numbers outside the table, including 0 and 999, return 3 and show no box at all.
  for (int16_t n : {53, 67, 70, 75, 0, 999}) EXPECT_EQ(FileErrorBox(n), 3) << n;
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(FileProc, DeviceUnavailableCanBeRetried) {
  int calls = 0;
  // The first open fails with ENXIO, which is reported as error 68; later opens go to the real
  // open, and a failure comes back as negative errno, the convention the hook must keep.
  plat::FileTableTesting::SetOpenHook(files, [&calls](const std::string& p, int flags, int mode) {
    if (++calls == 1) return -ENXIO;
    const int fd = ::open(p.c_str(), flags, mode);
    return fd >= 0 ? fd : -errno;
  });
  ui.PushAnswer(plat::MsgResult::Retry);
  // The queued Retry makes OpenFileWithPrompt try the open again. The second attempt succeeds and
  // takes the table's first number, 1.
  const int16_t no = OpenFileWithPrompt(files, Path("A.DAT"), kModeRandom, 54, 0);
  EXPECT_EQ(no, 1);
  EXPECT_TRUE(files.IsOpen(no));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"That device appears to be unavailable."});

  // The counter is reset so the hook fails again; this time Cancel ends the call with 0 and no
  // file is left behind.
  calls = 0;
  ui.PushAnswer(plat::MsgResult::Cancel);
  EXPECT_EQ(OpenFileWithPrompt(files, Path("B.DAT"), kModeBinary, 0, 0), 0);
  EXPECT_FALSE(Exists(Path("B.DAT")));
}

TEST_F(FileProc, OtherErrorsFailWithOrWithoutABox) {
  // A missing folder: "That path doesn't exist." with OK alone.
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(OpenFileWithPrompt(files, Path("nofolder/A.SET"), kModeRandom, 16, 0), 0);
  ASSERT_EQ(ui.Transcript().size(), 1u);
  EXPECT_EQ(ui.Transcript()[0].text, "That path doesn't exist.");
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::OK);

  ui.ClearTranscript();
  // ENOMEDIUM is reported as "The disk is not ready." with OK alone, and the open returns 0.
  plat::FileTableTesting::SetOpenHook(files, [](const std::string&, int, int) { return -ENOMEDIUM; });
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_EQ(OpenFileWithPrompt(files, Path("C.DAT"), kModeBinary, 0, 0), 0);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"The disk is not ready."});
  // The hook is removed so the silent cases below use the real open.
  plat::FileTableTesting::SetOpenHook(files, nullptr);

  // Silent: a missing file for input, bad modes.
  ui.ClearTranscript();
  // A missing input file and the out-of-range modes 0 and 6 all return 0 without a box, and the
  // bad modes create nothing.
  EXPECT_EQ(OpenFileWithPrompt(files, Path("missing.txt"), kModeInput, 0, 0), 0);
  EXPECT_EQ(OpenFileWithPrompt(files, Path("x"), 0, 0, 0), 0);
  EXPECT_EQ(OpenFileWithPrompt(files, Path("x"), 6, 0, 0), 0);
  EXPECT_TRUE(ui.Transcript().empty());
  EXPECT_FALSE(Exists(Path("x")));
}

TEST_F(FileProc, ReadOnlyFilesOpenForReadingInRandomAndBinaryModes) {
  WriteFile(Path("RO.DAT"), "0123456789");
  ASSERT_EQ(::chmod(Path("RO.DAT").c_str(), 0444), 0);
  // Root may write anything, so the hook refuses what the permission bits refuse.
  plat::FileTableTesting::SetOpenHook(files, [](const std::string& p, int flags, int mode) {
    // The hook refuses any access other than read-only, because a test run as root could otherwise
    // write a 0444 file. Random and binary opens must then still get a read-only handle, shown by
    // reading bytes 5 to 9 back.
    if ((flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    const int fd = ::open(p.c_str(), flags, mode);
    return fd >= 0 ? fd : -errno;
  });
  for (int16_t mode : {kModeRandom, kModeBinary}) {
    const int16_t no = OpenFileWithPrompt(files, Path("RO.DAT"), mode, 5, 0);
    ASSERT_GT(no, 0) << mode;
    char buf[5];
    size_t got = 0;
    EXPECT_EQ(files.ReadAt(no, 5, buf, 5, &got), 0);
    EXPECT_EQ(std::string(buf, got), "56789");
    files.Close(no);
  }
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(FileProc, QuestionsWhenConfirming) {
  WriteFile(Path("OLD.TXT"), "old contents");
  // Without confirming, output empties an existing file silently.
  int16_t no = OpenFileWithPrompt(files, Path("OLD.TXT"), kModeOutput, 0, 0);
  ASSERT_GT(no, 0);
  files.Close(no);
  EXPECT_EQ(ReadFile(Path("OLD.TXT")), "");
  EXPECT_TRUE(ui.Transcript().empty());

  WriteFile(Path("OLD.TXT"), "old contents");
  ui.PushAnswer(plat::MsgResult::Cancel);
  // With -1 the replace question is asked first; Cancel returns 0 and leaves the old contents.
  EXPECT_EQ(OpenFileWithPrompt(files, Path("OLD.TXT"), kModeOutput, 0, -1), 0);
  EXPECT_EQ(ReadFile(Path("OLD.TXT")), "old contents");
  ui.PushAnswer(plat::MsgResult::OK);
  no = OpenFileWithPrompt(files, Path("OLD.TXT"), kModeOutput, 0, -1);
  ASSERT_GT(no, 0);
  files.Close(no);
  EXPECT_EQ(ReadFile(Path("OLD.TXT")), "");
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].text, "Replace contents of " + Path("OLD.TXT") + "?");
  EXPECT_EQ(ui.Transcript()[0].title, "Replace File?");
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::Exclamation);
  EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::OKCancel);

  ui.ClearTranscript();
  ui.PushAnswer(plat::MsgResult::Cancel);
  // A random-mode open of a missing file asks to create it under -1. Cancel creates nothing, and
  // OK creates the file and returns a positive number.
  EXPECT_EQ(OpenFileWithPrompt(files, Path("NEW.DAT"), kModeRandom, 54, -1), 0);
  EXPECT_FALSE(Exists(Path("NEW.DAT")));
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_GT(OpenFileWithPrompt(files, Path("NEW.DAT"), kModeRandom, 54, -1), 0);
  EXPECT_TRUE(Exists(Path("NEW.DAT")));
  ASSERT_EQ(ui.Transcript().size(), 2u);
  EXPECT_EQ(ui.Transcript()[0].text, "The file " + Path("NEW.DAT") + " does not exist. Do you want to create it?");
  EXPECT_EQ(ui.Transcript()[0].title, "Create File?");
  EXPECT_EQ(ui.Transcript()[0].icon, plat::MsgIcon::None);
}

TEST_F(FileProc, FileExists) {
  WriteFile(Path("F.DAT"), "x");
  ASSERT_EQ(::chmod(Path("F.DAT").c_str(), 0444), 0);
  // A regular file counts as existing (-1) even when read-only. A directory, an empty path and
  // missing paths give 0.
  EXPECT_EQ(FileExists(Path("F.DAT")), -1);
  EXPECT_EQ(FileExists(dir), 0);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(FileExists(Path("none")), 0);
  EXPECT_EQ(FileExists(Path("none/deeper")), 0);
  // JoinPath adds a slash only when the folder lacks one, and an empty folder yields the name
  // alone.
  EXPECT_EQ(JoinPath("/a", "B.DAT"), "/a/B.DAT");
  EXPECT_EQ(JoinPath("/a/", "B.DAT"), "/a/B.DAT");
  EXPECT_EQ(JoinPath("", "B.DAT"), "B.DAT");
}
