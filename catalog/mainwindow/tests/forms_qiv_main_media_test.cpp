// The main window's utilities, the sound player's controls, the picture
// commands and the thumbnail, driven as a user would, with a fake player.
#include "MainWindowTest.h"

#include "frmEnterName.h"
#include "forms/Prompts.h"
#include "storage/AuxFiles.h"

#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSlider>
#include <QTest>

using namespace mwtest;
using testsupport::Find;

namespace {

const std::vector<LineSpec> kBooks = {{0, 10, kLineKeyed, "Title"}, {1, 6, kLinePlain, "Shelf"}, {20, 40}};

// Builds 21 lines with the title at index 0 and the "\x01"-separated attachment text at index 20;
// every other line is empty.
std::vector<std::string> Entry(const std::string& title, const std::string& files) {
  std::vector<std::string> e(21);
  e[0] = title;
  e[20] = files;
  return e;
}

// Logs each call as text, in order, into a vector the test owns. Length is fixed at 3000 ms, which
// is why the position slider's maximum comes out as 3.
class FakeSound : public SoundPlayer {
public:
  std::vector<std::string>* calls;
  bool playing = false;
  explicit FakeSound(std::vector<std::string>* c) : calls(c) {}
  int32_t Position() const override { return 0; }
  void SetPosition(int32_t ms) override { calls->push_back("seek " + std::to_string(ms)); }
  int32_t Length() const override { return 3000; }
  void SetMp3Mode(int32_t) override {}
  void SetFileName(const std::string& p) override { calls->push_back("open " + p); }
  void SetVolume(int32_t v) override { calls->push_back("volume " + std::to_string(v)); }
  void Play() override {
    calls->push_back("play");
    playing = true;
    Started();
  }
  // "stop" is logged on every call, even when nothing plays, but Ended fires only after a Play.
  void Stop() override {
    calls->push_back("stop");
    if (!playing) return;
    playing = false;
    Ended();
  }
};

// Reports no outside player, so nothing is paused before the sound plays.
class NoOutside : public OutsidePlayer {
public:
  bool IsRunning() override { return false; }
  bool Pause() override { return false; }
  void Resume() override {}
  void Play(const std::string&) override {}
};

class MediaWindow : public MainWindowTest {
protected:
  std::vector<std::string> calls;
  // The fakes are installed after Load and show, and the log is cleared afterwards, so it holds
  // only what the test's own actions cause.
  void LoadWithPlayer() {
    ASSERT_TRUE(Load());
    w->show();
    w->SetPlayers(std::make_unique<FakeSound>(&calls), std::make_unique<NoOutside>());
    calls.clear();
  }
  // Visibility is taken relative to the main window, so a control counts as shown when it and its
  // parents inside the window are visible.
  bool Shown(QWidget* c) { return c->isVisibleTo(w.get()); }
};

}  // namespace

TEST_F(MediaWindow, TheSoundPlaysWithItsControlsAndStopsAtUnload) {
  MakeCatalog("BOOKS", kBooks, {Entry("Alpha", "song.wav\x01")});
  LoadWithPlayer();
  // From the blank new entry, Previous moves onto entry 1, the only stored entry, which has a
  // sound and no picture.
  w->mnuVPrevious_Click();
  EXPECT_TRUE(Enabled("mnuVPlayWav"));
  EXPECT_FALSE(Enabled("mnuVShowBMP")) << "a sound-only entry";
  testsupport::Trigger(w.get(), "mnuVPlayWav");
  EXPECT_EQ(calls, (std::vector<std::string>{"open " + cats + "/song.wav", "play"}));
  for (QWidget* x :
       std::initializer_list<QWidget*>{Find<QProgressBar>(w.get(), "MMAudioPlayLevelX1"),
                                       Find<QLabel>(w.get(), "lblPosition"), Find<QLabel>(w.get(), "lblVolume"),
                                       Find<QSlider>(w.get(), "sldPosition"), Find<QSlider>(w.get(), "sldVolume")})
    EXPECT_TRUE(Shown(x)) << x->objectName().toStdString();
  // A 3000 ms sound gives a slider maximum of 3, so each slider step is 1000 ms.
  EXPECT_EQ(Find<QSlider>(w.get(), "sldPosition")->maximum(), 3);
  Find<QSlider>(w.get(), "sldVolume")->setValue(70);
  EXPECT_EQ(calls.back(), "volume 70");
  // The value is set while the slider is held down and the seek is checked after release: value 2
  // arrives as "seek 2000".
  Find<QSlider>(w.get(), "sldPosition")->setSliderDown(true);
  Find<QSlider>(w.get(), "sldPosition")->setValue(2);
  Find<QSlider>(w.get(), "sldPosition")->setSliderDown(false);
  EXPECT_EQ(calls.back(), "seek 2000");
  // A page step on the groove seeks too, once the value is set.
  Find<QSlider>(w.get(), "sldPosition")->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QApplication::processEvents();
  EXPECT_EQ(calls.back(), "seek 3000");
  // The hidden button says what View > Picture says.
  w->cmdShowPic_Click();
  EXPECT_EQ(ui.Messages().back(), "Invalid Picture");
  calls.clear();
  OnDialog("frmEnd", [](QDialog&) { return 1; });
  // Unloading stops the sound exactly once and hides the position slider again.
  w->Form_Unload();
  EXPECT_EQ(calls, std::vector<std::string>{"stop"});
  EXPECT_FALSE(Shown(Find<QSlider>(w.get(), "sldPosition")));
}

TEST_F(MediaWindow, ThumbnailOffAndOnReloadsThePicture) {
  QImage img(20, 10, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(QString::fromStdString(cats + "/cover.png")));
  MakeCatalog("BOOKS", kBooks,
              {Entry("Alpha",
                     "\x01"
                     "cover.png")});
  // Offering frmPicture lets the thumbnail click open the picture window instead of being refused.
  nb.Offer({"frmPicture"});
  LoadWithPlayer();
  w->mnuVPrevious_Click();
  testsupport::Trigger(w.get(), "mnuVThumbnail");
  EXPECT_FALSE(w->Action("mnuVThumbnail")->isChecked());
  EXPECT_FALSE(Shown(Find<QLabel>(w.get(), "Image1")));
  EXPECT_TRUE(Enabled("mnuVShowBMP"));
  // The picture file changes while the thumbnail is off.
  img = QImage(30, 12, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(QString::fromStdString(cats + "/cover.png")));
  testsupport::Trigger(w.get(), "mnuVThumbnail");
  EXPECT_TRUE(w->Action("mnuVThumbnail")->isChecked());
  EXPECT_TRUE(Shown(Find<QLabel>(w.get(), "Image1")));
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pixmap().size(), QSize(30, 12));
  // A click on the thumbnail opens the picture window on its path.
  QTest::mouseClick(Find<QLabel>(w.get(), "Image1"), Qt::LeftButton);
  EXPECT_EQ(nb.calls, std::vector<std::string>{"frmPicture"});
  EXPECT_EQ(st.PicturePath, cats + "/cover.png");
  // A picture that cannot be read: the message and the blank picture.
  testsupport::WriteFile(cats + "/cover.png", "no picture");
  testsupport::Trigger(w.get(), "mnuVThumbnail");
  testsupport::Trigger(w.get(), "mnuVThumbnail");
  EXPECT_EQ(ui.Messages().back(), "Error Loading Picture: " + cats + "/cover.png");
  EXPECT_EQ(Find<QLabel>(w.get(), "Image1")->pixmap().toImage(), Find<QLabel>(w.get(), "Image3")->pixmap().toImage());
}

TEST_F(MediaWindow, UtilitiesFromTheMenu) {
  MakeCatalog("BOOKS", kBooks, {Entry("Beta", ""), Entry("Alpha", "")});
  LoadWithPlayer();
  for (const char* n : {"mnuUReIndex", "mnuUEliminateDeleted", "mnuUSetSecurityCode"}) EXPECT_TRUE(Enabled(n)) << n;
  EXPECT_FALSE(Enabled("mnuUCopyEntries")) << "no copy forms offered here";
  EXPECT_FALSE(Enabled("mnuVReplace"));
  // Set Security Code through the real prompt.
  OnDialog("frmEnterName", [](QDialog& d) {
    auto& f = static_cast<frmEnterName&>(d);
    EXPECT_EQ(f.windowTitle(), "Set Security Code");
    EXPECT_EQ(f.findChild<QLineEdit*>("txtName")->maxLength(), 3);
    f.findChild<QLineEdit*>("txtName")->setText("42");
    f.cmdOK_Click();
    return 1;
  });
  testsupport::Trigger(w.get(), "mnuUSetSecurityCode");
  // A fresh state reads the program settings from ProgramDir, so the code must have been written
  // to disk, not only held in memory.
  CatalogState cs;
  cs.Paths.ProgramDir = dir.path();
  ReadProgramSettings(*cs.Files, cs.Paths, cs.Program);
  EXPECT_EQ(cs.Program.SecurityCode, 42);
  // Eliminate Deleted answered Yes on a catalog without deleted entries.
  ui.PushAnswer(plat::MsgResult::Yes);
  testsupport::Trigger(w.get(), "mnuUEliminateDeleted");
  EXPECT_EQ(ui.Messages().back(),
            "This catalog should now be re-indexed.  Go to the Utilities Menu and select the Re-Index option.");
  EXPECT_EQ(w->Panel("Sorted"), "UNSORTED");
  EXPECT_TRUE(w->menuBar()->isEnabled());
  EXPECT_TRUE(w->centralWidget()->isEnabled());
}
