// SPDX-License-Identifier: Apache-2.0
#include "corvane/main_tray.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <algorithm>

#include "corvane/sni_item.h"
#include "corvane/trayicon.h"
#include "corvane/traywatch.h"
#include "look/artwork.h"
#include "look/cp1252.h"
#include "settings/param.h"

namespace {

int TrayOverride = -1;
// Our own StatusNotifierItem is shown by a host.
bool SniTrayShown = false;

}  // namespace

bool MainTray::Available() {
  if (TrayOverride >= 0) return TrayOverride != 0;
  return SniTrayShown || QSystemTrayIcon::isSystemTrayAvailable();
}

void MainTray::SetAvailableOverride(int available) {
  TrayOverride = available;
}

MainTray::MainTray(QWidget* window) : QObject(window), window_(window) {
  // The toolkit decides here, once, between a StatusNotifierItem host on the
  // session bus and the X11 tray; an item of our own waits for a host that
  // comes later (on a desktop, not on the offscreen platform).
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"))) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    toolkitOverDBus_ = SniItem::HostPresent(bus);
    if (bus.isConnected()) {
      sni_ = new SniItem(bus, !toolkitOverDBus_, window);
      connect(sni_, &SniItem::activated, this, [this] {
        if (inputEnabled_) emit activated();
      });
      connect(sni_, &SniItem::contextMenuRequested, this, [this](QPoint at) {
        if (inputEnabled_ && menu_ != nullptr) menu_->popup(at);
      });
      connect(sni_, &SniItem::shownChanged, this, &MainTray::SniShownChanged);
      SniTrayShown = sni_->Shown();
    }
  }
  tray_ = new QSystemTrayIcon(window);
  SetIcon(AppIcon());
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (!inputEnabled_) return;
    // A StatusNotifierItem host reports a click as one Trigger. The X11 tray
    // reports a Trigger at each press and a DoubleClick for the second one:
    // there the double-click acts, so that it does not act twice.
    if (reason == (toolkitOverDBus_ ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick))
      emit activated();
  });
  // A panel that starts or restarts is heard of from the display's events.
  watch_ = new TrayWatch(window);
  connect(watch_, &TrayWatch::changed, this,
          [this](bool present) { PresenceChanged(present || SniTrayShown, true); });
}

MainTray::~MainTray() {
  if (sni_ != nullptr) SniTrayShown = false;
}

void MainTray::SetInputEnabled(bool enabled) {
  inputEnabled_ = enabled;
  if (tray_ != nullptr) tray_->setContextMenu(enabled ? menu_ : nullptr);
}

void MainTray::Show() {
  if (tray_ != nullptr) tray_->show();
  wasAvailable_ = Available();
}

void MainTray::Hide() {
  if (tray_ != nullptr) tray_->hide();
}

void MainTray::ShowPlan(const TrayPlan& plan) {
  if (tray_ == nullptr) return;
  const QString tooltip = FromWin1252(plan.tooltip);
  if (tray_->toolTip() != tooltip) SetToolTip(tooltip);
  if (plan.appIcon) {
    if (picture_.has_value() || tray_->icon().isNull()) SetIcon(AppIcon());
    picture_.reset();
    return;
  }
  Draw(plan.text, plan.fontSize, plan.x, plan.y);
}

void MainTray::Draw(const std::string& text, int size, int x, int y) {
  // Each tick asks for the picture again; it is handed to the panel only when
  // something it shows has changed, and drawn only when it was not among the
  // last ones shown.
  const QColor color = ColorFromBgr(Param.TrayColor);
  Picture picture{FromWin1252(text), size, x, y, color.rgb(), window_->devicePixelRatioF()};
  if (picture_ == picture && !image_.isNull()) return;
  const auto seen = std::find_if(recent_.begin(), recent_.end(),
                                 [&picture](const auto& recent) { return recent.first == picture; });
  if (seen != recent_.end()) {
    image_ = seen->second;
    recent_.erase(seen);
  } else {
    image_ = MakeTrayIcon(picture.text, size, x, y, color);
  }
  recent_.emplace_front(picture, image_);
  if (recent_.size() > kRecentPictures) recent_.pop_back();
  picture_ = std::move(picture);
  SetIcon(image_);
}

void MainTray::SetIcon(const QIcon& icon) {
  if (tray_ != nullptr) tray_->setIcon(icon);
  if (sni_ != nullptr) sni_->SetIcon(icon);
}

void MainTray::SetToolTip(const QString& text) {
  if (tray_ != nullptr) tray_->setToolTip(text);
  if (sni_ != nullptr) sni_->SetToolTip(text);
}

void MainTray::ForgetPictures() {
  image_ = QIcon();
  picture_.reset();
  recent_.clear();
}

void MainTray::Remove() {
  if (tray_ != nullptr) {
    tray_->hide();
    tray_->deleteLater();
    tray_ = nullptr;
  }
  if (sni_ != nullptr) {
    sni_->deleteLater();
    sni_ = nullptr;
    SniTrayShown = false;
  }
  menu_ = nullptr;
}

void MainTray::SniShownChanged(bool shown) {
  SniTrayShown = shown;
  // One icon only: a panel that hosts both kinds would show the X11 one too.
  if (!toolkitOverDBus_ && tray_ != nullptr) tray_->setVisible(!shown);
  const bool x11Tray = watch_ != nullptr && watch_->Watching() && watch_->Present();
  PresenceChanged(shown || x11Tray, false);
}

void MainTray::CheckPresence() {
  // Only where neither the display's events tell of its X11 tray nor the
  // bus's of a StatusNotifierItem host: the toolkit's own check (which, where
  // its icon is a D-Bus one, makes a new D-Bus icon at each call).
  if (toolkitOverDBus_ && sni_ != nullptr) return;
  if (watch_ != nullptr && watch_->Watching()) return;
  PresenceChanged(Available(), false);
}

void MainTray::PresenceChanged(bool available, bool newOwner) {
  // When the panel comes back (restarted), or another takes its place, the
  // icon is added to it again (the toolkit's, unless our own item is shown).
  if (available && (newOwner || !wasAvailable_) && tray_ != nullptr && !SniTrayShown) {
    tray_->hide();
    tray_->show();
  }
  const bool wasAvailable = wasAvailable_;
  emit availabilityChanged(available, wasAvailable);
  wasAvailable_ = available;
}
