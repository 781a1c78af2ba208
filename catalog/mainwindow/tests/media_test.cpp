// View > Sound, View > Picture, View > Thumbnail, the player's events and
// sliders and the outside music player, with fake players and controls.
#include "mainwindow/MediaRules.h"

#include "forms/Prompts.h"
#include "testsupport/Ui.h"

#include <gtest/gtest.h>

#include <map>

using namespace qiv;

namespace {

// Stands in for the main screen: box 20 and the attachment text share one string, where the part
// before "\x01" names the sound and the part after names the picture, as the tests below rely on.
// Thumbnail loads are recorded and answer with loadResult.
class FakeScreen : public HeadlessScreen {
public:
  std::string attachments;
  std::vector<std::string> loads;
  bool loadResult = true;
  std::vector<Thumb> thumbs;
  std::string AttachmentText() const override { return attachments; }
  void SetAttachmentText(const std::string& t) override { attachments = t; }
  std::string BoxText(int i) const override { return i == 20 ? attachments : ""; }
  void SetBoxText(int, const std::string&) override {}
  bool ThumbnailOn() const override { return true; }
  bool LoadThumbnail(const std::string& path) override {
    loads.push_back(path);
    return loadResult;
  }
  void SetThumbnail(Thumb t) override { thumbs.push_back(t); }
};

class FakeControls : public MediaControls {
public:
  bool visible = true, shown = false, thumb = true, pictureMenu = true, soundMenu = true;
  // positionMax starts at -1, so a test can tell whether the rules ever set the slider's range.
  int positionMax = -1, positionValue = 0, volume = 50;
  bool WindowVisible() const override { return visible; }
  void ShowPlayerControls(bool s) override { shown = s; }
  void SetPositionMax(int m) override { positionMax = m; }
  void SetPositionValue(int v) override { positionValue = v; }
  int PositionValue() const override { return positionValue; }
  int VolumeValue() const override { return volume; }
  bool ThumbnailChecked() const override { return thumb; }
  void SetThumbnailChecked(bool c) override { thumb = c; }
  bool PictureMenuEnabled() const override { return pictureMenu; }
  bool SoundMenuEnabled() const override { return soundMenu; }
};

// Records every call; the length of a file is looked up in a table.
class FakeSound : public SoundPlayer {
public:
  // Play calls Started() at once and Stop calls Ended() only while playing, so the rules' start
  // and end handling runs inside these calls. A second Stop on a stopped player ends nothing.
  std::vector<std::string> calls;
  std::map<std::string, int32_t> lengths;
  int32_t length = 0, position = 0, mp3 = -1, volume = -1;
  bool playing = false;
  int32_t Position() const override { return position; }
  void SetPosition(int32_t ms) override {
    calls.push_back("seek " + std::to_string(ms));
    position = ms;
  }
  int32_t Length() const override { return length; }
  void SetMp3Mode(int32_t m) override { mp3 = m; }
  void SetFileName(const std::string& p) override {
    calls.push_back("open " + p);
    // A path missing from the table gives length 0, which the rules report as an unreadable sound
    // file.
    length = lengths.count(p) ? lengths[p] : 0;
  }
  void SetVolume(int32_t v) override { volume = v; }
  void Play() override {
    calls.push_back("play");
    playing = true;
    Started();
  }
  void Stop() override {
    calls.push_back("stop");
    if (playing) {
      playing = false;
      Ended();
    }
  }
};

class FakeOutside : public OutsidePlayer {
public:
  bool running = false, playing = false;
  std::vector<std::string> calls;
  bool IsRunning() override { return running; }
  // Pause answers false when nothing was playing, which tells the rules that there is nothing to
  // resume later.
  bool Pause() override {
    calls.push_back("Pause");
    if (!playing) return false;
    playing = false;
    return true;
  }
  void Resume() override {
    calls.push_back("Play");
    playing = true;
  }
  void Play(const std::string& p) override { calls.push_back("OpenUri " + p); }
};

class Neighbours : public NeighbourServices {
public:
  std::vector<std::string> pictures;
  CatalogState* st = nullptr;
  Neighbours() {
    // Records the picture path as it stands at the moment of the call, so nb.st must be set before
    // any picture is shown.
    frmPicture = [this] { pictures.push_back(st->PicturePath); };
  }
};

class Media : public testsupport::UiTest {
protected:
  CatalogState st;
  FakeScreen screen;
  FakeControls controls;
  Neighbours nb;
  FakeSound sound;
  FakeOutside outside;
  // Members are built in declaration order, so st, screen, controls and nb already exist when
  // MediaRules takes them.
  MediaRules m{st, screen, controls, nb};
  void SetUp() override {
    ui.answerDefaults = true;  // boxes with OK alone
    st.Paths.CatalogDir = "/cats";
    nb.st = &st;
    m.SetPlayers(&sound, &outside);
    // The lengths are in milliseconds: 1999 gives a slider maximum of 1 and 61000 gives 61, since
    // whole seconds are kept.
    sound.lengths["/cats/song.wav"] = 1999;
    sound.lengths["/music/tune.mp3"] = 61000;
  }
};

}  // namespace

TEST_F(Media, SoundPathsFollowTheCatalogFolder) {
  // A relative sound name is joined to the catalog folder, giving /cats/song.wav. The ".wav"
  // extension leaves the player's mp3 mode at 0.
  screen.attachments = "song.wav\x01";
  m.PlayWav();
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"open /cats/song.wav", "play"}));
  EXPECT_EQ(sound.mp3, 0);
  EXPECT_EQ(controls.positionMax, 1);  // 1999 ms
  EXPECT_TRUE(controls.shown);
  EXPECT_EQ(m.CurrentSoundFile, "/cats/song.wav");
  sound.calls.clear();
  // The fake's Stop fires Ended, and that end handling is what clears CurrentSoundFile and hides
  // the controls.
  m.PlayWav();  // again: stops, and the end resets the state
  EXPECT_EQ(sound.calls, std::vector<std::string>{"stop"});
  EXPECT_EQ(m.CurrentSoundFile, "");
  EXPECT_FALSE(controls.shown);
  sound.calls.clear();
  screen.attachments = "/music/tune.mp3\x01";
  m.PlayWav();
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"open /music/tune.mp3", "play"}));
  EXPECT_EQ(sound.mp3, 1);  // ".mp3" in lower case
  EXPECT_EQ(controls.positionMax, 61);
}

TEST_F(Media, MissingAndUnreadableSounds) {
  // The sound part is empty here, so nothing is opened.
  screen.attachments = "\x01pic.png";
  m.PlayWav();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"No Sound File"});
  // With no length in the table this opens with length 0, so play is never called and the file
  // name stays empty.
  screen.attachments = "gone.wav\x01";
  m.PlayWav();
  EXPECT_EQ(ui.Messages().back(), "Error opening sound file.");
  EXPECT_EQ(m.CurrentSoundFile, "");
  EXPECT_EQ(sound.calls, std::vector<std::string>{"open /cats/gone.wav"});
}

// Running or not x OK or Cancel x playing or paused.
TEST_F(Media, TheOutsidePlayerIsPausedOnlyWhenItPlays) {
  // played is whether the sound player is running after PlayWav. outsideCalls lists what the
  // outside player receives up to and including the sound's end.
  struct Case {
    bool running, ok, playing;
    const char* file;
    std::vector<std::string> outsideCalls;  // until the sound has ended
    bool played;
  };
  const Case cases[] = {
      {false, true, true, "song.wav", {}, true},
      {true, false, true, "song.wav", {}, false},
      {true, true, true, "song.wav", {"Pause", "Play"}, true},
      {true, true, false, "song.wav", {"Pause"}, true},
      {true, true, true, "gone.wav", {"Pause", "Play"}, false},  // length 0: resumed at once
      {true, false, false, "song.wav", {}, false},
  };
  for (const Case& c : cases) {
    // The outside player is reset for each case so that the calls of one case do not carry into
    // the next.
    outside = FakeOutside{};
    outside.running = c.running;
    outside.playing = c.playing;
    sound.calls.clear();
    ui.ClearTranscript();
    // The pause prompt appears only when the outside player runs, so an answer is queued only
    // then. Any other box takes its default.
    if (c.running) ui.PushAnswer(c.ok ? plat::MsgResult::OK : plat::MsgResult::Cancel);
    screen.attachments = std::string(c.file) + "\x01";
    m.PlayWav();
    if (c.running) {
      ASSERT_FALSE(ui.Transcript().empty());
      EXPECT_EQ(ui.Transcript()[0].text, "Pause Cantorra?");
      EXPECT_EQ(ui.Transcript()[0].buttons, plat::MsgButtons::OKCancel);
    }
    EXPECT_EQ(sound.playing, c.played);
    // Stopping ends the sound, which is when a paused outside player is resumed.
    if (sound.playing) sound.Stop();
    EXPECT_EQ(outside.calls, c.outsideCalls) << c.running << c.ok << c.playing << c.file;
    // A player that was playing is paused and then resumed. One that was idle refuses the pause,
    // so it is never resumed.
    EXPECT_EQ(outside.playing, c.playing) << "the user's state comes back";
    EXPECT_EQ(m.OutsidePlayerPaused, 0);
    EXPECT_EQ(m.CurrentSoundFile, "");
  }
}

TEST_F(Media, PlayInPlayerHandsTheFileOver) {
  m.PlayInPlayer("/tmp/list.m3u");
  EXPECT_EQ(outside.calls, std::vector<std::string>{"OpenUri /tmp/list.m3u"});
}

TEST_F(Media, DraggingThePositionSlider) {
  screen.attachments = "/music/tune.mp3\x01";
  m.PlayWav();
  sound.position = 12500;
  // 12500 ms shows as 12 on the slider.
  m.PlayerPosition();
  EXPECT_EQ(controls.positionValue, 12);
  // While the slider is held, position updates leave its value alone.
  m.PositionPressed();
  sound.position = 15000;
  m.PlayerPosition();
  EXPECT_EQ(controls.positionValue, 12);  // held: no following
  controls.positionValue = 40;
  // Releasing seeks to the slider value in milliseconds: 40 × 1000 = 40000.
  m.PositionReleased();
  EXPECT_EQ(sound.calls.back(), "seek 40000");
  EXPECT_EQ(m.PositionDragging, 0);
  controls.volume = 80;
  m.VolumeChanged();
  EXPECT_EQ(sound.volume, 80);
}

TEST_F(Media, ControlsStayHiddenWhileTheWindowIs) {
  // With the window hidden the controls are not shown, yet play and stop still run as usual.
  controls.visible = false;
  screen.attachments = "song.wav\x01";
  m.PlayWav();
  EXPECT_FALSE(controls.shown);
  m.StopPlayer();
  EXPECT_EQ(sound.calls.back(), "stop");
  EXPECT_EQ(m.CurrentSoundFile, "");
}

TEST_F(Media, PicturesAndThumbnails) {
  screen.attachments = "song.wav\x01";
  // The picture part is empty, so no picture window opens.
  m.ShowBMP();  // a sound-only entry through the hidden button
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Invalid Picture"});
  EXPECT_TRUE(nb.pictures.empty());
  screen.attachments =
      "\x01"
      "covers/b.png";
  m.ShowBMP();
  // A relative picture path is joined to the catalog folder.
  EXPECT_EQ(nb.pictures, std::vector<std::string>{"/cats/covers/b.png"});
  controls.pictureMenu = false;
  // These clicks do nothing while their menus are disabled.
  m.Image1Click();
  EXPECT_EQ(nb.pictures.size(), 1u);
  controls.soundMenu = false;
  m.Image2Click();
  EXPECT_TRUE(sound.calls.empty());

  // Off and on again reloads the picture.
  m.Thumbnail();
  EXPECT_FALSE(controls.thumb);
  EXPECT_EQ(screen.thumbs.back(), MainScreen::Thumb::Blank);
  m.Thumbnail();
  EXPECT_TRUE(controls.thumb);
  EXPECT_EQ(screen.loads, std::vector<std::string>{"/cats/covers/b.png"});
  // A picture that cannot be read.
  m.Thumbnail();
  screen.loadResult = false;
  ui.ClearTranscript();
  m.Thumbnail();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Error Loading Picture: /cats/covers/b.png"});
  EXPECT_EQ(screen.thumbs.back(), MainScreen::Thumb::Blank);
}
