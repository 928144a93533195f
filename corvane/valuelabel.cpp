// SPDX-License-Identifier: Apache-2.0
#include "corvane/valuelabel.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

ValueLabel::ValueLabel(QWidget* parent) : QWidget(parent) {
  // The label fills its own background with the window's colour, so a changed
  // value repaints just the label and not the panel and window behind it.
  setAutoFillBackground(true);
}

void ValueLabel::setText(const QString& text) {
  QString plain = text;
  plain.remove('\r');
  QStringList lines = plain.split('\n');
  if (lines == lines_) return;
  lines_ = std::move(lines);
  setFixedHeight(kLineHeight * static_cast<int>(lines_.size()));
  update();
}

void ValueLabel::setAlarmStyle(bool outOfRange) {
  const QColor c = outOfRange ? QColor(255, 0, 0) : QColor(0, 0, 0);
  if (c == color_ && bold_ == outOfRange) return;
  color_ = c;
  if (bold_ != outOfRange) paintFont_.reset();
  bold_ = outOfRange;
  update();
}

void ValueLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) paintFont_.reset();
  QWidget::changeEvent(event);
}

const QFont& ValueLabel::PaintFont() {
  if (!paintFont_.has_value()) {
    QFont f = font();
    f.setBold(bold_);
    ascent_ = QFontMetricsF(f).ascent();
    paintFont_ = std::move(f);
  }
  return *paintFont_;
}

void ValueLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(PaintFont());
  p.setPen(color_);
  // Each line on its baseline: the same pixels as laying it out top-left in
  // its 16-pixel band, without the cost of a text layout per line.
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    p.drawText(QPointF(0, static_cast<qreal>(i * kLineHeight) + ascent_), lines_[i]);
  }
}
