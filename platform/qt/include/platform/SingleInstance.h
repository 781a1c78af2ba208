#pragma once
// One running copy per user and application: the first copy listens on a
// per-user local socket, a later copy hands its message to it and exits.
// The socket lives in $XDG_RUNTIME_DIR (else /tmp, with the user id in its
// name); a socket left behind by a copy that crashed is removed and taken.
#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace plat {

class SingleInstance : public QObject {
  Q_OBJECT
public:
  // appName keys the socket; characters other than letters, digits, ".",
  // "_" and "-" are replaced.
  explicit SingleInstance(const QString& appName, QObject* parent = nullptr);
  ~SingleInstance() override;

  // true when this copy is now the one listening (the first to listen
  // wins); false when another live copy already is.
  bool TryBecomePrimary();

  // For a later copy: delivers message to the primary. false when no
  // primary answers within timeoutMs.
  bool SendToPrimary(const QByteArray& message, int timeoutMs = 3000);

  // The socket's path (for messages and tests).
  QString SocketPath() const { return path_; }

signals:
  // On the primary: a message a later copy sent.
  void messageReceived(const QByteArray& message);

private:
  void OnNewConnection();
  void OnReadable(QLocalSocket* socket);

  QString path_;
  QLocalServer* server_ = nullptr;
};

}  // namespace plat
