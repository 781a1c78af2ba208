#pragma once
// The entry's picture and sound: View > Picture, View > Sound, View >
// Thumbnail, the clicks on the thumbnail and the sound icon, the sound
// player's events and sliders, and the outside music player that is paused
// while a sound plays. Qt-free: the players and the controls come in
// through the interfaces below.
#include "mainwindow/MainRules.h"
#include "mainwindow/MainScreen.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qiv {

// The main window's own sound player.
class SoundPlayer {
public:
  virtual ~SoundPlayer() = default;
  // The playing position in milliseconds (read while playing; set seeks).
  virtual int32_t Position() const = 0;
  virtual void SetPosition(int32_t ms) = 0;
  // The opened sound's length in milliseconds; 0 when it could not be opened.
  virtual int32_t Length() const = 0;
  // 1 for an MP3 file, else 0; set before the file name.
  virtual void SetMp3Mode(int32_t mode) = 0;
  // Opens the file (the length is known when this returns).
  virtual void SetFileName(const std::string& path) = 0;
  // 0 to 100, the volume slider's value.
  virtual void SetVolume(int32_t volume) = 0;
  virtual void Play() = 0;
  virtual void Stop() = 0;
  // Playback has started; has ended (also after Stop); the position moved.
  std::function<void()> Started, Ended, PositionChanged;
};

// The outside music player, found by its name on the session bus.
class OutsidePlayer {
public:
  virtual ~OutsidePlayer() = default;
  virtual bool IsRunning() = 0;
  // Pauses the player when it is playing; true when it did.
  virtual bool Pause() = 0;
  // Plays again (only called after Pause answered true).
  virtual void Resume() = 0;
  // Hands the player a file (a play list) to play.
  virtual void Play(const std::string& path) = 0;
};

// The window's controls as the sound and picture commands use them.
class MediaControls {
public:
  virtual ~MediaControls() = default;
  virtual bool WindowVisible() const = 0;
  // The level meter, lblPosition, lblVolume, sldVolume and sldPosition.
  virtual void ShowPlayerControls(bool shown) = 0;
  virtual void SetPositionMax(int max) = 0;
  virtual void SetPositionValue(int value) = 0;
  virtual int PositionValue() const = 0;
  virtual int VolumeValue() const = 0;
  // View > Thumbnail's check mark; setting it shows or hides Image1.
  virtual bool ThumbnailChecked() const = 0;
  virtual void SetThumbnailChecked(bool checked) = 0;
  virtual bool PictureMenuEnabled() const = 0;
  virtual bool SoundMenuEnabled() const = 0;
  virtual void RepaintSoundIcon() {}
};

class MediaRules {
public:
  MediaRules(CatalogState& st, MainScreen& screen, MediaControls& controls, NeighbourServices& neighbours)
      : st_(st), screen_(screen), controls_(controls), neighbours_(neighbours) {}

  // The players; the window installs them (tests install fakes). The
  // sound player's events are bound here.
  void SetPlayers(SoundPlayer* sound, OutsidePlayer* outside);

  std::string CurrentSoundFile;
  int16_t OutsidePlayerPaused = 0;
  int16_t PositionDragging = 0;

  // Menu items and clicks.
  void PlayWav();
  void ShowBMP();
  void Thumbnail();
  void Image1Click();
  void Image2Click();
  void PlaySoundFile(const std::string& path);

  // The outside player.
  bool IsPlayerRunning();
  // Pauses a playing outside player; true when it did (only then is it
  // resumed later, so a player the user had paused is never started).
  bool PausePlayer();
  void ResumePlayer();
  void PlayInPlayer(const std::string& path);

  // The sound player's events and the sliders.
  void PlayerStarted();
  void PlayerEnded();
  void PlayerPosition();
  void PositionPressed();
  void PositionReleased();
  void VolumeChanged();
  // The window's unload and the quick view's Play All stop the player.
  void StopPlayer();

private:
  CatalogState& st_;
  MainScreen& screen_;
  MediaControls& controls_;
  NeighbourServices& neighbours_;
  SoundPlayer* sound_ = nullptr;
  OutsidePlayer* outside_ = nullptr;
};

}  // namespace qiv
