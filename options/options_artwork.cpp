// SPDX-License-Identifier: Apache-2.0
#include "options/options_artwork.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kIconSize = 16;

using Painter = void (*)(QPainter&);

void DrawGeneral(QPainter& p) {
  // A gear: a toothed wheel with a hole.
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(QColor(150, 150, 160));
  QPolygonF gear;
  for (int i = 0; i < 16; ++i) {
    const double a = i * std::numbers::pi / 8;
    const double r = (i % 2 == 0) ? 7.2 : 5.2;
    gear << QPointF(8 + r * std::cos(a), 8 + r * std::sin(a));
  }
  p.drawPolygon(gear);
  p.setBrush(QColor(230, 230, 230));
  p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
}

void DrawThermometer(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(6.5, 1.5, 3, 10), 1.5, 1.5);
  p.setBrush(fill);
  p.drawEllipse(QRectF(4.5, 9.5, 7, 6));
  p.setPen(Qt::NoPen);
  p.drawRect(QRectF(7.2, 5, 1.6, 6));
}

void DrawTemperatures(QPainter& p) {
  DrawThermometer(p, QColor(220, 30, 30));
}

void DrawVoltages(QPainter& p) {
  p.setPen(QPen(QColor(120, 90, 0), 1));
  p.setBrush(QColor(255, 210, 0));
  const QPolygonF bolt({QPointF(9.5, 0.5), QPointF(3.5, 9), QPointF(7.5, 9), QPointF(5.5, 15.5),
                        QPointF(12.5, 6), QPointF(8.5, 6), QPointF(10.5, 0.5)});
  p.drawPolygon(bolt);
}

void DrawFans(QPainter& p) {
  p.setPen(QPen(QColor(30, 60, 110), 1));
  p.setBrush(QColor(90, 140, 210));
  for (int i = 0; i < 3; ++i) {
    p.save();
    p.translate(8, 8);
    p.rotate(i * 120.0);
    QPainterPath blade;
    blade.moveTo(0, 0);
    blade.cubicTo(2, -7, 7, -6, 6.5, -2);
    blade.closeSubpath();
    p.drawPath(blade);
    p.restore();
  }
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
}

void DrawUnused(QPainter& p) {
  p.setPen(QPen(QColor(110, 110, 110), 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(3.5, 1.5, 9, 13));
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
  p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
}

void DrawCpu(QPainter& p) {
  p.setPen(QPen(QColor(150, 150, 150), 1));
  for (int i = 0; i < 4; ++i) {
    const double c = 4.5 + i * 2.3;
    p.drawLine(QPointF(c, 0.5), QPointF(c, 3));
    p.drawLine(QPointF(c, 13), QPointF(c, 15.5));
    p.drawLine(QPointF(0.5, c), QPointF(3, c));
    p.drawLine(QPointF(13, c), QPointF(15.5, c));
  }
  p.setPen(QPen(QColor(20, 20, 20), 1));
  p.setBrush(QColor(50, 50, 60));
  p.drawRect(QRectF(3, 3, 10, 10));
  p.setBrush(QColor(190, 160, 60));
  p.drawRect(QRectF(5.5, 5.5, 5, 5));
}

void DrawSys(QPainter& p) {
  p.setPen(QPen(QColor(20, 70, 20), 1));
  p.setBrush(QColor(40, 140, 60));
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(QRectF(3, 4, 4, 4));
  p.setBrush(QColor(220, 220, 220));
  p.drawRect(QRectF(9, 4, 4, 1.5));
  p.drawRect(QRectF(9, 7, 4, 1.5));
  p.setBrush(QColor(200, 170, 60));
  p.drawRect(QRectF(3, 10, 10, 2));
}

void DrawAux(QPainter& p) {
  DrawThermometer(p, QColor(40, 120, 220));
}

void DrawDisk(QPainter& p) {
  p.setPen(QPen(QColor(50, 50, 50), 1));
  p.setBrush(QColor(170, 170, 180));
  p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
  p.setBrush(QColor(120, 120, 130));
  p.drawEllipse(QRectF(3, 5, 6, 6));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 200, 0));
  p.drawRect(QRectF(11, 10, 2, 1.5));
}

constexpr std::array<Painter, 9> kPainters = {
    DrawGeneral, DrawTemperatures, DrawVoltages, DrawFans, DrawUnused, DrawCpu, DrawSys, DrawAux, DrawDisk};

// A picture laid out on a grid of `size` pixels, drawn on `pixels` pixels.
QPixmap Canvas(int size, void (*draw)(QPainter&, int), int pixels = 0) {
  if (pixels <= 0) pixels = size;
  QPixmap pm(pixels, pixels);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(pixels / static_cast<double>(size), pixels / static_cast<double>(size));
  draw(p, size);
  return pm;
}

// An icon of a 16-pixel picture drawn at each common size.
QIcon GlyphIcon(void (*draw)(QPainter&, int)) {
  QIcon icon;
  for (int pixels : {16, 32, 48}) icon.addPixmap(Canvas(kIconSize, draw, pixels));
  return icon;
}

}  // namespace

QPixmap TreeImage(int index, int pixels) {
  QPixmap pm(pixels, pixels);
  pm.fill(Qt::transparent);
  if (index < 0 || index >= static_cast<int>(kPainters.size())) return pm;
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(pixels / static_cast<double>(kIconSize), pixels / static_cast<double>(kIconSize));
  kPainters[static_cast<std::size_t>(index)](p);
  return pm;
}

QIcon TreeIcon(int index) {
  QIcon icon;
  for (int pixels : {16, 32, 48}) icon.addPixmap(TreeImage(index, pixels));
  return icon;
}

QIcon OkGlyph() {
  return GlyphIcon([](QPainter& p, int) {
    p.setPen(QPen(QColor(0, 150, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
  });
}

QIcon CancelGlyph() {
  return GlyphIcon([](QPainter& p, int) {
    p.setPen(QPen(QColor(200, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  });
}

QPixmap WarningPicture(qreal ratio) {
  QPixmap pm = Canvas(
      32,
      [](QPainter& p, int size) {
        const double s = size;
        p.setPen(QPen(QColor(60, 40, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(255, 200, 0));
        p.drawPolygon(QPolygonF({QPointF(s / 2, 2), QPointF(s - 2, s - 3), QPointF(2, s - 3)}));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(s / 2 - 1.8, 10, 3.6, 11), 1.5, 1.5);
        p.drawEllipse(QPointF(s / 2, 24.5), 2, 2);
      },
      static_cast<int>(std::lround(32 * ratio)));
  pm.setDevicePixelRatio(ratio);
  return pm;
}
