// SPDX-License-Identifier: Apache-2.0
#include "platform/named_mutex.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tests/support/temp_root.h"

namespace {

using platform::NamedMutex;

class NamedMutexTest : public TempRootTest {};

constexpr const char* kName = "Access_SMBUS.HTP.Method";

// A child process that takes the mutex, tells the parent over a pipe, and
// then either waits for a byte before releasing or dies holding it.
pid_t HoldInChild(int& readyFd, int& goFd, bool dieHolding) {
  int ready[2], go[2];
  if (::pipe(ready) != 0 || ::pipe(go) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    NamedMutex m;
    char c = m.Create(kName) && m.Wait(1000) ? 'y' : 'n';
    if (::write(ready[1], &c, 1) != 1) ::_exit(2);
    if (dieHolding) ::_exit(0);  // no Release, no Close
    if (::read(go[0], &c, 1) != 1) ::_exit(3);
    m.Release();
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  readyFd = ready[0];
  goFd = go[1];
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(NamedMutexTest, ExcludesAnotherProcessUntilReleased) {
  int ready = -1, go = -1;
  const pid_t pid = HoldInChild(ready, go, false);
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(::read(ready, &c, 1), 1);
  ASSERT_EQ(c, 'y');

  NamedMutex m;
  ASSERT_TRUE(m.Create(kName));
  EXPECT_FALSE(m.Wait(50));
  EXPECT_FALSE(m.Owned());
  m.Release();  // not owned: must not free the child's hold
  EXPECT_FALSE(m.Wait(0));

  // The child releases while we wait.
  ASSERT_EQ(::write(go, "x", 1), 1);
  EXPECT_TRUE(m.Wait(5000));
  EXPECT_TRUE(m.Owned());
  EXPECT_EQ(Reap(pid), 0);
  ::close(ready);
  ::close(go);
}

TEST_F(NamedMutexTest, ADeadHolderReleasesIt) {
  int ready = -1, go = -1;
  const pid_t pid = HoldInChild(ready, go, true);
  ASSERT_GT(pid, 0);
  char c = 0;
  ASSERT_EQ(::read(ready, &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_EQ(Reap(pid), 0);
  NamedMutex m;
  ASSERT_TRUE(m.Create(kName));
  EXPECT_TRUE(m.Wait(0));
  ::close(ready);
  ::close(go);
}

TEST_F(NamedMutexTest, HandlesOfOneProcessAreSeparateOwners) {
  NamedMutex a, b;
  ASSERT_TRUE(a.Create(kName));
  ASSERT_TRUE(b.Create(kName));
  ASSERT_TRUE(a.Wait(0));
  EXPECT_TRUE(a.Wait(0));  // already owned
  EXPECT_FALSE(b.Wait(20));
  b.Release();
  EXPECT_FALSE(b.Wait(0));
  a.Release();
  EXPECT_TRUE(b.Wait(0));
  b.Close();
  EXPECT_FALSE(b.Wait(0));  // a closed handle owns nothing
  EXPECT_TRUE(a.Wait(0));
}

TEST_F(NamedMutexTest, AnyLocalUserSharesIt) {
  NamedMutex m;
  ASSERT_TRUE(m.Create(kName));
  struct stat st {};
  ASSERT_EQ(::stat((platform::Root() + "/mutex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 01777u);
  ASSERT_EQ(::stat((platform::Root() + "/mutex/" + kName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);

  ASSERT_TRUE(m.Wait(0));
  // Another user opens the same mutex and is excluded, then gets it.
  EXPECT_EQ(RunAsUnprivileged([] {
              NamedMutex other;
              if (!other.Create(kName)) return 1;
              return other.Wait(0) ? 2 : 0;
            }),
            0);
  m.Release();
  EXPECT_EQ(RunAsUnprivileged([] {
              NamedMutex other;
              return other.Create(kName) && other.Wait(0) ? 0 : 1;
            }),
            0);
}

TEST_F(NamedMutexTest, AFreshRootIsMadeOnDemand) {
  platform::SetRoot(root_.File("not/yet"));
  NamedMutex m;
  ASSERT_TRUE(m.Create(kName));
  EXPECT_TRUE(m.Wait(0));
}

TEST_F(NamedMutexTest, NamesThatAreNoFileNamesAreRefused) {
  for (const char* name : {"", ".", "..", "a/b", "../../etc/passwd"}) {
    NamedMutex m;
    EXPECT_FALSE(m.Create(name)) << name;
    EXPECT_FALSE(m.IsOpen());
  }
}

TEST_F(NamedMutexTest, ALinkInPlaceOfTheLockFileIsNotFollowed) {
  TempDir elsewhere;
  const std::string target = elsewhere.File("victim");
  WriteFileBytes(target, {1, 2, 3});
  ::chmod(target.c_str(), 0600);
  ASSERT_EQ(::mkdir((platform::Root() + "/mutex").c_str(), 01777), 0);
  ASSERT_EQ(::symlink(target.c_str(), (platform::Root() + "/mutex/" + kName).c_str()), 0);
  NamedMutex m;
  EXPECT_FALSE(m.Create(kName));
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
