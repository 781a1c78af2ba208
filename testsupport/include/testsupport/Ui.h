#pragma once
// A test with the scripted UI services installed: every message box, input
// box and dialog is recorded and answered from the queue the test fills.
// An unexpected box fails the test, and so does an answer left unused.
#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

namespace testsupport {

// For a plain object (a member of a fixture, or on the stack of a TEST).
struct ScriptedUiScope {
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  ScriptedUiScope() {
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
  }
  ~ScriptedUiScope() { EXPECT_TRUE(ui.QueueEmpty()) << "answers left unused"; }
};

// As a fixture: TEST_F(MyForm, ...) { ui.PushAnswer(...); ... }
class UiTest : public ::testing::Test, protected ScriptedUiScope {};

}  // namespace testsupport
