// The sound player on Qt Multimedia with a short WAV written here.
#include "MainWindowTest.h"
#include "QtSoundPlayer.h"
#include "testsupport/Files.h"
#include "testsupport/QtUi.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

using namespace qiv;
using mwtest::SoundPlayerTest;

namespace {

// A mono 16-bit WAV of ms milliseconds at 8000 samples a second.
std::string Wav(int ms) {
  // Eight samples per millisecond at 8000 a second, two bytes each: Wav(600) gives 4800 samples
  // and 9600 data bytes.
  const uint32_t samples = uint32_t(8 * ms), data = samples * 2;
  std::string b;
  // Writes each number little-endian, lowest byte first, as the WAV header needs.
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&b](uint16_t v) {
    b += char(v & 0xFF);
    b += char(v >> 8);
  };
  b += "RIFF";
  // The RIFF size counts everything after this field: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header, plus the samples.
  u32(36 + data);
  b += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(1);
  u32(8000);
  // Byte rate is 8000 samples times 2 bytes; then block align 2 and 16 bits a sample.
  u32(16000);
  u16(2);
  u16(16);
  b += "data";
  u32(data);
  // A square wave of period 16 samples, eight at +3000 then eight at -3000.
  for (uint32_t i = 0; i < samples; ++i) u16(uint16_t((i % 16) < 8 ? 3000 : -3000));
  return b;
}

}  // namespace

TEST_F(SoundPlayerTest, OpensAShortWavAndKnowsItsLength) {
  testsupport::WriteFile(dir / "beep.wav", Wav(600));
  QtSoundPlayer p;
  p.SetFileName(dir / "beep.wav");
  // The 600 ms file is allowed 50 ms either way; a missing or unreadable file reads as length 0.
  EXPECT_NEAR(p.Length(), 600, 50);
  p.SetFileName(dir / "missing.wav");
  EXPECT_EQ(p.Length(), 0);
  testsupport::WriteFile(dir / "junk.wav", "not a sound at all");
  p.SetFileName(dir / "junk.wav");
  EXPECT_EQ(p.Length(), 0);
}

TEST_F(SoundPlayerTest, StartsAndEnds) {
  if (!QtSoundPlayer::HasAudioOutput()) GTEST_SKIP() << "no audio output on this machine";
  testsupport::WriteFile(dir / "beep.wav", Wav(300));
  QtSoundPlayer p;
  int started = 0, ended = 0;
  p.Started = [&] { ++started; };
  p.Ended = [&] { ++ended; };
  p.PositionChanged = [] {};
  p.SetFileName(dir / "beep.wav");
  ASSERT_GT(p.Length(), 0);
  p.Play();
  // Fails if Ended has not fired within the 20000 limit.
  EXPECT_TRUE(testsupport::ProcessEventsUntil([&] { return ended > 0; }, 20000));
  EXPECT_EQ(started, 1);
  EXPECT_EQ(ended, 1);
}
