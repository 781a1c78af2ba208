// The entry's picture and sound: the commands, the player's events and the
// outside music player.
#include "mainwindow/MediaRules.h"

#include "forms/Prompts.h"
#include "platform/UiServices.h"
#include "storage/FileProc.h"

#include <cctype>
#include <exception>

namespace qiv {

namespace {
// Takes the last four characters, upper-cases them and compares them with ".MP3". "song.Mp3" gives
// ".MP3" and so true. Any path shorter than four characters is false.
bool EndsWithMp3(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = char(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".MP3";
}
}  // namespace

// Either pointer may be null, and every command checks for that first. The three lambdas capture
// this, so the sound player's events reach PlayerStarted, PlayerEnded and PlayerPosition on this
// object. When sound is null, no callbacks are set.
void MediaRules::SetPlayers(SoundPlayer* sound, OutsidePlayer* outside) {
  sound_ = sound;
  outside_ = outside;
  if (sound_) {
    sound_->Started = [this] { PlayerStarted(); };
    sound_->Ended = [this] { PlayerEnded(); };
    sound_->PositionChanged = [this] { PlayerPosition(); };
  }
}

// ---- View > Sound

void MediaRules::PlayWav() {
  // With no sound player, both the menu command and the image click do nothing.
  if (!sound_) return;
  // A non-empty CurrentSoundFile is the "sound is playing" flag, so a second call works as a stop
  // toggle.
  if (!CurrentSoundFile.empty()) {
    // The end event that follows resets the state.
    sound_->Stop();
    return;
  }
  const std::string name = SoundName(screen_.AttachmentText());
  if (name.empty()) {
    plat::Ui().Message("No Sound File", kProgramTitle);
    return;
  }
  // The flag is set before playing. Every failure path in PlaySoundFile clears it again, so a
  // failed start leaves the toggle off.
  CurrentSoundFile = AttachmentPath(st_.Paths.CatalogDir, name);
  PlaySoundFile(CurrentSoundFile);
}

void MediaRules::PlaySoundFile(const std::string& path) {
  if (!sound_) {
    CurrentSoundFile.clear();
    return;
  }
  try {
    // The outside player is only paused after the user agrees. Cancel abandons the sound and
    // leaves that player as it was.
    if (IsPlayerRunning()) {
      if (plat::Ui().MessageBox("Pause Cantorra?", kProgramTitle, plat::MsgButtons::OKCancel) != plat::MsgResult::OK) {
        CurrentSoundFile.clear();
        return;
      }
      // The running state is checked again after the question. OutsidePlayerPaused = -1 records
      // that this code did the pausing, so PlayerEnded or a failed open resumes only a player
      // paused here.
      if (IsPlayerRunning() && PausePlayer()) OutsidePlayerPaused = -1;
    }
    // Mp3 mode is 1 for a ".mp3" ending in any letter case and 0 otherwise.
    sound_->SetMp3Mode(EndsWithMp3(path) ? 1 : 0);
    sound_->SetFileName(path);
    // A zero length is taken as a failed open. The length is in milliseconds and the slider works
    // in whole seconds: 183500 gives a maximum of 183.
    const int32_t length = sound_->Length();
    if (length != 0) {
      controls_.SetPositionMax(length / 1000);
      // Resetting the drag flag lets the position events move the slider from the start of play.
      PositionDragging = 0;
      sound_->Play();
      return;
    }
    plat::Ui().Message("Error opening sound file.", kProgramTitle);
    CurrentSoundFile.clear();
    if (OutsidePlayerPaused == -1) {
      OutsidePlayerPaused = 0;
      ResumePlayer();
    }
  } catch (const std::exception&) {
    // Any other failure ends the command silently; a player we paused
    // plays on.
    CurrentSoundFile.clear();
    if (OutsidePlayerPaused == -1) {
      OutsidePlayerPaused = 0;
      ResumePlayer();
    }
  }
}

// ---- the outside player

bool MediaRules::IsPlayerRunning() { return outside_ && outside_->IsRunning(); }

bool MediaRules::PausePlayer() { return outside_ && outside_->Pause(); }

void MediaRules::ResumePlayer() {
  if (outside_) outside_->Resume();
}

void MediaRules::PlayInPlayer(const std::string& path) {
  if (outside_) outside_->Play(path);
}

// ---- the player's events and the sliders

void MediaRules::PlayerStarted() {
  if (controls_.WindowVisible()) controls_.ShowPlayerControls(true);
}

// While the user drags the slider (-1), playback positions do not overwrite it. The millisecond
// position is shown in seconds.
void MediaRules::PlayerPosition() {
  if (PositionDragging != -1 && sound_) controls_.SetPositionValue(sound_->Position() / 1000);
}

// Playback has stopped, whether it finished or Stop was called from PlayWav. The playing flag and
// the controls are cleared, and the outside player is resumed only if it was paused here.
void MediaRules::PlayerEnded() {
  CurrentSoundFile.clear();
  controls_.ShowPlayerControls(false);
  if (OutsidePlayerPaused == -1) {
    OutsidePlayerPaused = 0;
    ResumePlayer();
  }
}

void MediaRules::PositionPressed() { PositionDragging = -1; }

// The slider's seconds become milliseconds (42 gives 42000) when the drag ends, and position
// updates start again.
void MediaRules::PositionReleased() {
  if (sound_) sound_->SetPosition(controls_.PositionValue() * 1000);
  PositionDragging = 0;
}

void MediaRules::VolumeChanged() {
  if (sound_) sound_->SetVolume(controls_.VolumeValue());
}

void MediaRules::StopPlayer() {
  if (sound_) sound_->Stop();
}

// ---- pictures

void MediaRules::ShowBMP() {
  // An empty picture name means the attachment text names no picture; the stored picture path is
  // left unchanged.
  const std::string name = PictureName(screen_.AttachmentText());
  if (name.empty()) {
    plat::Ui().Message("Invalid Picture", kProgramTitle);
    return;
  }
  st_.PicturePath = AttachmentPath(st_.Paths.CatalogDir, name);
  // PicturePath is set before the picture form opens, so the form reads the new path.
  if (neighbours_.frmPicture) neighbours_.frmPicture();
  controls_.RepaintSoundIcon();
}

void MediaRules::Thumbnail() {
  // This is a toggle on the menu check. Unchecking blanks the thumbnail. Checking with no picture
  // name leaves the box checked and the thumbnail as it was.
  if (controls_.ThumbnailChecked()) {
    controls_.SetThumbnailChecked(false);
    screen_.SetThumbnail(MainScreen::Thumb::Blank);
    return;
  }
  controls_.SetThumbnailChecked(true);
  const std::string name = PictureName(screen_.AttachmentText());
  if (name.empty()) return;
  const std::string path = AttachmentPath(st_.Paths.CatalogDir, name);
  // The busy pointer covers only the load. It is turned off before any error message.
  plat::Ui().SetBusy(true);
  const bool loaded = screen_.LoadThumbnail(path);
  plat::Ui().SetBusy(false);
  if (!loaded) {
    plat::Ui().Message("Error Loading Picture: " + path, kProgramTitle);
    screen_.SetThumbnail(MainScreen::Thumb::Blank);
  }
}

// Clicking the picture image follows the picture menu's enabled state, so the two can never
// disagree.
void MediaRules::Image1Click() {
  if (controls_.PictureMenuEnabled()) ShowBMP();
}

// Clicking the sound image follows the sound menu, so a second click also stops playback through
// PlayWav's toggle.
void MediaRules::Image2Click() {
  if (controls_.SoundMenuEnabled()) PlayWav();
}

}  // namespace qiv
