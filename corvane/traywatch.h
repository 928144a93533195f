// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

struct xcb_connection_t;

// Learns of a notification area appearing or vanishing from the display
// server's own events: on X11 the owner of the screen's _NET_SYSTEM_TRAY_S<n>
// selection, reported by XFixes whenever it is set or its owner goes away, so
// nothing asks the server at each tick. Where the display offers no such event
// (another platform, a server without XFixes) Watching() is false and the
// caller keeps a poll of its own.
class TrayWatch : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT
 public:
  explicit TrayWatch(QObject* parent = nullptr);
  ~TrayWatch() override;

  bool Watching() const { return watching_; }
  // Whether a notification area owned the selection at the last event (or at start).
  bool Present() const { return present_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 signals:
  // A tray took the selection (a panel started or restarted: icons must be
  // added again), or the selection lost its owner.
  void changed(bool present);

 private:
  bool Start();

  xcb_connection_t* connection_ = nullptr;
  std::uint32_t selection_ = 0;
  std::uint8_t notifyEvent_ = 0;
  bool watching_ = false;
  bool present_ = false;
};
