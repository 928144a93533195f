// SPDX-License-Identifier: Apache-2.0
#include "options/widgets.h"

#include <QAbstractItemView>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor kSilver(192, 192, 192);
const QColor kActiveFace(0xDD, 0xDD, 0xDD);

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow) {
  auto* b = new QToolButton(parent);
  b->setArrowType(arrow);
  b->setFocusPolicy(Qt::StrongFocus);
  b->setAutoRepeat(true);
  return b;
}

}  // namespace

void KeepBelowTitles(QWidget& root) {
  for (QGroupBox* box : root.findChildren<QGroupBox*>()) {
    box->ensurePolished();
    const int top = box->contentsRect().top();
    for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (!child->isWindow() && child->y() < top) child->move(child->x(), top);
    }
  }
}

QSize FlatButton::sizeHint() const {
  const int glyph = icon().isNull() ? 0 : iconSize().width() + 4;
  return {glyph + fontMetrics().horizontalAdvance(text()) + 8, 25};
}

FlatButton::FlatButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  QFont f = font();
  f.setBold(true);
  setFont(f);
  setFlat(true);
  setFocusPolicy(Qt::StrongFocus);
  setIconSize(QSize(16, 16));
}

void FlatButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(event);
}

void FlatButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), hovered_ || isDown() ? kActiveFace : kSilver);
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  const QString caption = text();
  const QFontMetrics fm(font());
  const int textWidth = fm.horizontalAdvance(caption);
  const bool glyph = !icon().isNull();
  const int glyphWidth = glyph ? iconSize().width() + 4 : 0;
  int x = (width() - textWidth - glyphWidth) / 2;
  if (glyph) {
    const QPixmap pm = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.drawPixmap(x, (height() - iconSize().height()) / 2, pm);
    x += glyphWidth;
  }
  if (isDown()) x += 1;
  p.setPen(isEnabled() ? Qt::black : Qt::gray);
  p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, caption);
  if (hasFocus()) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

SpinPair::SpinPair(QWidget* parent) : QWidget(parent) {
  up_ = MakeArrow(this, Qt::UpArrow);
  down_ = MakeArrow(this, Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, &SpinPair::upClicked);
  connect(down_, &QToolButton::clicked, this, &SpinPair::downClicked);
}

void SpinPair::resizeEvent(QResizeEvent*) {
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentTextChanged, this, [this] { UpdateTip(); });
}

QString ElidingComboBox::DisplayedText() const {
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  return fontMetrics().elidedText(currentText(), Qt::ElideRight, field.width());
}

void ElidingComboBox::UpdateTip() {
  setToolTip(DisplayedText() != currentText() ? currentText() : QString());
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
  QComboBox::resizeEvent(event);
  UpdateTip();
}

void ElidingComboBox::showPopup() {
  // The opened list as wide as its longest entry.
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  view()->setMinimumWidth(widest + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) +
                          16);
  QComboBox::showPopup();
}

void ElidingComboBox::paintEvent(QPaintEvent* event) {
  if (isEditable()) {
    QComboBox::paintEvent(event);
    return;
  }
  QStylePainter p(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  p.drawComplexControl(QStyle::CC_ComboBox, opt);
  opt.currentText = DisplayedText();
  p.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

ColorSwatch::ColorSwatch(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::keyPressEvent(QKeyEvent* event) {
  // Space opens the colour dialog as a click does.
  if (event->key() == Qt::Key_Space) {
    emit clicked();
    return;
  }
  QLabel::keyPressEvent(event);
}

void ColorSwatch::SetColor(const QColor& color) {
  color_ = color;
  update();
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), color_);
  p.setPen(Qt::black);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    p.drawRect(rect().adjusted(1, 1, -2, -2));
  }
}
