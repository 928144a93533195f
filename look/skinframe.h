// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>

class QToolButton;

// The title bar the program draws for its fixed-size, frameless windows: the
// caption, a close box and optionally a minimize box. Dragging it moves the window.
class TitleBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 17;

  TitleBar(const QString& caption, bool withMinimize, QWidget* parent);
  const QString& Caption() const { return caption_; }

 signals:
  void minimizeClicked();
  void closeClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString caption_;
  QToolButton* minimize_ = nullptr;
  QToolButton* close_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

// The outline of a frameless window, drawn around its contents.
void PaintWindowBorder(QWidget& window);
