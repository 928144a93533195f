// SPDX-License-Identifier: Apache-2.0
#include "look/artwork.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cmath>
#include <numbers>

namespace {

// A transparent image of size x size pixels with a painter whose coordinates
// run 0..16 whatever the size, so every picture is drawn once for all sizes.
class Canvas {
 public:
  explicit Canvas(int size) : image_(size, size, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(Qt::transparent);
    painter_.begin(&image_);
    painter_.setRenderHint(QPainter::Antialiasing);
    painter_.scale(size / 16.0, size / 16.0);
  }
  QPainter& p() { return painter_; }
  QPixmap Take() {
    painter_.end();
    return QPixmap::fromImage(image_);
  }

 private:
  QImage image_;
  QPainter painter_;
};

QPen Outline(const QColor& c, double width = 1.0) {
  return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void DrawThermometer(QPainter& p) {
  p.setPen(Outline(QColor(60, 60, 60)));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(6.5, 1.5, 3, 10), 1.5, 1.5);
  p.drawEllipse(QPointF(8, 12.5), 2.6, 2.6);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(220, 30, 30));
  p.drawEllipse(QPointF(8, 12.5), 1.8, 1.8);
  p.drawRect(QRectF(7.3, 5, 1.4, 7));
  p.setPen(Outline(QColor(60, 60, 60), 0.6));
  for (double y : {3.5, 5.5, 7.5, 9.5}) p.drawLine(QPointF(10, y), QPointF(11.5, y));
}

void DrawProcessor(QPainter& p) {
  p.setPen(Outline(QColor(150, 150, 150), 0.8));
  for (double t = 4; t <= 12; t += 2) {
    p.drawLine(QPointF(t, 0.8), QPointF(t, 3));
    p.drawLine(QPointF(t, 13), QPointF(t, 15.2));
    p.drawLine(QPointF(0.8, t), QPointF(3, t));
    p.drawLine(QPointF(13, t), QPointF(15.2, t));
  }
  p.setPen(Outline(QColor(30, 30, 30)));
  p.setBrush(QColor(70, 70, 80));
  p.drawRect(QRectF(3, 3, 10, 10));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(190, 160, 60));
  p.drawRect(QRectF(5.5, 5.5, 5, 5));
}

void DrawBoard(QPainter& p) {
  p.setPen(Outline(QColor(20, 80, 30)));
  p.setBrush(QColor(40, 140, 60));
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.setPen(Outline(QColor(210, 190, 90), 0.7));
  p.drawLine(QPointF(3, 5), QPointF(8, 5));
  p.drawLine(QPointF(8, 5), QPointF(10, 7));
  p.drawLine(QPointF(3, 11), QPointF(13, 11));
  p.setPen(Outline(QColor(20, 20, 20), 0.7));
  p.setBrush(QColor(30, 30, 30));
  p.drawRect(QRectF(10, 4, 3, 3));
  p.drawRect(QRectF(4, 7, 4, 2.5));
}

void DrawCase(QPainter& p) {
  p.setPen(Outline(QColor(50, 50, 50)));
  p.setBrush(QColor(225, 220, 200));
  p.drawRect(QRectF(4, 1, 8, 14));
  p.setPen(Outline(QColor(90, 90, 90), 0.8));
  p.drawLine(QPointF(5.5, 3.5), QPointF(10.5, 3.5));
  p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 170, 40));
  p.drawEllipse(QPointF(8, 11.5), 1, 1);
}

void DrawDisk(QPainter& p) {
  p.setPen(Outline(QColor(50, 50, 60)));
  p.setBrush(QColor(180, 185, 195));
  p.drawRoundedRect(QRectF(2, 1.5, 12, 13), 1.2, 1.2);
  p.setBrush(QColor(225, 228, 235));
  p.drawEllipse(QPointF(8, 7), 4.5, 4.5);
  p.setBrush(QColor(90, 90, 100));
  p.drawEllipse(QPointF(8, 7), 1, 1);
  p.setPen(Outline(QColor(60, 60, 70), 1.0));
  p.drawLine(QPointF(12.5, 13), QPointF(9, 9));
}

void DrawFan(QPainter& p) {
  p.setPen(Outline(QColor(40, 40, 40)));
  p.setBrush(QColor(110, 110, 120));
  p.drawRoundedRect(QRectF(1, 1, 14, 14), 2, 2);
  p.setBrush(QColor(170, 200, 230));
  p.setPen(Outline(QColor(30, 60, 100), 0.6));
  for (int i = 0; i < 4; ++i) {
    p.save();
    p.translate(8, 8);
    p.rotate(90.0 * i + 20);
    QPainterPath blade;
    blade.moveTo(0, 0);
    blade.cubicTo(1.5, -2, 5, -3, 5.5, -0.5);
    blade.cubicTo(4, 0.5, 2, 0.8, 0, 0);
    p.drawPath(blade);
    p.restore();
  }
  p.setBrush(QColor(40, 40, 40));
  p.drawEllipse(QPointF(8, 8), 1.3, 1.3);
}

void DrawVoltage(QPainter& p) {
  p.setPen(Outline(QColor(30, 30, 30)));
  p.setBrush(QColor(250, 210, 30));
  p.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14.5), QPointF(1, 14.5)}));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(20, 20, 20));
  p.drawPolygon(QPolygonF({QPointF(8.8, 5), QPointF(6, 10), QPointF(8, 10), QPointF(7, 13.5),
                           QPointF(10.2, 8.5), QPointF(8.2, 8.5)}));
}

void DrawWindowGlyph(QPainter& p, bool minimized) {
  p.setPen(Outline(QColor(30, 50, 110)));
  p.setBrush(Qt::white);
  if (minimized) {
    p.setBrush(QColor(30, 50, 110));
    p.drawRect(QRectF(3, 11, 10, 2));
    return;
  }
  p.drawRect(QRectF(2.5, 3.5, 11, 9));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 80, 170));
  p.drawRect(QRectF(3, 4, 10, 2.2));
}

void DrawGear(QPainter& p) {
  p.setPen(Outline(QColor(50, 50, 60), 0.8));
  p.setBrush(QColor(150, 155, 165));
  QPainterPath gear;
  constexpr int kTeeth = 8;
  for (int i = 0; i < kTeeth * 2; ++i) {
    const double a = std::numbers::pi * i / kTeeth;
    const double r = (i % 2 == 0) ? 7.0 : 5.2;
    const QPointF pt(8 + r * std::cos(a), 8 + r * std::sin(a));
    if (i == 0) {
      gear.moveTo(pt);
    } else {
      gear.lineTo(pt);
    }
  }
  gear.closeSubpath();
  gear.addEllipse(QPointF(8, 8), 2, 2);
  p.drawPath(gear);
}

void DrawInfo(QPainter& p) {
  p.setPen(Outline(QColor(20, 60, 150)));
  p.setBrush(QColor(60, 120, 220));
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(8, 4.8), 1.1, 1.1);
  p.drawRect(QRectF(7, 7, 2, 5.5));
}

void DrawSign(QPainter& p, const QColor& fill, bool plus) {
  p.setPen(Outline(fill.darker(160)));
  p.setBrush(fill);
  p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
  p.setPen(Outline(Qt::white, 2.0));
  p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
  if (plus) p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
}

void DrawExit(QPainter& p) {
  p.setPen(Outline(QColor(120, 20, 20)));
  p.setBrush(QColor(210, 50, 40));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
  p.setPen(Outline(Qt::white, 2.0));
  p.drawLine(QPointF(5, 5), QPointF(11, 11));
  p.drawLine(QPointF(11, 5), QPointF(5, 11));
}

template <typename Draw>
QPixmap Render(int size, Draw draw) {
  Canvas c(size);
  draw(c.p());
  return c.Take();
}

// A picture of size logical pixels at a device pixel ratio.
template <typename Draw>
QPixmap RenderAt(int size, qreal ratio, Draw draw) {
  QPixmap pm = Render(static_cast<int>(std::lround(size * ratio)), draw);
  pm.setDevicePixelRatio(ratio);
  return pm;
}

template <typename Draw>
QIcon IconOf(Draw draw) {
  QIcon icon;
  for (int size : {16, 32, 48}) icon.addPixmap(Render(size, draw));
  return icon;
}

}  // namespace

QColor ColorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

QPixmap AppPicture(int size, qreal ratio) {
  return RenderAt(size, ratio, [](QPainter& p) {
    p.setPen(Outline(QColor(30, 50, 110)));
    p.setBrush(QColor(230, 236, 248));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    DrawThermometer(p);
  });
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(AppPicture(size));
  return icon;
}

QPixmap RowPicture(RowPictureKind kind, qreal ratio) {
  switch (kind) {
    case RowPictureKind::kProcessor:
      return RenderAt(16, ratio, DrawProcessor);
    case RowPictureKind::kBoard:
      return RenderAt(16, ratio, DrawBoard);
    case RowPictureKind::kCase:
      return RenderAt(16, ratio, DrawCase);
    case RowPictureKind::kDisk:
      return RenderAt(16, ratio, DrawDisk);
    case RowPictureKind::kFan:
      return RenderAt(16, ratio, DrawFan);
    case RowPictureKind::kVoltage:
      return RenderAt(16, ratio, DrawVoltage);
  }
  return {};
}

QPixmap HeadingPicture(const QString& text, int width, int height, qreal ratio) {
  QImage image(static_cast<int>(std::lround(width * ratio)), static_cast<int>(std::lround(height * ratio)),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(kFormGrey);
  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font;
  font.setFamilies({"Liberation Serif", "Times New Roman", "serif"});
  font.setStyleHint(QFont::Serif);
  font.setPixelSize(height - 3);
  font.setBold(true);
  font.setUnderline(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
  p.setFont(font);
  p.setPen(QColor(20, 20, 90));
  p.drawText(QRect(0, 0, width, height), Qt::AlignHCenter | Qt::AlignTop, text);
  p.end();
  return QPixmap::fromImage(image);
}

QIcon MenuIcon(MenuIconKind kind) {
  switch (kind) {
    case MenuIconKind::kRestore:
      return IconOf([](QPainter& p) { DrawWindowGlyph(p, false); });
    case MenuIconKind::kMinimize:
      return IconOf([](QPainter& p) { DrawWindowGlyph(p, true); });
    case MenuIconKind::kSettings:
      return IconOf(DrawGear);
    case MenuIconKind::kAbout:
      return IconOf(DrawInfo);
    case MenuIconKind::kInstallService:
      return IconOf([](QPainter& p) { DrawSign(p, QColor(40, 150, 60), true); });
    case MenuIconKind::kUninstallService:
      return IconOf([](QPainter& p) { DrawSign(p, QColor(200, 120, 30), false); });
    case MenuIconKind::kExit:
      return IconOf(DrawExit);
  }
  return {};
}
