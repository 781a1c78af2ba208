// The forms' helpers: centering on the screen and the busy pointer.
#include "FormUtils.h"
#include "platform/QtFormPlacement.h"
#include "platform/ScriptedUi.h"
#include "testsupport/Ui.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace qiv;

namespace {
using Scripted = testsupport::ScriptedUiScope;
}  // namespace

// Each axis is (screen - form) / 2: (1024 - 200) / 2 = 412 and (768 - 100) / 2 = 334. A form
// larger than the screen gets negative offsets, (800 - 1000) / 2 = -100.
TEST(FormUtils, CenteringIsArithmeticAndMayGoNegative) {
  EXPECT_EQ(plat::CenteredOnScreen(1024, 768, 200, 100), (plat::FormPlace{412, 334}));
  EXPECT_EQ(plat::CenteredOnScreen(800, 600, 1000, 700), (plat::FormPlace{-100, -50}));
}

// Two PointerBusy calls are undone by one PointerDefault, so busy calls are not counted.
TEST(FormUtils, BusyPointerDoesNotNest) {
  Scripted s;
  PointerBusy();
  PointerBusy();
  EXPECT_TRUE(s.ui.IsBusy());
  PointerDefault();
  EXPECT_FALSE(s.ui.IsBusy());
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
