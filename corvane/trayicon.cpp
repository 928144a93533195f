#include "corvane/trayicon.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <cmath>

QImage RenderTrayDigits(const QString& text, int pointSize, int x, int y, const QColor& color, int scale) {
  QImage image(kTrayIconSize * scale, kTrayIconSize * scale, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QFont font("Arial");
  font.setFamilies({"Arial", "Liberation Sans"});
  // A point size on the 96-dpi screen the sizes were chosen for.
  font.setPixelSize(static_cast<int>(std::lround(pointSize * 96.0 / 72.0)));
  font.setHintingPreference(QFont::PreferFullHinting);
  // One pixel is either text or background at the icon's own size; larger
  // renderings may smooth their edges.
  font.setStyleStrategy(scale == 1 ? QFont::NoAntialias : QFont::PreferAntialias);
  QPainter p(&image);
  p.scale(scale, scale);
  p.setFont(font);
  p.setPen(QColor(color.red(), color.green(), color.blue()));
  const QFontMetrics metrics(font);
  p.drawText(QPoint(x, y + metrics.ascent()), text);
  p.end();
  return image;
}

QIcon MakeTrayIcon(const QString& text, int pointSize, int x, int y, const QColor& color) {
  QIcon icon;
  for (int scale : {1, 2, 3}) {
    icon.addPixmap(QPixmap::fromImage(RenderTrayDigits(text, pointSize, x, y, color, scale)));
  }
  return icon;
}
