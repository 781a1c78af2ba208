/*
 * Controls a media player through its D-Bus interface. It checks whether the player's service name
 * is registered, and sends Play, Pause and OpenUri as blocking calls limited by timeoutMs_. Pause
 * reads PlaybackStatus first.
 */
#include "MprisPlayer.h"

#include "platform/QtUi.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QUrl>

namespace qiv {

bool MprisPlayer::IsRunning() {
  if (!bus_.isConnected() || !bus_.interface()) return false;
  const QDBusReply<bool> owned = bus_.interface()->isServiceRegistered(kService);
  // A failed or invalid reply counts as the player not running.
  return owned.isValid() && owned.value();
}

bool MprisPlayer::Call(const char* method, const QVariantList& args) {
  if (!bus_.isConnected()) return false;
  QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
  m.setArguments(args);
  // True only when a method reply arrives within the timeout; an error reply or a timeout gives
  // false.
  return bus_.call(m, QDBus::Block, timeoutMs_).type() == QDBusMessage::ReplyMessage;
}

bool MprisPlayer::Pause() {
  if (!bus_.isConnected()) return false;
  // Pause toggles in some players: only a player that is playing is paused.
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, "org.freedesktop.DBus.Properties", "Get");
  get.setArguments({QString(kInterface), QString("PlaybackStatus")});
  const QDBusMessage reply = bus_.call(get, QDBus::Block, timeoutMs_);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
  // The property arrives wrapped in a D-Bus variant, so it is unwrapped twice before the
  // comparison.
  const QString status = reply.arguments().first().value<QDBusVariant>().variant().toString();
  // Any status other than "Playing" returns false without sending Pause, so a paused or stopped
  // player is not started by a toggle.
  if (status != "Playing") return false;
  return Call("Pause");
}

void MprisPlayer::Resume() { Call("Play"); }

void MprisPlayer::Play(const std::string& path) {
  // The path is sent as a fully encoded file URL, so spaces and non-ASCII characters arrive
  // percent-encoded.
  Call("OpenUri", {QUrl::fromLocalFile(plat::FromAnsi(path)).toString(QUrl::FullyEncoded)});
}

}  // namespace qiv
