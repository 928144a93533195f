// SPDX-License-Identifier: Apache-2.0
#include "corvane/mainform.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/monitor_core.h"
#include "corvane/about.h"
#include "corvane/alarmform.h"
#include "corvane/popupmenu.h"
#include "corvane/svcform.h"
#include "corvane/valuelabel.h"
#include "corvane/window_place.h"
#include "display/alarms.h"
#include "display/history.h"
#include "display/no_sensor.h"
#include "display/tray_text.h"
#include "hardware/fancontrol.h"
#include "hardware/readout.h"
#include "hardware/update.h"
#include "look/artwork.h"
#include "look/cp1252.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "options/optionsform.h"
#include "settings/defaults.h"
#include "settings/param.h"
#include "settings/settingsfile.h"
#include "smart/service_refresh.h"
#include "smart/service_start.h"
#include "smart/smart_access.h"

namespace {

// The drawn frame: title bar above the client area, a border of 3 pixels below
// it, so the window is 20 pixels taller than the client area's panels need.
constexpr int kClientLeft = 7;
constexpr int kTimer1Ms = 1000;
constexpr int kTimer4Ms = 1500;
constexpr int kMinimumIntervalS = 1;
constexpr int kMaximumIntervalS = 24 * 60 * 60;
// The least room between a row's caption and its value.
constexpr int kRowNameGap = 4;
// The no-sensor panel: where the first panel of rows would be, its text 6
// pixels in; below it the same room as below the last panel of rows.
constexpr int kNoSensorTop = 3;
constexpr int kNoSensorMargin = 6;
constexpr int kNoSensorBelow = 23;

struct RowDesign {
  const char* caption;
  RowPictureKind picture;
};

// Name label captions and pictures, by slot.
constexpr RowDesign kRowDesign[kSlotCount] = {
    {"CPU :", RowPictureKind::kProcessor},  {"SYS :", RowPictureKind::kBoard},
    {"AUX :", RowPictureKind::kCase},       {"HD0 :", RowPictureKind::kDisk},
    {"HD1 :", RowPictureKind::kDisk},       {"HD2 :", RowPictureKind::kDisk},
    {"HD3 :", RowPictureKind::kDisk},       {"HD4 :", RowPictureKind::kDisk},
    {"HD5 :", RowPictureKind::kDisk},       {"HD6 :", RowPictureKind::kDisk},
    {"HD7 :", RowPictureKind::kDisk},       {"VCoreA :", RowPictureKind::kVoltage},
    {"VCoreB :", RowPictureKind::kVoltage}, {"+2.5V :", RowPictureKind::kVoltage},
    {"+3.3V :", RowPictureKind::kVoltage},  {"+5V :", RowPictureKind::kVoltage},
    {"+12V :", RowPictureKind::kVoltage},   {"-5V :", RowPictureKind::kVoltage},
    {"-12V :", RowPictureKind::kVoltage},   {"+5VSB :", RowPictureKind::kVoltage},
    {"+VBAT :", RowPictureKind::kVoltage},  {"CPU :", RowPictureKind::kFan},
    {"SYS :", RowPictureKind::kFan},        {"AUX :", RowPictureKind::kFan},
    {"CPU2 :", RowPictureKind::kFan},       {"SYS2 :", RowPictureKind::kFan},
    {"AUX2 :", RowPictureKind::kFan},
};

struct HeadingDesign {
  const char* text;
  int left, top, width, height;
};

constexpr HeadingDesign kHeadings[kPanelCount] = {
    {"TEMPERATURES", 30, 6, 93, 14},
    {"FANS", 57, 6, 33, 14},
    {"VOLTAGES", 42, 5, 64, 14},
};

}  // namespace

int TimerPeriodMs(std::int32_t seconds) {
  // A settings file may hold any number; a timer needs a sane period.
  return std::clamp(seconds, kMinimumIntervalS, kMaximumIntervalS) * 1000;
}

TMainForm::TMainForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle("Corvane");
  setWindowIcon(AppIcon());
  ApplyFormLook(*this);
  CreateControls();
  CreateMenu();
  CreateTray();
  FormCreate();
}

TMainForm::~TMainForm() {
  // No worker may post to this window once it is gone.
  DropSmartStart();
  DropServiceRefresh();
  SetUpdateCycleDisplayHook(nullptr);
  delete HistoryForm;
}

void TMainForm::CreateControls() {
  title_ = new TitleBar("Corvane", true, this);
  connect(title_, &TitleBar::closeClicked, this, &QWidget::close);
  // "_" minimizes as the menu's "Minimize" does: to the tray where there is
  // one, and "Restore" becomes the menu's default.
  connect(title_, &TitleBar::minimizeClicked, this, &TMainForm::N21Click);
  client_ = new QWidget(this);
  client_->move(kClientLeft, TitleBar::kHeight);

  for (int p = 0; p < kPanelCount; ++p) {
    auto* panel = new QFrame(client_);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setFixedWidth(kPanelWidth);
    panel->hide();
    const HeadingDesign& h = kHeadings[p];
    auto* heading = new QLabel(panel);
    heading->setPixmap(HeadingPicture(h.text, h.width, h.height, devicePixelRatioF()));
    heading->setGeometry(h.left, h.top, h.width, h.height);
    panels_[static_cast<std::size_t>(p)] = panel;
  }
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    QFrame* panel = panels_[static_cast<std::size_t>(PanelOfSlot(slot))];
    Row& row = rows_[slot];
    row.picture = new QLabel(panel);
    row.picture->setPixmap(RowPicture(kRowDesign[slot].picture, devicePixelRatioF()));
    row.picture->setFixedSize(16, 16);
    row.name = new QLabel(kRowDesign[slot].caption, panel);
    row.name->adjustSize();
    // The values of a panel start in one column, right of its widest caption.
    int& left = valueLeft_[static_cast<std::size_t>(PanelOfSlot(slot))];
    left = std::max(left, kRowNameLeft + row.name->width() + kRowNameGap);
    row.value = new ValueLabel(panel);
    row.picture->hide();
    row.name->hide();
    row.value->hide();
  }
  noSensorPanel_ = new QFrame(client_);
  noSensorPanel_->setFrameShape(QFrame::Panel);
  noSensorPanel_->setFrameShadow(QFrame::Raised);
  noSensorPanel_->hide();
  noSensorText_ = new QLabel(FromWin1252(kNoSensorText), noSensorPanel_);
  noSensorText_->setWordWrap(true);
  noSensorText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

bool TMainForm::NothingToShow() const {
  // While the SMART service is still asked for the disks, nothing is known yet.
  return !SmartStartInFlight() && NoSensorFound(Disks().count);
}

int TMainForm::ShowNoSensorPanel() {
  // As wide as a panel of rows, as high as its text needs in the window's font.
  const int textWidth = kPanelWidth - 2 * kNoSensorMargin;
  const int textHeight = noSensorText_->heightForWidth(textWidth);
  noSensorText_->setGeometry(kNoSensorMargin, kNoSensorMargin, textWidth, textHeight);
  const int panelHeight = textHeight + 2 * kNoSensorMargin;
  noSensorPanel_->setGeometry(0, kNoSensorTop, kPanelWidth, panelHeight);
  noSensorPanel_->show();
  return kNoSensorTop + panelHeight + kNoSensorBelow;
}

void TMainForm::CreateMenu() {
  menu_ = new SideBarMenu(this);
  restore_ = menu_->addAction(MenuIcon(MenuIconKind::kRestore), "Restore", this, &TMainForm::N11Click);
  minimize_ = menu_->addAction(MenuIcon(MenuIconKind::kMinimize), "Minimize", this, &TMainForm::N21Click);
  menu_->addSeparator();
  settings_ =
      menu_->addAction(MenuIcon(MenuIconKind::kSettings), "Settings..", this, &TMainForm::Settings1Click);
  history_ = menu_->addAction(HistoryMenuIcon(), "History..", this, &TMainForm::History1Click);
  about_ = menu_->addAction(MenuIcon(MenuIconKind::kAbout), "About..", this, &TMainForm::About1Click);
  menu_->addSeparator();
  services_ = new ServiceMenu(this);
  services_->AddItems(*menu_);
  menu_->addSeparator();
  exit_ = menu_->addAction(MenuIcon(MenuIconKind::kExit), "Exit", this, &TMainForm::Exit1Click);
  SetDefaultItem(minimize_);
}

void TMainForm::CreateTray() {
  tray_ = new MainTray(this);
  tray_->SetMenu(menu_);
  connect(tray_, &MainTray::activated, this, &TMainForm::TrayActivated);
  connect(tray_, &MainTray::availabilityChanged, this, &TMainForm::TrayAvailabilityChanged);
  timer1_ = new QTimer(this);
  timer2_ = new QTimer(this);
  timer3_ = new QTimer(this);
  timer4_ = new QTimer(this);
  connect(timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  connect(timer2_, &QTimer::timeout, this, &TMainForm::Timer2Timer);
  connect(timer3_, &QTimer::timeout, this, &TMainForm::Timer3Timer);
  connect(timer4_, &QTimer::timeout, this, &TMainForm::Timer4Timer);
  // The periodic timers run whole seconds: on the whole-second timer type they
  // all fall due on the same instants, so a sensor or disk tick shares the
  // wake-up of the position tick instead of waking the process by itself.
  for (QTimer* t : {timer1_, timer2_, timer3_}) t->setTimerType(Qt::VeryCoarseTimer);
  timer1_->setInterval(kTimer1Ms);
  timer4_->setInterval(kTimer4Ms);
  timer1_->start();
}

void TMainForm::FormCreate() {
  // The parent the window had before any mode applied.
  SavedParent = GetParentWindow(*this);
  // The service items only on the NT family, and there once the service's
  // state is known.
  const bool ntFamily = ReadOsVersion();
  services_->Start();
  LoadMonitorSettings();
  // The stored window mode, place and opacity; created minimized.
  ApplyWindowMode();
  MarkMinimized(*this);
  PlaceWindow();
  if (ntFamily) {
    const double alpha = 255.0 - std::ceil(static_cast<double>(Param.Alpha) / 100.0 * 255.0);
    setWindowOpacity(std::clamp(alpha, 0.0, 255.0) / 255.0);
  }
  // Detection ends with an update cycle, which shows its values through the hook.
  SetUpdateCycleDisplayHook([this] {
    RecordHistory(HistoryClockMs(), Disks(), StaleChips());
    if (HistoryForm != nullptr) HistoryForm->Follow();
    UpdateSensorLabels();
    ShowTray();
    if (AlarmShown && AlarmForm != nullptr) AlarmForm->FillAlarmList();
  });
  // The disks that must be asked of the SMART service come later, when it has
  // answered: the window does not wait for it.
  StartMonitorHardware([this] {
    QMetaObject::invokeMethod(
        this, [this] { DisksArrived(); }, Qt::QueuedConnection);
  });
  // The rows, the tray icon, then the timers.
  ArrangeSensors();
  ShowTray();
  tray_->Show();
  ApplyIntervals();
  timer2_->start();
  StartDiskTimer();
  if (Param.StartMinimized == 0) timer4_->start();
  SetDefaultItem(Param.StartMinimized == 0 ? minimize_ : restore_);
  // Without a notification area a window that starts minimized waits on the taskbar.
  if (Param.StartMinimized != 0 && !TrayAvailable()) MinimizeToTaskbar();
}

void TMainForm::StartDiskTimer() {
  bool diskShown = false;
  for (int k = 0; k < static_cast<int>(kDiskSlotCount); ++k) {
    if (Param.Slots[kSlotHd0 + static_cast<std::size_t>(k)].Shown == 1 && DiskList.DiskCount > k)
      diskShown = true;
  }
  if (diskShown) timer3_->start();
}

void TMainForm::DisksArrived() {
  if (closed_) return;
  // The notice or an error box may come first, as at a start that waited.
  if (!FinishMonitorDisks() || closed_) return;
  if (OptionsForm != nullptr) OptionsForm->ShowDiskNodes();
  ArrangeSensors();
  ShowTray();
  StartDiskTimer();
  if (AlarmShown && AlarmForm != nullptr) AlarmForm->FillAlarmList();
}

void TMainForm::ApplyWindowMode() {
  if (Param.WindowMode == 1) {
    ChangeWindowFlag(*this, Qt::WindowStaysOnTopHint, true);
  } else if (Param.WindowMode == 0) {
    ProgmanWindow = FindTopLevelWindow("Progman", "Program Manager");
    SetParentWindow(*this, ProgmanWindow);
  }
}

DiskReadings TMainForm::Disks() const {
  return DiskReadingsOf(DiskList, StaleDiskPositions());
}

void TMainForm::OpenHistory(std::size_t slot) {
  if (HistoryForm == nullptr) HistoryForm = new THistoryForm(MonitorHistory());
  HistoryForm->ShowSeries(slot);
}

std::size_t TMainForm::RowAt(const QPoint& pos) const {
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const Row& row = rows_[slot];
    if (!row.value->isVisible()) continue;
    // The row's band across its panel, as high as its value label.
    const QWidget* panel = row.value->parentWidget();
    const QRect band(0, row.value->y(), panel->width(), row.value->height());
    if (band.contains(panel->mapFrom(this, pos))) return slot;
  }
  return kSlotCount;
}

QTimer* TMainForm::Timer(int number) const {
  switch (number) {
    case 1:
      return timer1_;
    case 2:
      return timer2_;
    case 3:
      return timer3_;
    case 4:
      return timer4_;
    default:
      return nullptr;
  }
}

QAction* TMainForm::DefaultItem() const {
  return menu_ != nullptr ? menu_->defaultAction() : nullptr;
}

void TMainForm::SetDefaultItem(QAction* item) {
  if (menu_ != nullptr) menu_->setDefaultAction(item);
}

void TMainForm::SetTrayInputEnabled(bool enabled) {
  tray_->SetInputEnabled(enabled);
}

void TMainForm::ArrangeSensors() {
  const bool wasMinimized = (windowState() & Qt::WindowMinimized) != 0;
  for (QFrame* panel : panels_) panel->hide();
  noSensorPanel_->hide();
  for (Row& row : rows_) {
    row.picture->hide();
    row.name->hide();
    row.value->hide();
  }
  const int diskCount = Disks().count;
  const SensorLayout layout = ComputeSensorLayout(diskCount);
  for (int p = 0; p < kPanelCount; ++p) {
    const PanelPlace& place = layout.panels[static_cast<std::size_t>(p)];
    QFrame* panel = panels_[static_cast<std::size_t>(p)];
    if (!place.visible) continue;
    panel->setGeometry(0, place.top, kPanelWidth, place.height);
    panel->show();
  }
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const RowPlace& place = layout.rows[slot];
    if (!place.visible) continue;
    Row& row = rows_[slot];
    row.picture->move(kRowPictureLeft, place.top);
    const int valueLeft = std::max(place.valueLeft, valueLeft_[static_cast<std::size_t>(PanelOfSlot(slot))]);
    row.value->setGeometry(valueLeft, place.top, kPanelWidth - valueLeft - 2,
                           kRowHeight * (place.powerLine ? 2 : 1));
    row.name->move(kRowNameLeft, place.top);
    row.picture->show();
    row.value->show();
    row.name->show();
  }
  const int windowHeight = NothingToShow() ? ShowNoSensorPanel() : layout.windowHeight;
  const int clientHeight = windowHeight - TitleBar::kHeight - 3;
  client_->resize(MainWindowWidth - kClientLeft, std::max(clientHeight, 0));
  title_->setGeometry(0, 0, MainWindowWidth, TitleBar::kHeight);
  setFixedSize(MainWindowWidth, windowHeight);
  PlaceWindow();
  UpdateSensorLabels();
  repaint();
  if (wasMinimized) MarkMinimized(*this);
}

void TMainForm::PlaceWindow() {
  // Where the settings put it, or where the user has since moved it; shown
  // inside the screen's free area, which the stored place does not follow.
  const bool movedByUser = shownPos_.has_value() && pos() != *shownPos_ && PlatformReportsWindowPlace();
  const QPoint wanted = movedByUser ? pos() : QPoint(Param.WindowLeft, Param.WindowTop);
  const QPoint shown = OnScreenPosition(*this, wanted);
  move(shown);
  shownPos_ = shown;
}

void TMainForm::ApplyIntervals() {
  timer2_->setInterval(TimerPeriodMs(Param.SensorInterval));
  timer3_->setInterval(TimerPeriodMs(Param.DiskInterval));
}

void TMainForm::UpdateSensorLabels() {
  const LabelPass pass = RunLabelPass(Disks());
  for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
    const RowText& row = pass.rows[slot];
    if (!row.present) continue;
    Row& shown = rows_[slot];
    shown.value->setAlarmStyle(row.outOfRange);
    // Most ticks bring the text the row already shows.
    if (row.text == shown.shownText) continue;
    shown.value->setText(FromWin1252(row.text));
    shown.shownText = row.text;
  }
  if (pass.newAlarm && AlarmForm != nullptr) AlarmForm->ShowAlarm();
}

void TMainForm::ShowTray() {
  if (tray_->Icon() == nullptr) return;
  tray_->ShowPlan(ComputeTrayPlan(OsVersion.dwPlatformId == platform::kPlatformWin32Nt, NothingToShow()));
}

void TMainForm::TrayActivated() {
  if (DefaultItem() != nullptr) DefaultItem()->trigger();
}

void TMainForm::TrayAvailabilityChanged(bool available, bool wasAvailable) {
  // Without a notification area the taskbar is the way back to the window:
  // one minimized to the tray waits there, minimized. (One minimized to the
  // taskbar for want of a tray stays there when a tray comes: its next
  // minimize goes to the tray.)
  if (!available && wasAvailable) {
    if (isHidden()) {
      MinimizeToTaskbar();
    } else {
      SetTaskbarEntry(*this, true);
    }
  } else if (available && !wasAvailable && isVisible() && !isMinimized()) {
    FormShow();  // reached through the tray now, as when shown with one
  }
}

void TMainForm::Timer1Timer() {
  tray_->CheckPresence();
  // Only a move by the user is stored: a place kept inside the screen is not,
  // nor one the window system does not report.
  if (!PlatformReportsWindowPlace()) return;
  if (shownPos_.has_value() && pos() == *shownPos_) return;
  shownPos_ = pos();
  if (Param.WindowLeft != x() || Param.WindowTop != y()) {
    Param.WindowLeft = x();
    Param.WindowTop = y();
    SaveSettings();
  }
}

void TMainForm::Timer2Timer() {
  UpdateCycle();
}

void TMainForm::Timer3Timer() {
  RenewDisks();
}

void TMainForm::RenewDisks() {
  if (DiskList.DiskCount > 0 && SmartRoute() == SmartRouteKind::kService) {
    // The service may take a second or more: the window goes on meanwhile and
    // shows the rows when the reply is in. A tick while one is out skips.
    if (!ServiceRefreshInFlight()) {
      // The worker posts to the window; the window's end waits for the worker.
      BeginServiceRefresh([this] {
        QMetaObject::invokeMethod(
            this, [this] { ServiceRefreshArrived(); }, Qt::QueuedConnection);
      });
    }
    return;
  }
  if (DiskList.DiskCount > 0) RefreshDisks();
  ShowDiskRows();
}

void TMainForm::ServiceRefreshArrived() {
  if (closed_) return;
  FinishServiceRefresh();
  ShowDiskRows();
}

void TMainForm::ShowDiskRows() {
  UpdateSensorLabels();
  if (AlarmShown && AlarmForm != nullptr) AlarmForm->FillAlarmList();
}

void TMainForm::Timer4Timer() {
  RestoreWindow();
  timer4_->stop();
}

void TMainForm::FormShow() {
  if (Param.DisplayMode == 0 && TrayAvailable()) SetTaskbarEntry(*this, false);
}

void TMainForm::RestoreWindow() {
  setWindowState(windowState() & ~Qt::WindowMinimized);
  SetTaskbarEntry(*this, true);
  FormShow();
  show();
  raise();
  activateWindow();
}

void TMainForm::MinimizeToTaskbar() {
  SetTaskbarEntry(*this, true);
  // The widget may still carry the minimized state it was created with: the
  // window system is told it anew, or it would map the window as a normal one.
  setWindowState(windowState() & ~Qt::WindowMinimized);
  showMinimized();
}

void TMainForm::N11Click() {
  RestoreWindow();
  SetDefaultItem(minimize_);
}

void TMainForm::N21Click() {
  if (TrayAvailable()) {
    hide();
    SetTaskbarEntry(*this, false);
  } else {
    // Without a notification area the taskbar is the way back.
    MinimizeToTaskbar();
  }
  SetDefaultItem(restore_);
}

void TMainForm::Settings1Click() {
  // Opening again while open drops the pending edits as well.
  if (OptionsForm != nullptr) OptionsForm->Open();
}

void TMainForm::History1Click() {
  // The graph of the first row; the window's list adds the others.
  std::size_t first = kSlotCpu;
  for (std::size_t slot : kTempPanelSlots) {
    if (rows_[slot].value->isVisible()) {
      first = slot;
      break;
    }
  }
  OpenHistory(first);
}

void TMainForm::About1Click() {
  auto* about = new TAboutForm(this);
  SetTrayInputEnabled(false);
  about->exec();
  delete about;
  SetTrayInputEnabled(true);
}

void TMainForm::InstallService1Click() {
  services_->Install();
}

void TMainForm::UninstallService1Click() {
  services_->Uninstall();
}

void TMainForm::Exit1Click() {
  SetTrayInputEnabled(false);
  // Both may be the sender of this very call (the menu's item, the icon's
  // menu): they leave the screen now and are freed once the call has returned.
  tray_->Remove();
  if (menu_ != nullptr) {
    menu_->hide();
    menu_->deleteLater();
    menu_ = nullptr;
  }
  restore_ = minimize_ = settings_ = history_ = about_ = exit_ = nullptr;
  services_->ForgetItems();
  close();
}

bool TMainForm::FormCloseQuery() {
  RestoreFans();
  return true;
}

void TMainForm::FormClose() {
  for (QTimer* t : {timer1_, timer2_, timer3_, timer4_}) t->stop();
  tray_->ForgetPictures();
  if (AlarmForm != nullptr) {
    AlarmForm->close();
    AlarmForm->FreeAlarmLabels();
  }
  if (HistoryForm != nullptr) HistoryForm->close();
  // A start-up still asking the service is waited for (up to a few seconds)
  // out of sight.
  if (SmartStartInFlight()) {
    hide();
    tray_->Hide();
  }
  StopMonitor();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  FormClose();
  closed_ = true;
  SetUpdateCycleDisplayHook(nullptr);
  event->accept();
  QCoreApplication::quit();
}

void TMainForm::contextMenuEvent(QContextMenuEvent* event) {
  if (menu_ != nullptr) menu_->popup(event->globalPos());
}

void TMainForm::mouseDoubleClickEvent(QMouseEvent* event) {
  const std::size_t slot = RowAt(event->position().toPoint());
  if (slot < kSlotCount) OpenHistory(slot);
}

void TMainForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
