// SPDX-License-Identifier: Apache-2.0
#include "corvane/svcform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "corvane/install_wait.h"
#include "look/artwork.h"
#include "look/cp1252.h"
#include "look/form_look.h"
#include "look/skinframe.h"

TSvcForm* SvcForm = nullptr;

namespace {

constexpr int kMargin = 7;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
// How long a freshly shown window may take to reach the screen.
constexpr int kExposeTimeoutMs = 2000;

}  // namespace

TSvcForm::TSvcForm(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setWindowTitle("Corvane Service");
  setWindowIcon(AppIcon());
  setFixedSize(kWidth, kHeight);
  ApplyFormLook(*this);

  title_ = new TitleBar("Corvane", false, this);
  title_->setGeometry(0, 0, kWidth, TitleBar::kHeight);
  connect(title_, &TitleBar::closeClicked, this, &QWidget::close);

  // A borderless list in the window's colour.
  list_ = new QListWidget(this);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette listPal = list_->palette();
  listPal.setColor(QPalette::Base, kFormGrey);
  list_->setPalette(listPal);
  const int listTop = TitleBar::kHeight + kMargin;
  const int buttonTop = kHeight - kMargin - kButtonHeight;
  list_->setGeometry(kMargin, listTop, kWidth - 2 * kMargin, buttonTop - kMargin - listTop);

  button_ = new QPushButton("Close", this);
  button_->setFlat(true);
  button_->setGeometry((kWidth - kButtonWidth) / 2, buttonTop, kButtonWidth, kButtonHeight);
  connect(button_, &QPushButton::clicked, this, &TSvcForm::glSpeedButton1Click);

  timer1_ = new QTimer(this);
  timer1_->setInterval(kAutoCloseMs);
  connect(timer1_, &QTimer::timeout, this, &TSvcForm::Timer1Timer);

  CenterOnDesktop(*this);
  SvcForm = this;
}

TSvcForm::~TSvcForm() {
  if (SvcForm == this) SvcForm = nullptr;
}

void TSvcForm::PaintNow() {
  // Pending layout and events first, then the list drawn and put on the screen.
  QCoreApplication::processEvents();
  list_->doItemsLayout();
  list_->viewport()->repaint();
}

void TSvcForm::ClearAndShow() {
  list_->clear();
  show();
  raise();
  // A window that has just been asked for is not on the screen yet: the steps
  // begin once it is, so its first line is seen while they run.
  QElapsedTimer waited;
  waited.start();
  while ((windowHandle() == nullptr || !windowHandle()->isExposed()) && waited.elapsed() < kExposeTimeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  PaintNow();
}

void TSvcForm::Add(const std::string& line) {
  list_->addItem(FromWin1252(line));
  PaintNow();
}

void TSvcForm::Replace(int index, const std::string& line) {
  if (QListWidgetItem* item = list_->item(index)) item->setText(FromWin1252(line));
  PaintNow();
}

void TSvcForm::Wait(unsigned ms) {
  if (InstallWaitReplaced()) {
    InstallWait(ms);
  } else {
    RespondingWait(ms);
  }
}

void TSvcForm::RespondingWait(unsigned ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

int TSvcForm::Count() const {
  return list_->count();
}

void TSvcForm::StartAutoClose() {
  timer1_->start();
}

void TSvcForm::glSpeedButton1Click() {
  close();
}

void TSvcForm::Timer1Timer() {
  timer1_->stop();
  close();
}

void TSvcForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
