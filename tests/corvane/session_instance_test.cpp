// SPDX-License-Identifier: Apache-2.0
// One monitor per session: the lock and socket of the first, what a later
// start finds, a socket left by a monitor that died, and a folder others may
// enter.

#include "corvane/session_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>

#include <cstring>
#include <functional>
#include <string>

#include "tests/corvane/monitor_fixture.h"

namespace {

class SessionInstanceTest : public MonitorTest {
 protected:
  QString Folder() const { return QString::fromStdString(root_.File("session")); }
  static bool Settle(const std::function<bool()>& predicate) {
    QElapsedTimer clock;
    clock.start();
    while (!predicate()) {
      if (clock.elapsed() > 5000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
};

TEST_F(SessionInstanceTest, ALaterStartAsksTheFirstToShowItselfAndEnds) {
  SessionInstance first;
  ASSERT_EQ(first.ClaimSession(Folder()), SessionInstance::Claim::kFirst);
  struct stat st {};
  ASSERT_EQ(::stat(Folder().toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  int shown = 0;
  // A request that comes while the first is still starting waits for its windows.
  SessionInstance second;
  EXPECT_EQ(second.ClaimSession(Folder()), SessionInstance::Claim::kAskedOther);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  first.SetShowRequestHandler([&shown] { ++shown; });
  EXPECT_TRUE(Settle([&] { return shown == 1; }));
  SessionInstance third;
  EXPECT_EQ(third.ClaimSession(Folder()), SessionInstance::Claim::kAskedOther);
  EXPECT_TRUE(Settle([&] { return shown == 2; }));
  // Anything else on the socket is not a request.
  QLocalSocket stranger;
  stranger.connectToServer(Folder() + "/monitor.socket");
  ASSERT_TRUE(stranger.waitForConnected(2000));
  stranger.write("quit\n");
  stranger.write(QByteArray(200, 'x'));
  stranger.waitForBytesWritten(2000);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
  EXPECT_EQ(shown, 2);
}

// A monitor that died left its socket file (bound, nobody listening): the next
// start is the first again, and a later one reaches it.
TEST_F(SessionInstanceTest, TheSocketOfADeadMonitorIsReplaced) {
  ASSERT_EQ(::mkdir(Folder().toLocal8Bit().constData(), 0700), 0);
  const std::string path = Folder().toStdString() + "/monitor.socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  SessionInstance first;
  ASSERT_EQ(first.ClaimSession(Folder()), SessionInstance::Claim::kFirst);
  int shown = 0;
  first.SetShowRequestHandler([&shown] { ++shown; });
  SessionInstance second;
  EXPECT_EQ(second.ClaimSession(Folder()), SessionInstance::Claim::kAskedOther);
  EXPECT_TRUE(Settle([&] { return shown == 1; }));
}

TEST_F(SessionInstanceTest, AFolderOthersMayEnterIsNotUsed) {
  ASSERT_EQ(::mkdir(Folder().toLocal8Bit().constData(), 0755), 0);
  ASSERT_EQ(::chmod(Folder().toLocal8Bit().constData(), 0755), 0);
  SessionInstance first;
  EXPECT_EQ(first.ClaimSession(Folder()), SessionInstance::Claim::kNoFolder);
  EXPECT_FALSE(QFile::exists(Folder() + "/monitor.lock"));
}

}  // namespace
