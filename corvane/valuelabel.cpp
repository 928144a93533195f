#include "corvane/valuelabel.h"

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
  bold_ = outOfRange;
  update();
}

void ValueLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QFont f = font();
  f.setBold(bold_);
  p.setFont(f);
  p.setPen(color_);
  // Each line on its baseline: the same pixels as laying it out top-left in
  // its 16-pixel band, without the cost of a text layout per line.
  const qreal ascent = QFontMetricsF(f).ascent();
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    p.drawText(QPointF(0, static_cast<qreal>(i * kLineHeight) + ascent), lines_[i]);
  }
}
