#include "platform/SingleInstance.h"

#include "platform/FileIo.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// A message is a 4-byte big-endian length and the bytes; anything larger
// than this is not a start request and is dropped.
constexpr quint32 kMaxMessage = 16 * 1024 * 1024;

QString SafeName(const QString& name) {
  QString out;
  for (QChar c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
                    c == u'_' || c == u'-';
    out += ok ? c : QChar(u'_');
  }
  return out.isEmpty() ? QStringLiteral("app") : out;
}

// A socket file that is ours: a socket, owned by this user. Anything else
// at the path is never removed and never spoken to.
bool IsOurSocket(const QByteArray& path) {
  struct stat st {};
  return ::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid();
}

bool PathFree(const QByteArray& path) { return !plat::io::Exists(path.toStdString(), false); }

// Serialises the check-remove-listen step between copies starting at once;
// the lock goes with the process, so a crash never leaves it held.
class StartLock {
public:
  explicit StartLock(const QByteArray& path) {
    fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StartLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

private:
  int fd_ = -1;
};

}  // namespace

SingleInstance::SingleInstance(const QString& appName, QObject* parent) : QObject(parent) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QString name = SafeName(appName);
  struct stat st {};
  if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
    path_ = QString::fromLocal8Bit(runtime) + u'/' + name + QStringLiteral(".sock");
  } else {
    path_ = QStringLiteral("/tmp/") + name + u'-' + QString::number(::getuid()) + QStringLiteral(".sock");
  }
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();  // removes the socket file
}

bool SingleInstance::TryBecomePrimary() {
  if (server_) return true;
  const QByteArray path = QFile::encodeName(path_);
  StartLock lock(path + ".lock");

  if (!PathFree(path)) {
    if (!IsOurSocket(path)) return false;
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(1000)) {
      probe.abort();
      return false;  // a live primary
    }
    // Nobody listens: a copy that ended without cleaning up.
    ::unlink(path.constData());
  }

  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path_)) {
    delete server;
    return false;
  }
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
  return true;
}

bool SingleInstance::SendToPrimary(const QByteArray& message, int timeoutMs) {
  if (server_ || quint64(message.size()) > kMaxMessage) return false;
  const QByteArray path = QFile::encodeName(path_);
  if (!IsOurSocket(path)) return false;
  QLocalSocket socket;
  socket.connectToServer(path_);
  if (!socket.waitForConnected(timeoutMs)) return false;
  QByteArray frame(4, '\0');
  qToBigEndian(quint32(message.size()), frame.data());
  frame += message;
  socket.write(frame);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  return true;
}

void SingleInstance::OnNewConnection() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Only this user's programs may hand over work.
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        cred.uid != ::getuid()) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
      OnReadable(socket);
      socket->deleteLater();
    });
    if (socket->bytesAvailable() > 0) OnReadable(socket);
  }
}

void SingleInstance::OnReadable(QLocalSocket* socket) {
  for (;;) {
    if (socket->bytesAvailable() < 4) return;
    char head[4];
    socket->peek(head, 4);
    const quint32 size = qFromBigEndian<quint32>(head);
    if (size > kMaxMessage) {
      socket->abort();
      return;
    }
    if (socket->bytesAvailable() < qint64(4 + size)) return;
    socket->read(4);
    const QByteArray message = socket->read(size);
    emit messageReceived(message);
  }
}

}  // namespace plat
