#pragma once
// The main window's sound player on Qt Multimedia: WAV and MP3 files with
// their length, position, volume and start and end events.
#include "mainwindow/MediaRules.h"

#include <QObject>

#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace qiv {

class QtSoundPlayer : public QObject, public SoundPlayer {
  Q_OBJECT
public:
  // openLimitMs: how long opening a file may wait for the media to load.
  explicit QtSoundPlayer(int openLimitMs = 5000, QObject* parent = nullptr);
  ~QtSoundPlayer() override;

  int32_t Position() const override;
  void SetPosition(int32_t ms) override;
  int32_t Length() const override { return length_; }
  void SetMp3Mode(int32_t mode) override { mp3_ = mode; }
  void SetFileName(const std::string& path) override;
  void SetVolume(int32_t volume) override;
  void Play() override;
  void Stop() override;
  // Whether the machine has an audio output to play on.
  static bool HasAudioOutput();

private:
  std::unique_ptr<QMediaPlayer> player_;
  std::unique_ptr<QAudioOutput> output_;
  int openLimitMs_;
  int32_t length_ = 0;
  int32_t mp3_ = 0;
  bool playing_ = false;
};

}  // namespace qiv
