// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class QToolButton;

// Small controls of the options dialog and its warning window.

class QWidget;

// Moves every control that a group box's title or top frame would cover
// (in the style and font in force) down to the first free line, in all the
// group boxes under root.
void KeepBelowTitles(QWidget& root);

// A flat button with a bold caption, a silver face that lightens to 0xDDDDDD
// under the mouse, a black frame and an optional glyph left of the caption.
class FlatButton : public QPushButton {
  Q_OBJECT
 public:
  FlatButton(const QString& caption, QWidget* parent);
  // Glyph and caption with a little room round them.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

// An up/down pair of arrow buttons beside a read-only text box; each half
// has its own signal.
class SpinPair : public QWidget {
  Q_OBJECT
 public:
  explicit SpinPair(QWidget* parent);

 signals:
  void upClicked();
  void downClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
};

// A drop-down list that shows a text too long for it cut with an ellipsis,
// the whole text in its tooltip and in the opened list.
class ElidingComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit ElidingComboBox(QWidget* parent);
  // The current text as the box shows it.
  QString DisplayedText() const;
  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateTip();
};

// A colour swatch with a hand cursor that reports clicks, and Space as one.
class ColorSwatch : public QLabel {
  Q_OBJECT
 public:
  explicit ColorSwatch(QWidget* parent);
  void SetColor(const QColor& color);
  QColor Color() const { return color_; }

 signals:
  void clicked();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};
