// SPDX-License-Identifier: Apache-2.0
#include "corvane/alarmform.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "look/artwork.h"
#include "look/cp1252.h"
#include "look/desktop.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "platform/system.h"

TAlarmForm* AlarmForm = nullptr;

namespace {

// The client area sits below the drawn title bar; the window's height is the
// panel's plus 26, the panel starting 3 pixels into the client area.
constexpr int kClientLeft = 6;
constexpr int kPanelLeft = 1;
constexpr int kPanelTop = 3;
constexpr int kPanelWidth = 185;

}  // namespace

TAlarmForm::TAlarmForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Corvane Alarm");
  setWindowIcon(AppIcon());
  ApplyFormLook(*this);

  title_ = new TitleBar("Corvane Alarm", false, this);
  title_->setGeometry(0, 0, kAlarmWindowWidth, TitleBar::kHeight);
  // The frame's close box does what the Close button does, so the window's
  // state never goes out of step with what the screen shows.
  connect(title_, &TitleBar::closeClicked, this, &TAlarmForm::glSpeedButton1Click);

  client_ = new QWidget(this);
  client_->move(kClientLeft, TitleBar::kHeight);

  panel_ = new QFrame(client_);
  panel_->setFrameShape(QFrame::Panel);
  panel_->setFrameShadow(QFrame::Raised);
  panel_->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, 0);

  label1_ = new QLabel("ALARM!", panel_);
  QFont alarmFont = font();
  alarmFont.setBold(true);
  alarmFont.setUnderline(true);
  label1_->setFont(alarmFont);
  QPalette red = label1_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  label1_->setPalette(red);
  label1_->move(16, 12);
  label1_->adjustSize();

  button_ = new QPushButton("Close", panel_);
  QFont bold = font();
  bold.setBold(true);
  button_->setFont(bold);
  button_->setFlat(true);
  button_->setAutoFillBackground(true);
  QPalette silver = button_->palette();
  silver.setColor(QPalette::Button, QColor(192, 192, 192));
  button_->setPalette(silver);
  button_->setGeometry(4, 0, 177, 20);
  connect(button_, &QPushButton::clicked, this, &TAlarmForm::glSpeedButton1Click);

  FormCreate();
}

TAlarmForm::~TAlarmForm() {
  if (AlarmForm == this) AlarmForm = nullptr;
}

void TAlarmForm::FormCreate() {
  AlarmsArmed = true;
  QPalette red = panel_->palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  for (QLabel*& line : lines_) {
    line = new QLabel(panel_);
    line->setPalette(red);
    line->hide();
  }
  AlarmForm = this;
}

QLabel* TAlarmForm::AlarmLine(int k) const {
  if (k < 0 || k >= kAlarmLabelCount) return nullptr;
  return lines_[static_cast<std::size_t>(k)];
}

void TAlarmForm::FreeAlarmLabels() {
  for (QLabel*& line : lines_) {
    delete line;
    line = nullptr;
  }
}

void TAlarmForm::PutOnTop() {
  if (!isVisible()) return;
  ++raises_;
  raise();
}

void TAlarmForm::ShowAlarm() {
  SetTaskbarEntry(*this, true);
  AlarmShown = true;
  // Sized and placed before it is shown: a compositor places a window once,
  // when it first appears, and ignores later moves of some clients.
  FillAlarmList();
  if (!AlarmShown) return;  // nothing to list after all
  show();
  raise();
  repaint();
}

void TAlarmForm::FillAlarmList() {
  for (QLabel* line : lines_) {
    if (line != nullptr) line->hide();
  }
  const std::vector<std::string> texts = AlarmListLines();
  int k = 0;
  for (const std::string& text : texts) {
    if (k >= kAlarmLabelCount) break;
    QLabel* line = lines_[static_cast<std::size_t>(k)];
    if (line != nullptr) {
      line->setText(FromWin1252(text));
      line->adjustSize();
      line->move(kAlarmLineLeft, kAlarmFirstLineTop + kAlarmLineHeight * k);
      line->show();
    }
    ++k;
  }
  if (k == 0) {
    AlarmShown = false;
    SetTaskbarEntry(*this, false);
    hide();
  }
  const platform::ScreenSize screen = platform::GetScreenSize();
  const AlarmWindowGeometry g = ComputeAlarmGeometry(k, screen.width, screen.height);
  panel_->resize(kPanelWidth, g.panelHeight);
  button_->move(button_->x(), g.buttonTop);
  client_->resize(kAlarmWindowWidth - kClientLeft, g.height - TitleBar::kHeight);
  setFixedSize(kAlarmWindowWidth, g.height);
  // Above a panel at the screen's foot, if there is one.
  move(OnScreenPosition(*this, QPoint(g.left, g.top)));
  PutOnTop();
}

void TAlarmForm::glSpeedButton1Click() {
  AlarmShown = false;
  SetTaskbarEntry(*this, false);
  hide();
}

void TAlarmForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
  // Painted means uncovered or changed: the window goes back on top of all
  // others, once the painting is done (raising from inside it would paint again).
  if (!raisePending_) {
    raisePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          raisePending_ = false;
          PutOnTop();
        },
        Qt::QueuedConnection);
  }
}

void TAlarmForm::closeEvent(QCloseEvent* event) {
  glSpeedButton1Click();
  event->accept();
}
