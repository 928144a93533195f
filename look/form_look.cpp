// SPDX-License-Identifier: Apache-2.0
#include "look/form_look.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

#include "look/artwork.h"

QFont FormFont() {
  QFont f;
  f.setFamilies({"MS Sans Serif", "Liberation Sans", "Arial"});
  f.setPixelSize(11);
  return f;
}

void ApplyFormLook(QWidget& window) {
  window.setFont(FormFont());
  window.setAutoFillBackground(true);
  QPalette pal = window.palette();
  pal.setColor(QPalette::Window, kFormGrey);
  pal.setColor(QPalette::WindowText, Qt::black);
  window.setPalette(pal);
}

void CenterOnDesktop(QWidget& window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
    const QRect desk = screen->geometry();
    window.move(desk.left() + (desk.width() - window.width()) / 2,
                desk.top() + (desk.height() - window.height()) / 2);
  }
}

int WidestLine(const QFontMetrics& metrics, const QStringList& lines) {
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  return widest;
}
