// The outside music player over D-Bus against a fake player on a private
// bus (the fake runs on the system python3, which has the D-Bus bindings).
#include "MainWindowTest.h"
#include "MprisPlayer.h"
#include "mainwindow/MediaRules.h"
#include "testsupport/Files.h"
#include "testsupport/PrivateBus.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qiv;
using mwtest::SoundPlayerTest;
using testsupport::ReadFile;

namespace {

using testsupport::Child;
using testsupport::Spawn;

// Polls up to 400 times, 25 ms apart, which is about ten seconds in all, and gives false if the
// condition never holds.
bool WaitFor(const std::function<bool()>& ready) {
  for (int i = 0; i < 400; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return false;
}

// A sound player that plays nothing: only the outside player matters here.
class SilentSound : public SoundPlayer {
public:
  // Length is 5000 for any path without "gone" and 0 for one with it, so "gone.wav" behaves as a
  // sound that did not open.
  int32_t length = 0;
  bool playing = false;
  int32_t Position() const override { return 0; }
  void SetPosition(int32_t) override {}
  int32_t Length() const override { return length; }
  void SetMp3Mode(int32_t) override {}
  void SetFileName(const std::string& p) override { length = p.find("gone") == std::string::npos ? 5000 : 0; }
  void SetVolume(int32_t) override {}
  void Play() override {
    playing = true;
    Started();
  }
  // Ended fires only after a Play, so a second Stop, or a Stop with nothing playing, signals
  // nothing.
  void Stop() override {
    if (!playing) return;
    playing = false;
    Ended();
  }
};

// Reports a hidden window, volume 50, the thumbnail checked and both media menus enabled; every
// setter ignores its value.
class Controls : public MediaControls {
public:
  bool WindowVisible() const override { return false; }
  void ShowPlayerControls(bool) override {}
  void SetPositionMax(int) override {}
  void SetPositionValue(int) override {}
  int PositionValue() const override { return 0; }
  int VolumeValue() const override { return 50; }
  bool ThumbnailChecked() const override { return true; }
  void SetThumbnailChecked(bool) override {}
  bool PictureMenuEnabled() const override { return true; }
  bool SoundMenuEnabled() const override { return true; }
};

class Screen : public HeadlessScreen {
public:
  // Whatever the test puts here is handed to the media rules as the entry's attachment text; the
  // loop sets it to one file followed by "\x01".
  std::string attachments;
  std::string AttachmentText() const override { return attachments; }
  void SetAttachmentText(const std::string&) override {}
};

}  // namespace

// Runs a private dbus-daemon and connects to it under the name "mpris-test", so no player on the
// user's own session bus is touched.
TEST_F(SoundPlayerTest, TheOutsidePlayerOverDBus) {
  if (!testsupport::HavePrivateBusTools()) GTEST_SKIP() << "dbus-daemon or python3-dbus is missing";
  Child bus;
  const std::string address = testsupport::StartPrivateBus(bus);
  ASSERT_FALSE(address.empty());
  QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address), "mpris-test");
  ASSERT_TRUE(connection.isConnected());

  // No player on the bus: nothing is asked.
  {
    // Nothing has registered on the fresh bus yet, so IsRunning is false.
    MprisPlayer none(connection);
    EXPECT_FALSE(none.IsRunning());
  }

  // Playing or paused x OK or Cancel x the sound opens or not: exactly
  // these calls reach the player.
  struct Case {
    const char* status;
    bool ok;
    const char* file;
    const char* calls;
  };
  // Only a Playing player whose question is answered OK is paused and then resumed. This happens
  // even when the sound's length is 0 ("gone.wav"). Paused and Stopped players are never paused,
  // so nothing is sent to them.
  const Case cases[] = {
      {"Playing", true, "song.wav", "Pause\nPlay\n"},
      {"Playing", true, "gone.wav", "Pause\nPlay\n"},
      {"Playing", false, "song.wav", ""},
      {"Paused", true, "song.wav", ""},  // never started
      {"Stopped", true, "song.wav", ""},
  };
  int k = 0;
  for (const Case& c : cases) {
    const std::string log = dir / ("calls" + std::to_string(k++) + ".log");
    Child fake;
    // The fake player writes "ready" to its log once it is on the bus, then one line for each call
    // it receives. Waiting for that line keeps the IsRunning check from racing the start-up.
    ASSERT_TRUE(Spawn(fake, {"/usr/bin/python3", FAKE_MPRIS, address, log, c.status}));
    ASSERT_TRUE(WaitFor([&] { return ReadFile(log).find("ready") != std::string::npos; }));
    MprisPlayer outside(connection);
    ASSERT_TRUE(WaitFor([&] { return outside.IsRunning(); }));
    CatalogState st;
    st.Paths.CatalogDir = dir.path();
    Screen screen;
    Controls controls;
    NoNeighbours nb;
    SilentSound sound;
    MediaRules m(st, screen, controls, nb);
    m.SetPlayers(&sound, &outside);
    ui.answerDefaults = true;
    // answerDefaults is set and a single OK or Cancel is queued for the question asked before the
    // outside player is touched; Cancel leaves the player alone.
    ui.PushAnswer(c.ok ? plat::MsgResult::OK : plat::MsgResult::Cancel);
    screen.attachments = std::string(c.file) + "\x01";
    m.PlayWav();
    // The sound is stopped before the log is read, so anything the sound's end sets off is already
    // in the expected calls.
    sound.Stop();
    EXPECT_EQ(ReadFile(log), std::string("ready\n") + c.calls) << c.status << c.ok << c.file;
    if (c.ok && std::string(c.status) == "Playing") {
      m.PlayInPlayer("/tmp/a list.m3u");
      EXPECT_EQ(ReadFile(log), std::string("ready\n") + c.calls + "OpenUri file:///tmp/a%20list.m3u\n");
    }
  }
  // Drops the named connection so a later test can connect under the same name again.
  QDBusConnection::disconnectFromBus("mpris-test");
}
