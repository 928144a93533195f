#include "corvane/valuelabel.h"

#include <QPainter>

ValueLabel::ValueLabel(QWidget* parent) : QWidget(parent) {}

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
  for (qsizetype i = 0; i < lines_.size(); ++i) {
    const QRect line(0, static_cast<int>(i) * kLineHeight, width(), kLineHeight);
    p.drawText(line, Qt::AlignLeft | Qt::AlignTop, lines_[i]);
  }
}
