/*
 * Wraps a Qt Multimedia player and its audio output behind the SoundPlayer interface. The
 * constructor ties the player's state changes to the Started and Ended callbacks, and forwards
 * position ticks to PositionChanged only while playing_ is set. SetFileName must come before Play:
 * it opens only existing local files, and it blocks while handling events until the media settles
 * or openLimitMs_ runs out, so Length is known as soon as it returns. The destructor clears the
 * callbacks before stopping, so the final stopped state reaches no one.
 */
#include "QtSoundPlayer.h"

#include "platform/QtUi.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

#include <algorithm>

namespace qiv {

QtSoundPlayer::QtSoundPlayer(int openLimitMs, QObject* parent)
    : QObject(parent),
      player_(std::make_unique<QMediaPlayer>()),
      output_(std::make_unique<QAudioOutput>()),
      openLimitMs_(openLimitMs) {
  player_->setAudioOutput(output_.get());
  // Starts at half volume, the same level SetVolume(50) gives.
  output_->setVolume(0.5f);
  connect(player_.get(), &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState s) {
    // playing_ makes each callback fire once per real change. A repeated PlayingState fires no
    // second Started, and PausedState matches neither branch.
    if (s == QMediaPlayer::PlayingState && !playing_) {
      playing_ = true;
      if (Started) Started();
    } else if (s == QMediaPlayer::StoppedState && playing_) {
      playing_ = false;
      if (Ended) Ended();
    }
  });
  connect(player_.get(), &QMediaPlayer::positionChanged, this, [this](qint64) {
    if (playing_ && PositionChanged) PositionChanged();
  });
}

QtSoundPlayer::~QtSoundPlayer() {
  // No events reach the window while it goes.
  Started = Ended = PositionChanged = nullptr;
  player_->stop();
}

bool QtSoundPlayer::HasAudioOutput() { return !QMediaDevices::audioOutputs().isEmpty(); }

// The player's millisecond position is clamped into int32 range, so a negative or very long value
// never wraps.
int32_t QtSoundPlayer::Position() const { return int32_t(std::clamp<qint64>(player_->position(), 0, INT32_MAX)); }

void QtSoundPlayer::SetPosition(int32_t ms) { player_->setPosition(std::max(0, ms)); }

void QtSoundPlayer::SetFileName(const std::string& path) {
  length_ = 0;
  // The name comes from an entry: it is only opened as a local file here.
  const QString file = plat::FromAnsi(path);
  // A missing path or a directory clears the source and leaves Length at 0.
  if (!QFileInfo(file).isFile()) {
    player_->setSource(QUrl());
    return;
  }
  player_->setSource(QUrl::fromLocalFile(file));
  // The length must be known before play: wait, handling events, until
  // the media is loaded or refused, for a bounded time.
  QElapsedTimer t;
  t.start();
  auto settled = [this] {
    const auto s = player_->mediaStatus();
    // A refused or failed medium also counts as settled, so the wait below ends early instead of
    // running to the limit.
    if (s == QMediaPlayer::InvalidMedia || player_->error() != QMediaPlayer::NoError) return true;
    return (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia) && player_->duration() > 0;
  };
  // Each pass waits at most 20 ms for events, so with the default limit of 5000 the caller is
  // blocked for about 5 seconds at worst.
  while (!settled() && t.elapsed() < openLimitMs_)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  // After a timeout with no error, the duration is taken as it stands, which may still be 0.
  if (player_->error() == QMediaPlayer::NoError && player_->mediaStatus() != QMediaPlayer::InvalidMedia)
    length_ = int32_t(std::clamp<qint64>(player_->duration(), 0, INT32_MAX));
}

// Maps 0..100 to 0.0..1.0. For example, 75 gives 0.75, and 150 is clamped to 100 and gives 1.0.
void QtSoundPlayer::SetVolume(int32_t volume) { output_->setVolume(float(std::clamp(volume, 0, 100)) / 100.0f); }

void QtSoundPlayer::Play() { player_->play(); }

void QtSoundPlayer::Stop() { player_->stop(); }

}  // namespace qiv
