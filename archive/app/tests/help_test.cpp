// The Help menu's links and the idle image's offer, driven through a main
// window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "app/HelpRules.h"
#include "platform/ScriptedUi.h"

#include <gtest/gtest.h>

using namespace arvok;
using V = std::vector<std::string>;

namespace {

// Members are built in the order they are declared: the scripted UI and its guard first, then the
// fake view, whose session and view HelpRules takes.
class HelpRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  HelpRules rules{v.session, v};
  void SetUp() override {
    // Any UI call the test did not script fails the test.
    ui.onUnexpected = [](const std::string& what) { ADD_FAILURE() << "unexpected: " << what; };
  }
  // What was handed to the desktop, in order.
  V Opened() const {
    // Only the "open" entries count; their text is what was handed to the desktop.
    V out;
    for (const auto& e : ui.Transcript())
      if (e.kind == "open") out.push_back(e.text);
    return out;
  }
};

TEST_F(HelpRulesTest, TheHelpPageBesideTheProgramOpensOrIsSaidMissing) {
  // The help page is looked for as Arvok.html in the program's folder.
  v.programPath = env.Root() + "/bin/arvok";
  ui.PushAnswer(plat::MsgResult::OK);
  rules.HelpTopics();  // not there: the desktop is not asked
  EXPECT_TRUE(Opened().empty());
  EXPECT_EQ(ui.Messages(), V{"Cannot locate helpfile."});
  env.Write(env.Root() + "/bin/Arvok.html", "<html/>");
  rules.HelpTopics();
  EXPECT_EQ(Opened(), V{env.Root() + "/bin/Arvok.html"});
  // A page that opens raises no message, so the count stays at 1.
  EXPECT_EQ(ui.Messages().size(), 1u);
  // When the desktop refuses, a critical message titled "Arvok" is shown.
  ui.openResult = false;  // the desktop cannot show it
  ui.PushAnswer(plat::MsgResult::OK);
  rules.HelpTopics();
  EXPECT_EQ(ui.Messages().size(), 2u);
  EXPECT_EQ(ui.Transcript().back().title, "Arvok");
  EXPECT_EQ(ui.Transcript().back().icon, plat::MsgIcon::Critical);
}

TEST_F(HelpRulesTest, LinksSayWhenTheDesktopCannotFollowThem) {
  rules.HomePage();
  rules.Mail();
  EXPECT_EQ(Opened(), (V{kHomePage, kAuthorMail}));
  EXPECT_TRUE(ui.Messages().empty());
  ui.openResult = false;
  ui.PushAnswer(plat::MsgResult::OK);
  rules.HomePage();
  ui.PushAnswer(plat::MsgResult::OK);
  rules.Mail();
  EXPECT_EQ(ui.Messages(), (V{"Unable to launch default browser", "Unable to launch Mail client"}));
}

TEST_F(HelpRulesTest, TheIdleImageAsksBeforeTheHomePage) {
  ui.PushAnswer(plat::MsgResult::No);
  rules.OfferHomePage();
  EXPECT_TRUE(Opened().empty());
  ui.PushAnswer(plat::MsgResult::Yes);
  rules.OfferHomePage();
  EXPECT_EQ(Opened(), V{kHomePage});
  // The question is asked both times, whether the answer is No or Yes.
  EXPECT_EQ(ui.Messages(), V(2, "Connect to the Arvok home page now?"));
}

}  // namespace
