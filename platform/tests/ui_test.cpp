#include "platform/UiServices.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(DefaultAnswer, FollowsTheDefaultButtonOfEachSet) {
  struct Row { MsgButtons b; int d; MsgResult r; } rows[] = {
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
