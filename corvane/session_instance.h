// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;

// One monitor per user session. The first monitor holds a lock file in the
// session's runtime folder for its whole run and listens on a local socket
// beside it; a later start finds the lock held, asks the first one over the
// socket to bring its window to the front, and ends. The kernel drops the
// lock when its holder dies, so a socket file left by a monitor that crashed
// is recognised as stale and replaced.
class SessionInstance : public QObject {
  Q_OBJECT
 public:
  enum class Claim {
    kFirst,        // this process is the session's monitor
    kAskedOther,   // another monitor runs and was asked to show its window
    kOtherSilent,  // another monitor holds the lock but did not take the request
    kNoFolder,     // no private folder for the lock: this process runs alone, unchecked
  };

  // The folder of the lock and the socket: $XDG_RUNTIME_DIR/corvane, else
  // corvane-<uid> in the temporary folder; made private (0700) to the user.
  static QString DefaultFolder();

  explicit SessionInstance(QObject* parent = nullptr);
  ~SessionInstance() override;

  // Tries to become the session's monitor in folder (made when missing; it
  // must belong to this user and be closed to others).
  Claim ClaimSession(const QString& folder);
  // What the first monitor does when a later start asks for its window.
  void SetShowRequestHandler(std::function<void()> handler);

  // The bytes a later start sends.
  static constexpr const char* kShowRequest = "show\n";

 private:
  void Accept();
  bool AskToShow(const QString& socketPath) const;

  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  std::function<void()> onShow_;
  bool showPending_ = false;
};
