// SPDX-License-Identifier: Apache-2.0
#include "smart/tnform.h"

#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "look/artwork.h"
#include "look/form_look.h"
#include "smart/service_notice.h"

namespace {

constexpr int kWidth = 457;
constexpr int kHeight = 170;
constexpr int kMemoWidth = 385;

// A blue letter i in a white speech bubble, 32 x 32.
QPixmap InformationPicture() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath bubble;
  bubble.addEllipse(QRectF(1, 1, 28, 24));
  QPolygonF tail;
  tail << QPointF(8, 21) << QPointF(5, 31) << QPointF(15, 24);
  bubble.addPolygon(tail);
  p.setPen(QPen(QColor(0, 0, 128), 1));
  p.setBrush(Qt::white);
  p.drawPath(bubble.simplified());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 255));
  p.drawEllipse(QRectF(13, 5, 4, 4));
  p.drawRect(QRectF(13, 11, 4, 10));
  return pixmap;
}

// The OK button's green tick.
QIcon TickIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 160, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
  return QIcon(pixmap);
}

QFrame* Rule(QWidget* parent, int left, int top, int width) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(left, top, width, 3);
  return rule;
}

}  // namespace

Tnform::Tnform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Corvane Disk Service");
  setModal(true);
  // The monitor's dialog font.
  ApplyFormLook(*this);

  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette memoPalette = memo_->palette();
  memoPalette.setColor(QPalette::Base, kFormGrey);
  memo_->setPalette(memoPalette);
  QStringList lines;
  for (std::string_view line : kServiceNoticeLines) {
    lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  }
  memo_->setPlainText(lines.join('\n'));

  // The lines were laid out for Windows' 8-point dialog font; where this font
  // sets the widest one wider than the text block, the window and all right
  // of the text's start grow by as much, so that no line is cut.
  const int widest = WidestLine(QFontMetrics(memo_->font()), lines);
  const int margins = 2 * static_cast<int>(std::ceil(memo_->document()->documentMargin()));
  const int extra = std::max(0, widest + margins - kMemoWidth);
  setFixedSize(kWidth + extra, kHeight);

  auto* picture = new QLabel(this);
  picture->setPixmap(InformationPicture());
  picture->setGeometry(5, 8, 32, 32);
  Rule(this, 47, 8, 393 + extra);
  Rule(this, 45, 101, 395 + extra);
  memo_->setGeometry(49, 16, kMemoWidth + extra, 81);

  check_ = new QCheckBox(QString::fromLatin1(kDoNotShowAgain.data(), kDoNotShowAgain.size()), this);
  check_->move(224 + extra, 116);
  check_->adjustSize();

  ok_ = new QPushButton(TickIcon(), "OK", this);
  QFont bold = ok_->font();
  bold.setBold(true);
  ok_->setFont(bold);
  ok_->setGeometry(376 + extra, 112, 65, 25);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &Tnform::glSpeedButton1Click);

  CenterOnDesktop(*this);
}

void Tnform::glSpeedButton1Click() {
  ServiceNoticeOk(check_->isChecked());
  accept();
}

void InstallServiceNoticeWindow() {
  SetServiceNoticePresenter([] {
    Tnform notice;
    notice.exec();
  });
}
