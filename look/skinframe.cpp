// SPDX-License-Identifier: Apache-2.0
#include "look/skinframe.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>

namespace {

constexpr int kButtonSize = 13;

QIcon BoxGlyph(bool close) {
  QPixmap pm(kButtonSize, kButtonSize);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QPen(Qt::white, 1.6));
  if (close) {
    p.drawLine(QPointF(3.5, 3.5), QPointF(9.5, 9.5));
    p.drawLine(QPointF(9.5, 3.5), QPointF(3.5, 9.5));
  } else {
    p.drawLine(QPointF(3, 9.5), QPointF(10, 9.5));
  }
  return QIcon(pm);
}

QToolButton* MakeBox(QWidget* parent, bool close) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setIcon(BoxGlyph(close));
  b->setIconSize(QSize(kButtonSize, kButtonSize));
  b->setFixedSize(kButtonSize + 2, kButtonSize + 2);
  b->setFocusPolicy(Qt::NoFocus);
  b->setToolTip(close ? "Close" : "Minimize");
  return b;
}

}  // namespace

TitleBar::TitleBar(const QString& caption, bool withMinimize, QWidget* parent)
    : QWidget(parent), caption_(caption) {
  setFixedHeight(kHeight);
  if (withMinimize) {
    minimize_ = MakeBox(this, false);
    connect(minimize_, &QToolButton::clicked, this, &TitleBar::minimizeClicked);
  }
  close_ = MakeBox(this, true);
  connect(close_, &QToolButton::clicked, this, &TitleBar::closeClicked);
}

void TitleBar::resizeEvent(QResizeEvent*) {
  int x = width() - close_->width() - 1;
  close_->move(x, 1);
  if (minimize_ != nullptr) minimize_->move(x - minimize_->width(), 1);
}

void TitleBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(58, 92, 160));
  g.setColorAt(1, QColor(24, 46, 100));
  p.fillRect(rect(), g);
  QFont f = font();
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(rect().adjusted(5, 0, -40, 0), Qt::AlignVCenter | Qt::AlignLeft, caption_);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  QWindow* handle = window()->windowHandle();
  // The window manager moves the window where it can; elsewhere it follows the mouse.
  if (handle != nullptr && handle->startSystemMove()) return;
  dragging_ = true;
  dragOffset_ = event->globalPosition().toPoint() - window()->pos();
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) window()->move(event->globalPosition().toPoint() - dragOffset_);
}

void TitleBar::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

void PaintWindowBorder(QWidget& window) {
  QPainter p(&window);
  p.setPen(QColor(24, 46, 100));
  p.drawRect(window.rect().adjusted(0, 0, -1, -1));
}
