// The settings commands (Customize, the association question, Make .ZIP)
// driven through a main window without widgets.
#include "ArvokTestEnv.h"
#include "FakeMainView.h"
#include "ZipFixture.h"
#include "app/Paths.h"
#include "app/SettingsRules.h"
#include "platform/ScriptedUi.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

using namespace arvok;
using V = std::vector<std::string>;

namespace {

// The desktop's association in memory; a refusal names itself.
class MemoryAssociation : public AssociationOps {
public:
  // associated and menus are what the two queries report; refuse makes every change fail without
  // touching either flag.
  bool associated = false, menus = false, refuse = false;
  // Each attempted change is appended by name before the refusal check, so refused attempts are
  // recorded too.
  V calls;
  bool IsAssociated() override { return associated; }
  bool IsContextMenuRegistered() override { return menus; }
  bool Associate(std::string* e) override { return Change("associate", associated, true, e); }
  bool RestoreAssociation(std::string* e) override { return Change("restore", associated, false, e); }
  bool RegisterContextMenu(std::string* e) override { return Change("register", menus, true, e); }
  bool UnregisterContextMenu(std::string* e) override { return Change("unregister", menus, false, e); }

private:
  // Shared by the four changes. It logs the name, then either reports "<name> refused" through e
  // (when e is given) and returns false with the flag unchanged, or sets the flag to the target
  // and returns true.
  bool Change(const std::string& what, bool& flag, bool to, std::string* e) {
    calls.push_back(what);
    if (refuse) {
      if (e) *e = what + " refused";
      return false;
    }
    flag = to;
    return true;
  }
};

class SettingsRulesTest : public ::testing::Test {
protected:
  arvoktest::ScratchEnv env;
  plat::ScriptedUi ui;
  plat::UiGuard guard{ui};
  arvoktest::FakeMainView v;
  int32_t& styles = v.session.extendedStyles;
  bool& offer = v.session.offerAssociation;
  // Members initialize in declaration order. This installs a fresh MemoryAssociation in the
  // session and binds to the session's pointer, so the downcast below is valid only while it stays
  // declared after this one.
  std::unique_ptr<AssociationOps>& association = v.session.association = std::make_unique<MemoryAssociation>();
  MemoryAssociation& assoc = static_cast<MemoryAssociation&>(*association);
  // Built last, over the session and the fake view whose fields the references above point into.
  SettingsRules rules{v.session, v};
};

// The first offer is answered No and consumes it: the second call asks nothing, and no association
// change is tried.
TEST_F(SettingsRulesTest, TheAssociationIsOfferedOnceARun) {
  ui.PushAnswer(plat::MsgResult::No);
  rules.OfferZipAssociation();
  rules.OfferZipAssociation();
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_TRUE(assoc.calls.empty());
  // Re-arming the offer with refusal switched on: Yes leads to an Associate attempt, whose refusal
  // text is shown in an OK box.
  offer = true;
  assoc.refuse = true;
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  rules.OfferZipAssociation();
  EXPECT_EQ(ui.Messages().back(), "associate refused");
  assoc.refuse = false;
  assoc.associated = true;
  offer = true;
  rules.OfferZipAssociation();  // ours already: nothing asked
  // Two questions plus the refusal box make three; the already-associated run added none.
  EXPECT_EQ(ui.Messages().size(), 3u);
}

TEST_F(SettingsRulesTest, CustomizeAppliesAndStoresWhatWasChosen) {
  // An empty optional is how the fake view reports Cancel, so nothing is applied, logged or
  // stored.
  v.customize = std::optional<CustomizeChoices>();  // Cancel
  rules.Customize(PageDisplay);
  EXPECT_TRUE(v.log.empty());

  // Starts from the current state so that only the fields set below differ.
  CustomizeChoices c = FillCustomize(rules.CurrentCustomizeState(), false);
  c.archiveStyle = 0;  // classic
  c.showHeader = false;
  c.associate = true;
  c.externalViewer = true;
  c.viewer = "myviewer";
  v.customize = c;
  rules.Customize(PageDisplay);
  // Choosing associate while not associated gives exactly one Associate call.
  EXPECT_EQ(assoc.calls, V{"associate"});
  EXPECT_TRUE(v.settings.ClassicStyle == false);  // the window switches, the fake only records it
  // Expected order: the style switch, the selection cleared, the look line (which mentions the
  // missing header), then the settings stored.
  ASSERT_EQ(v.log.size(), 4u);
  EXPECT_EQ(v.log[0], "classic");
  EXPECT_EQ(v.log[1], "clear selection");
  EXPECT_EQ(v.log[2].rfind("look ", 0), 0u);
  EXPECT_NE(v.log[2].find(" no header"), std::string::npos);
  EXPECT_EQ(v.log[3], "store settings");
  EXPECT_FALSE(v.settings.FileHeader);
  EXPECT_TRUE(v.settings.UseCustomViewer);
  // The viewer is stored separately and read back, and the next state offered by the rules carries
  // it.
  EXPECT_EQ(ReadCustomViewer(), "myviewer");
  EXPECT_EQ(rules.CurrentCustomizeState().viewer, "myviewer");
}

// Three runs: No to the question; Yes, then No to replacing the existing .zip; Yes, Yes and OK
// through to the conversion. v.calls counts component calls, so it is still zero after the first
// two runs.
TEST_F(SettingsRulesTest, MakeZipAsksAndSaysWhenTheConversionFails) {
  v.Open(env.Root() + "/setup.exe");
  env.Write(env.Root() + "/setup.zip", "x");
  ui.PushAnswer(plat::MsgResult::No);
  rules.MakeZip();
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::No);  // the .zip is there: kept
  rules.MakeZip();
  EXPECT_EQ(v.calls, 0);
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::Yes);
  ui.PushAnswer(plat::MsgResult::OK);
  rules.MakeZip();  // the component is not run here: its result stays a failure
  EXPECT_EQ(v.calls, 1);
  EXPECT_EQ(ui.Messages().back(),
            "Error while creating .Zip archive:\n" + env.Root() + "/setup.zip\ncould not be made.");
  // The first box of the transcript is the question naming the program.
  EXPECT_EQ(ui.Messages().front(), "Create a .ZIP archive from " + env.Root() + "/setup.exe ?");
}

// The conversion's failures (-3: no program to read, -9: not a
// self-extractor's archive) are said in their box, and no success follows.
TEST_F(SettingsRulesTest, MakeZipSaysSuccessOnlyWhenTheConversionSucceeded) {
  // Here the fake runs the conversion, so the component's own failure codes decide the message.
  v.runCalls = true;
  const std::string plain = env.Root() + "/plain.exe";  // an archive, no program before it
  arvoktest::WriteZip(plain, {{"a.txt"}});
  const struct {
    std::string program;
    std::string said;
  } cases[] = {{env.Root() + "/gone.exe", "Error - no .EXE file specified"},
               {plain, "Error determining the type of SFX archive"}};
  // For each case: a fresh transcript, Yes to the question and defaults for any later box. Exactly
  // the question and one error box must appear, and no .zip may be left beside the program.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    v.Open(c.program);
    ui.ClearTranscript();
    ui.PushAnswer(plat::MsgResult::Yes);
    ui.answerDefaults = true;
    rules.MakeZip();
    ui.answerDefaults = false;
    ASSERT_EQ(ui.Messages().size(), 2u) << ::testing::PrintToString(ui.Messages());
    EXPECT_NE(ui.Messages()[1].find(c.said), std::string::npos) << ui.Messages()[1];
    EXPECT_FALSE(fs::exists(RemoveExtension(c.program) + ".zip"));
  }
}

}  // namespace
