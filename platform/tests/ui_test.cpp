#include "platform/UiServices.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(DefaultAnswer, FollowsTheDefaultButtonOfEachSet) {
  struct Row {
    MsgButtons b;
    int d;
    MsgResult r;
  } rows[] = {
      {MsgButtons::OK, 1, MsgResult::OK},
      {MsgButtons::OKCancel, 2, MsgResult::Cancel},
      {MsgButtons::AbortRetryIgnore, 2, MsgResult::Retry},
      {MsgButtons::YesNoCancel, 3, MsgResult::Cancel},
      {MsgButtons::YesNo, 2, MsgResult::No},
      {MsgButtons::RetryCancel, 1, MsgResult::Retry},
      {MsgButtons::OKHelp, 1, MsgResult::OK},
      {MsgButtons::OKHelp, 2, MsgResult::Help},
  };
  for (auto& r : rows) EXPECT_EQ(DefaultAnswer(r.b, r.d), r.r) << ToString(r.b) << " " << r.d;
}

// Unattended, a box that waits on Retry comes back for as long as nothing
// changes: the console answers it Retry twice in a row, then gives up with
// Cancel (Abort), so the caller says its refusal and ends. Another box, or
// another answer between, starts the count again.
TEST(ConsoleUi, RetryIsAnsweredTwiceInARowThenGivenUp) {
  ConsoleUi ui;
  ui.quiet = true;
  struct Row {
    MsgButtons b;
    int d;
    MsgResult last;
  } rows[] = {
      {MsgButtons::RetryCancel, 1, MsgResult::Cancel},
      {MsgButtons::AbortRetryIgnore, 2, MsgResult::Abort},
  };
  for (const Row& r : rows) {
    for (int i = 0; i < ConsoleUi::kRetries; ++i)
      EXPECT_EQ(ui.MessageBox("Disk full", "", r.b, MsgIcon::Critical, r.d), MsgResult::Retry) << ToString(r.b) << i;
    EXPECT_EQ(ui.MessageBox("Disk full", "", r.b, MsgIcon::Critical, r.d), r.last) << ToString(r.b);
    EXPECT_EQ(ui.MessageBox("Disk full", "", r.b, MsgIcon::Critical, r.d), r.last)
        << ToString(r.b) << " stays given up";
    EXPECT_EQ(ui.MessageBox("Other disk", "", r.b, MsgIcon::Critical, r.d), MsgResult::Retry) << ToString(r.b);
    EXPECT_EQ(ui.MessageBox("Done", "", MsgButtons::OK, MsgIcon::None, 1), MsgResult::OK);
  }
}
