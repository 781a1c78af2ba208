#pragma once
// The outside music player over D-Bus: the name org.mpris.MediaPlayer2.Cantorra
// on the user's bus with the freedesktop media player interface.
#include "mainwindow/MediaRules.h"

#include <QDBusConnection>

namespace qiv {

class MprisPlayer : public OutsidePlayer {
public:
  static constexpr const char* kService = "org.mpris.MediaPlayer2.Cantorra";
  static constexpr const char* kPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kInterface = "org.mpris.MediaPlayer2.Player";

  explicit MprisPlayer(QDBusConnection bus = QDBusConnection::sessionBus(), int timeoutMs = 2000)
      : bus_(std::move(bus)), timeoutMs_(timeoutMs) {}

  bool IsRunning() override;
  bool Pause() override;
  void Resume() override;
  void Play(const std::string& path) override;

private:
  bool Call(const char* method, const QVariantList& args = {});
  QDBusConnection bus_;
  int timeoutMs_;
};

}  // namespace qiv
