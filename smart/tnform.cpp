#include "smart/tnform.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "smart/service_notice.h"

namespace {

constexpr int kWidth = 457;
constexpr int kHeight = 170;
const QColor kGrey(203, 203, 203);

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
  setFixedSize(kWidth, kHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, kGrey);
  setPalette(palette);
  setAutoFillBackground(true);

  auto* picture = new QLabel(this);
  picture->setPixmap(InformationPicture());
  picture->setGeometry(5, 8, 32, 32);
  Rule(this, 47, 8, 393);
  Rule(this, 45, 101, 395);

  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setFrameShape(QFrame::NoFrame);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QPalette memoPalette = memo_->palette();
  memoPalette.setColor(QPalette::Base, kGrey);
  memo_->setPalette(memoPalette);
  QStringList lines;
  for (std::string_view line : kServiceNoticeLines) {
    lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  }
  memo_->setPlainText(lines.join('\n'));
  memo_->setGeometry(49, 16, 385, 81);

  check_ = new QCheckBox(QString::fromLatin1(kDoNotShowAgain.data(), kDoNotShowAgain.size()), this);
  check_->move(224, 116);
  check_->adjustSize();

  ok_ = new QPushButton(TickIcon(), "OK", this);
  QFont bold = ok_->font();
  bold.setBold(true);
  ok_->setFont(bold);
  ok_->setGeometry(376, 112, 65, 25);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &Tnform::glSpeedButton1Click);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect desk = screen->geometry();
    move(desk.left() + (desk.width() - kWidth) / 2, desk.top() + (desk.height() - kHeight) / 2);
  }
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
