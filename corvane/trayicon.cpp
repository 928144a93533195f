// SPDX-License-Identifier: Apache-2.0
#include "corvane/trayicon.h"

#include <QFont>
#include <QFontMetrics>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

// Below this size every pixel is either the digits' or the background's.
constexpr int kSmoothFrom = 32;

// Draws the icon for each size asked, never scaling a drawn one.
class TrayDigitsEngine : public QIconEngine {
 public:
  TrayDigitsEngine(QString text, int pointSize, int x, int y, QColor color)
      : text_(std::move(text)), pointSize_(pointSize), x_(x), y_(y), color_(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    const int side = std::min(rect.width(), rect.height());
    // side × ratio device pixels drawn into side logical ones: one to one.
    painter->drawImage(QRect(rect.topLeft(), QSize(side, side)),
                       Render(static_cast<int>(std::lround(side * ratio))));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override {
    return QPixmap::fromImage(Render(std::min(size.width(), size.height())));
  }

  // The size comes in device pixels already; the icon sets the ratio.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
    return pixmap(size, mode, state);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return TrayIconSizes(); }
  QIconEngine* clone() const override { return new TrayDigitsEngine(*this); }
  QString key() const override { return QStringLiteral("CorvaneTrayDigits"); }

 private:
  // The panel repaints the icon at one size again and again (on every expose
  // and when the icon comes back): the last drawing is kept.
  QImage Render(int pixels) {
    if (cached_.isNull() || cached_.width() != pixels) {
      cached_ = RenderTrayDigits(text_, pointSize_, x_, y_, color_, pixels);
    }
    return cached_;
  }

  QImage cached_;
  QString text_;
  int pointSize_;
  int x_, y_;
  QColor color_;
};

}  // namespace

QList<QSize> TrayIconSizes() {
  return {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(48, 48)};
}

QColor TrayOutlineColor(const QColor& color) {
  // Perceived lightness (ITU-R BT.601 weights).
  const int light = (color.red() * 299 + color.green() * 587 + color.blue() * 114) / 1000;
  return light >= 100 ? QColor(0, 0, 0) : QColor(255, 255, 255);
}

QImage RenderTrayDigits(const QString& text, int pointSize, int x, int y, const QColor& color, int pixels) {
  pixels = std::max(pixels, 1);
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const double scale = pixels / static_cast<double>(kTrayIconSize);
  QFont font("Arial");
  font.setFamilies({"Arial", "Liberation Sans"});
  // A point size on the 96-dpi screen the sizes were chosen for, at this size;
  // the glyphs are hinted for the pixels they get, not shrunk or blown up.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize * 96.0 / 72.0 * scale))));
  font.setHintingPreference(QFont::PreferFullHinting);
  font.setStyleStrategy(pixels < kSmoothFrom ? QFont::NoAntialias : QFont::PreferAntialias);
  const QFontMetrics metrics(font);
  const QPoint origin(static_cast<int>(std::lround(x * scale)),
                      static_cast<int>(std::lround(y * scale)) + metrics.ascent());
  // The outline: the text drawn around its place, as thick as a pixel of the
  // 16-pixel icon; then the digits in the colour itself on top.
  const int ring = std::max(1, static_cast<int>(std::lround(scale)));
  QPainter p(&image);
  p.setFont(font);
  p.setPen(TrayOutlineColor(color));
  if (pixels < kSmoothFrom) {
    // Crisp glyphs: the text is laid out and drawn once onto a stamp with room
    // for the ring, and the stamp put down at each place around, the same
    // pixels as drawing the text at each place for one layout instead of eight.
    // (Smooth glyphs blend otherwise onto a clear stamp than onto the picture.)
    QImage stamp(pixels + 2 * ring, pixels + 2 * ring, QImage::Format_ARGB32_Premultiplied);
    stamp.fill(Qt::transparent);
    QPainter s(&stamp);
    s.setFont(font);
    s.setPen(TrayOutlineColor(color));
    s.drawText(origin + QPoint(ring, ring), text);
    s.end();
    for (int dy = -ring; dy <= ring; ++dy) {
      for (int dx = -ring; dx <= ring; ++dx) {
        if (dx != 0 || dy != 0) p.drawImage(QPoint(dx - ring, dy - ring), stamp);
      }
    }
  } else {
    for (int dy = -ring; dy <= ring; ++dy) {
      for (int dx = -ring; dx <= ring; ++dx) {
        if (dx != 0 || dy != 0) p.drawText(origin + QPoint(dx, dy), text);
      }
    }
  }
  p.setPen(QColor(color.red(), color.green(), color.blue()));
  p.drawText(origin, text);
  p.end();
  return image;
}

QIcon MakeTrayIcon(const QString& text, int pointSize, int x, int y, const QColor& color) {
  return QIcon(new TrayDigitsEngine(text, pointSize, x, y, color));
}
