// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

// A row's value label: one or two lines of text, 16 pixels apart, in black
// regular or red bold type.
class ValueLabel : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLineHeight = 16;

  explicit ValueLabel(QWidget* parent);

  // Lines are separated by "\n" (a CR before it is dropped).
  void setText(const QString& text);
  QString text() const { return lines_.join('\n'); }
  void setAlarmStyle(bool outOfRange);
  QColor color() const { return color_; }
  bool bold() const { return bold_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The type the text is drawn in, made once per font and style: a font made
  // anew for each paint would be looked up in the font database each time.
  const QFont& PaintFont();

  QStringList lines_;
  std::optional<QFont> paintFont_;
  qreal ascent_ = 0;
  QColor color_ = Qt::black;
  bool bold_ = false;
};
