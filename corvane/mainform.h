// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "corvane/historyform.h"
#include "corvane/main_tray.h"
#include "corvane/service_menu.h"
#include "display/labels.h"
#include "display/layout.h"
#include "look/desktop.h"
#include "options/main_window_link.h"

class QAction;
class QFrame;
class QLabel;
class QSystemTrayIcon;
class QTimer;
class SideBarMenu;
class TitleBar;
class ValueLabel;

// The period of a timer set in seconds, kept within 1 s … 24 h whatever a
// settings file holds.
int TimerPeriodMs(std::int32_t seconds);

// The monitor's main window: the rows of readings, the four timers that drive
// the program, the popup menu it shares with the tray icon (main_tray.h), and
// the start-up and shutdown sequences of the whole monitor.
class TMainForm : public QWidget, public MainWindowLink {
  Q_OBJECT
 public:
  // Creating the window runs the start-up sequence (FormCreate).
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // What the options dialog changes.
  QWidget& Window() override { return *this; }
  void ArrangeSensors() override;
  void ShowTray() override;
  void ApplyIntervals() override;
  void RenewDisks() override;

  void UpdateSensorLabels();
  // The tray icon's input gate.
  void SetTrayInputEnabled(bool enabled);

  // Timer handlers.
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void Timer4Timer();
  // The reply of the disk refresh that Timer3Timer sent to the service has arrived.
  void ServiceRefreshArrived();
  // The SMART service has answered the start-up's status query and scan: the
  // disk rows, the disk timer, and the notice or error box a start that
  // waited would have given.
  void DisksArrived();

  // Menu handlers.
  void N11Click();
  void N21Click();
  void Settings1Click();
  void History1Click();
  void About1Click();
  void InstallService1Click();
  void UninstallService1Click();
  void Exit1Click();

  // Enables the two service items by the service's state (service_menu.h).
  void RefreshServiceMenu() { services_->Refresh(); }
  // A refresh of the service items is out.
  bool ServiceMenuPending() const { return services_->Pending(); }

  // The disk readings the rows show, from DiskList.
  DiskReadings Disks() const;
  // Opens the graph window on a slot's history.
  void OpenHistory(std::size_t slot);
  // The slot whose row lies under a point of the window, or kSlotCount.
  std::size_t RowAt(const QPoint& pos) const;

  // Where a test or a caller looks.
  ValueLabel* ValueLabelOf(std::size_t slot) const { return rows_[slot].value; }
  QLabel* NameLabelOf(std::size_t slot) const { return rows_[slot].name; }
  QLabel* PictureOf(std::size_t slot) const { return rows_[slot].picture; }
  QFrame* Panel(int index) const { return panels_[static_cast<std::size_t>(index)]; }
  // The panel that says what to do when no sensor was found, and its text.
  QFrame* NoSensorPanel() const { return noSensorPanel_; }
  QLabel* NoSensorLabel() const { return noSensorText_; }
  QTimer* Timer(int number) const;
  QAction* DefaultItem() const;
  QAction* HistoryItem() const { return history_; }
  QAction* InstallServiceItem() const { return services_->InstallItem(); }
  QAction* UninstallServiceItem() const { return services_->UninstallItem(); }
  SideBarMenu* PopupMenu() const { return menu_; }
  QSystemTrayIcon* TrayIcon() const { return tray_->Icon(); }
  const QIcon& TrayIconImage() const { return tray_->Image(); }

  // Whether the desktop offers a notification area; tests may pretend either way.
  static bool TrayAvailable() { return MainTray::Available(); }
  static void SetTrayAvailableOverride(int available) { MainTray::SetAvailableOverride(available); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Row {
    QLabel* picture = nullptr;
    QLabel* name = nullptr;
    ValueLabel* value = nullptr;
    std::string shownText;  // the value label's text as the label pass gave it
  };

  void CreateControls();
  // No sensor was found and no disk is still to come from the SMART service.
  bool NothingToShow() const;
  // Shows the no-sensor panel in place of the rows; the window's height.
  int ShowNoSensorPanel();
  void CreateMenu();
  void CreateTray();
  void FormCreate();
  void ApplyWindowMode();
  // Moves the window to its place, kept inside the screen's free area.
  void PlaceWindow();
  bool FormCloseQuery();
  void FormClose();
  void RestoreWindow();
  // Minimized with a taskbar entry, where there is no tray to go to.
  void MinimizeToTaskbar();
  void FormShow();
  void SetDefaultItem(QAction* item);
  // A notification area came or went: the window's way back follows.
  void TrayAvailabilityChanged(bool available, bool wasAvailable);
  // A click on the icon as the tray reports it: the menu's default item.
  void TrayActivated();
  void ShowDiskRows();
  // The disk timer runs while a shown disk row has a disk.
  void StartDiskTimer();

  TitleBar* title_ = nullptr;
  QWidget* client_ = nullptr;
  std::array<QFrame*, kPanelCount> panels_{};
  std::array<Row, kSlotCount> rows_{};
  // Per panel: where its values start, so that no caption touches its value
  // in the window's font (the layout's column, or further right).
  std::array<int, kPanelCount> valueLeft_{};
  QFrame* noSensorPanel_ = nullptr;
  QLabel* noSensorText_ = nullptr;

  SideBarMenu* menu_ = nullptr;
  QAction* restore_ = nullptr;
  QAction* minimize_ = nullptr;
  QAction* settings_ = nullptr;
  QAction* history_ = nullptr;
  QAction* about_ = nullptr;
  ServiceMenu* services_ = nullptr;
  QAction* exit_ = nullptr;

  MainTray* tray_ = nullptr;

  QTimer* timer1_ = nullptr;
  QTimer* timer2_ = nullptr;
  QTimer* timer3_ = nullptr;
  QTimer* timer4_ = nullptr;

  bool closed_ = false;
  // Where the window was last put by the program (a move elsewhere is the user's).
  std::optional<QPoint> shownPos_;
};
