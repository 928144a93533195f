// SPDX-License-Identifier: Apache-2.0
#include "corvane/popupmenu.h"

#include <QLinearGradient>
#include <QPainter>

SideBarMenu::SideBarMenu(QWidget* parent) : QMenu(parent) {
  setContentsMargins(kSideBarWidth, 0, 0, 0);
}

void SideBarMenu::paintEvent(QPaintEvent* event) {
  QMenu::paintEvent(event);
  QPainter p(this);
  const QRect bar(0, 0, kSideBarWidth, height());
  QLinearGradient g(bar.topLeft(), bar.bottomLeft());
  g.setColorAt(0, QColor(24, 46, 100));
  g.setColorAt(1, QColor(70, 110, 190));
  p.fillRect(bar, g);
  QFont f = font();
  f.setBold(true);
  f.setPixelSize(13);
  p.setFont(f);
  p.setPen(Qt::white);
  // Written upwards from the bottom, as side bars are.
  p.translate(0, height());
  p.rotate(-90);
  p.drawText(QRect(6, 0, height() - 12, kSideBarWidth), Qt::AlignLeft | Qt::AlignVCenter, "Corvane");
}
