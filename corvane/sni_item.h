// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

class QDBusServiceWatcher;
class SniAdaptor;

// The StatusNotifierItem hosts (panels) on the session bus. The toolkit
// settles once per process between its own D-Bus icon and the X11 tray, when
// its first icon is made: a process that found no host then never shows its
// icon to one that starts later. So where the toolkit chose the X11 tray, this
// offers an item of our own to org.kde.StatusNotifierWatcher whenever one is
// on the bus (now or later), with the pictures and the tooltip of the
// toolkit's icon; the host's clicks come back as signals. It has no menu of
// its own: the host asks for one at a place (ContextMenu), and the monitor's
// menu pops up there. Where the toolkit's icon is a D-Bus one, it only tells
// when a host comes and goes.
class SniItem : public QObject {
  Q_OBJECT
 public:
  // Watches the session bus for a watcher and its host; with offerItem, offers
  // the item to each. Nothing happens without a bus.
  SniItem(QDBusConnection bus, bool offerItem, QObject* parent = nullptr);
  ~SniItem() override;

  // Whether a StatusNotifierItem host is on the bus: what the toolkit asks
  // when it decides for its own D-Bus icon.
  static bool HostPresent(QDBusConnection bus);

  // A watcher with a host is there (and has taken the item, if offered): a
  // panel shows the icon.
  bool Shown() const { return registered_ && hostPresent_; }
  void SetIcon(const QIcon& icon);
  void SetToolTip(const QString& text);

  // Called by the bus.
  void Activate(int x, int y);
  void ContextMenu(int x, int y);

 signals:
  // The host was clicked (its Activate); the context menu asked for at a place.
  void activated();
  void contextMenuRequested(QPoint at);
  // Shown() changed: the item was registered with a watcher that has a host,
  // or the watcher (with the panel) went away.
  void shownChanged(bool shown);

 private slots:
  // The watcher's signal that a host has come.
  void HostRegistered();

 private:
  friend class SniAdaptor;
  void Register();
  void WatcherGone();
  void SetState(bool registered, bool hostPresent);

  QDBusConnection bus_;
  QDBusServiceWatcher* watcher_ = nullptr;
  SniAdaptor* adaptor_ = nullptr;
  bool offerItem_ = false;
  QString service_;
  QIcon icon_;
  QString toolTip_;
  bool registered_ = false;
  bool hostPresent_ = false;
};
