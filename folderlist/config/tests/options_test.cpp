// The options dialog's comparison and the About box's texts.
#include "vantroc/AboutRules.h"
#include "vantroc/OptionsRules.h"
#include "folderlist/FolderListTree.h"
#include "rules_fixture.h"

using namespace vantroc;

namespace {

// Every test starts from stored options with only the caption set to "&Vantro"; the other fields
// keep folderlist::Options' own initial values.
class Options : public VantrocWorld {
protected:
  folderlist::Options current{.menuCaption = "&Vantro"};
};

// Each box and the caption land in their own option, and only a real
// change is one.
TEST_F(Options, OKStoresOnlyRealChanges) {
  // edit acts on the dialog's rules; modifies says whether OK yields a change; storedCaption and
  // stored together build the options expected afterwards.
  struct Case {
    std::function<void(OptionsRules&)> edit;
    bool modifies;
    std::string storedCaption;
    std::function<void(folderlist::Options&)> stored;  // the one flag that changes with it
  } cases[] = {
      {[](OptionsRules&) {}, false, "&Vantro", nullptr},
      {[](OptionsRules& o) { o.menuCaption = "&vantro"; }, true, "&vantro", nullptr},   // case alone counts
      {[](OptionsRules& o) { o.menuCaption = "&Vantro "; }, true, "&Vantro", nullptr},  // stored without the blank
      {[](OptionsRules& o) { o.menuCaption = "\t Mine\r\n"; }, true, "Mine", nullptr},
      {[](OptionsRules& o) { o.moveByDefault = false; }, true, "&Vantro",
       [](folderlist::Options& s) { s.moveByDefault = false; }},
      {[](OptionsRules& o) { o.confirmDelete = false; }, true, "&Vantro",
       [](folderlist::Options& s) { s.confirmDelete = false; }},
      {[](OptionsRules& o) { o.confirmGroupDelete = false; }, true, "&Vantro",
       [](folderlist::Options& s) { s.confirmGroupDelete = false; }},
      {[](OptionsRules& o) { o.validateFolders = false; }, true, "&Vantro",
       [](folderlist::Options& s) { s.validateFolders = false; }},
      {[](OptionsRules& o) {
         o.validateFolders = false;
         // Defaults sets validateFolders back to true and the caption to "&Vantro", the same as
         // current, so OK finds nothing to store.
         o.butDefaultClick();  // Defaults bring it back: no change
       },
       false, "&Vantro", nullptr},
  };
  // Each case gets a fresh OptionsRules built from the same current options, so no case's edit
  // carries into the next.
  for (const auto& c : cases) {
    OptionsRules o(current);
    o.FormCreate();
    c.edit(o);
    EXPECT_TRUE(o.butOKClick());
    // storedCaption is streamed so that a failure names its case.
    EXPECT_EQ(o.Changed().has_value(), c.modifies) << c.storedCaption;
    folderlist::Options expected = current;
    expected.menuCaption = c.storedCaption;
    if (c.stored) c.stored(expected);
    // When nothing changed, value_or yields current, so expected must then equal current.
    EXPECT_EQ(o.Changed().value_or(current), expected) << c.storedCaption;
  }
  // No case, trimmed captions included, shows any message.
  EXPECT_TRUE(ui.Transcript().empty());
}

TEST_F(Options, DefaultsThenCancelAndABadCaption) {
  current.menuCaption = "Mine";
  current.confirmDelete = false;
  OptionsRules o(current);
  o.FormCreate();
  EXPECT_EQ(o.menuCaption, "Mine");
  EXPECT_FALSE(o.confirmDelete);
  // Defaults replaces the caption and sets all four boxes, whatever the dialog was opened with.
  o.butDefaultClick();
  EXPECT_EQ(o.menuCaption, "&Vantro");
  EXPECT_TRUE(o.confirmDelete && o.confirmGroupDelete && o.moveByDefault && o.validateFolders);
  // Cancel is closing without butOKClick: nothing was stored.
  EXPECT_FALSE(o.Changed());

  // Outer whitespace is only trimmed (a later case stores "\t Mine\r\n" as "Mine"), but a tab
  // inside the caption is refused: OK returns false after one message, which the pushed OK answer
  // dismisses, and nothing is stored.
  o.menuCaption = "Tab\there";
  ui.PushAnswer(plat::MsgResult::OK);
  EXPECT_FALSE(o.butOKClick());
  EXPECT_EQ(ui.Messages().size(), 1u);
  EXPECT_FALSE(o.Changed());
}

class About : public VantrocWorld {};

TEST_F(About, TextsAndFiles) {
  AboutTexts t = MakeAboutTexts();
  EXPECT_EQ(t.version, "Vantro 1.2.0 ");
  EXPECT_EQ(t.menuStats, "Menu items used: 0, remains free: 0");
  // Negative counts are shown as given, with no clamping.
  folderlist::WriteMenuStatistics({7, -3});
  EXPECT_EQ(MakeAboutTexts().menuStats, "Menu items used: 7, remains free: -3");
  // The list starts with libvantro.so from the program's own folder, followed by the program and
  // then the given Qt library.
  EXPECT_EQ(AboutFiles("/opt/Suite/bin/Vantroc", "/usr/lib/libQt6Widgets.so.6"),
            (std::vector<std::string>{"/opt/Suite/bin/libvantro.so", "/opt/Suite/bin/Vantroc",
                                      "/usr/lib/libQt6Widgets.so.6"}));
}

}  // namespace
