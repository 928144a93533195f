// SPDX-License-Identifier: Apache-2.0
#include "corvane/session_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kLockName = "monitor.lock";
constexpr const char* kSocketName = "monitor.socket";
// A later start waits this long for the first monitor to take its request:
// the first may itself still be starting (its lock is taken before its socket
// listens).
constexpr int kAskTimeoutMs = 5000;
constexpr int kAskRetryMs = 100;
// A request longer than this is no request of ours.
constexpr qint64 kMaxRequest = 64;

// The folder exists (made if it was not) as a real folder of this user that
// no one else may enter or write.
bool PrivateFolder(const QByteArray& path) {
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

QString SessionInstance::DefaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') return QString::fromLocal8Bit(runtime) + "/corvane";
  return QDir::tempPath() + "/corvane-" + QString::number(::getuid());
}

SessionInstance::SessionInstance(QObject* parent) : QObject(parent) {}

SessionInstance::~SessionInstance() {
  if (server_ != nullptr) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

SessionInstance::Claim SessionInstance::ClaimSession(const QString& folder) {
  const QByteArray dir = QFile::encodeName(folder);
  if (!PrivateFolder(dir)) return Claim::kNoFolder;
  const QByteArray lockPath = dir + "/" + kLockName;
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Claim::kNoFolder;
  const QString socketPath = folder + "/" + kSocketName;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return AskToShow(socketPath) ? Claim::kAskedOther : Claim::kOtherSilent;
  }
  lockFd_ = fd;
  // Whatever socket file is there was left by a monitor that has ended.
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &SessionInstance::Accept);
  // Without the socket this monitor still runs alone; a later start then
  // finds the lock held and says so.
  server_->listen(socketPath);
  return Claim::kFirst;
}

void SessionInstance::SetShowRequestHandler(std::function<void()> handler) {
  onShow_ = std::move(handler);
  if (showPending_ && onShow_) {
    showPending_ = false;
    onShow_();
  }
}

void SessionInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (socket->bytesAvailable() > kMaxRequest) {
        socket->abort();
        return;
      }
      if (!socket->canReadLine()) return;
      const QByteArray request = socket->readLine(kMaxRequest);
      socket->disconnectFromServer();
      if (request != kShowRequest) return;
      // A request that comes before the windows exist is kept for them.
      if (onShow_) {
        onShow_();
      } else {
        showPending_ = true;
      }
    });
  }
}

bool SessionInstance::AskToShow(const QString& socketPath) const {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < kAskTimeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(kAskRetryMs)) {
      socket.write(kShowRequest);
      // The request waits in the socket for the first monitor to read it,
      // also after this end has closed.
      const bool sent = socket.waitForBytesWritten(kAskTimeoutMs);
      socket.disconnectFromServer();
      return sent;
    }
    QThread::msleep(kAskRetryMs);
  }
  return false;
}
