// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "display/tray_text.h"

class QMenu;
class QSystemTrayIcon;
class QWidget;
class SniItem;
class TrayWatch;

// The monitor's icon in the notification area: the toolkit's icon, an item of
// our own for a StatusNotifierItem host that starts later, the pictures last
// drawn, and the watch on whether a notification area is there at all. What
// the window does about a tray that comes or goes, it hears by a signal.
class MainTray : public QObject {
  Q_OBJECT
 public:
  // The pictures are drawn at the window's device pixel ratio.
  explicit MainTray(QWidget* window);
  ~MainTray() override;

  // Whether the desktop offers a notification area; tests may pretend either way.
  static bool Available();
  static void SetAvailableOverride(int available);  // -1 asks the desktop

  // The menu the icon opens; the input gate.
  void SetMenu(QMenu* menu) { menu_ = menu; }
  void SetInputEnabled(bool enabled);

  // Shows the icon and notes whether a notification area is there now.
  void Show();
  void Hide();
  // The tooltip and picture a tray plan asks for.
  void ShowPlan(const TrayPlan& plan);
  void Draw(const std::string& text, int size, int x, int y);
  void SetIcon(const QIcon& icon);
  // Forgets the pictures drawn (at the window's close).
  void ForgetPictures();
  // Takes the icon and the item off the screen; they are freed once the
  // current call (which either may have sent) has returned.
  void Remove();
  // Asks whether a notification area is there, where nothing tells of it.
  void CheckPresence();

  QSystemTrayIcon* Icon() const { return tray_; }
  const QIcon& Image() const { return image_; }

 signals:
  // A click on the icon, as the tray reports it.
  void activated();
  // A notification area came or went; the window finds its way back.
  void availabilityChanged(bool available, bool wasAvailable);

 private:
  void SetToolTip(const QString& text);
  void SniShownChanged(bool shown);
  void PresenceChanged(bool available, bool newOwner);

  // What the icon was last drawn from; the same again draws nothing.
  struct Picture {
    QString text;
    int size = 0;
    int x = 0;
    int y = 0;
    QRgb color = 0;
    qreal pixelRatio = 1;
    bool operator==(const Picture&) const = default;
  };

  QWidget* window_;
  QMenu* menu_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QIcon image_;
  std::optional<Picture> picture_;
  // The last pictures shown, newest first: a temperature that comes back takes
  // its icon, already drawn at the panel's size, instead of being drawn anew.
  static constexpr std::size_t kRecentPictures = 8;
  std::deque<std::pair<Picture, QIcon>> recent_;
  bool inputEnabled_ = false;
  bool wasAvailable_ = false;
  TrayWatch* watch_ = nullptr;
  // The toolkit's icon talks to a StatusNotifierItem host (it found one at
  // start); else it docks in an X11 tray, and sni_ serves hosts that come later.
  bool toolkitOverDBus_ = false;
  SniItem* sni_ = nullptr;
};
