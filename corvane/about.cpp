// SPDX-License-Identifier: Apache-2.0
#include "corvane/about.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "look/artwork.h"
#include "look/form_look.h"
#include "look/skinframe.h"

#ifndef CORVANE_HOMEPAGE
#define CORVANE_HOMEPAGE "https://corvane.example.org/"
#endif
#ifndef CORVANE_SUPPORT_MAIL
#define CORVANE_SUPPORT_MAIL "support@corvane.example.org"
#endif
#ifndef CORVANE_MAIL_SUBJECT
#define CORVANE_MAIL_SUBJECT "Corvane Beta 1.0"
#endif

namespace {

// The box is at least this size; wider when the form font needs it.
constexpr int kWidth = 330;
constexpr int kHeight = 300;
constexpr int kBodyInset = 6;
constexpr int kNoteLines = 5;

const char* const kNoteText =
    "If you will find any bugs, please send e-mail about it. In \n"
    "addition, if the program not finds hardware monitoring chips, \n"
    "send the name of your motherboard and we shall add \n"
    "support of your monitoring chips.\n";

QFrame* Separator(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

// A blue, underlined label with a hand cursor that opens its address when clicked.
QLabel* LinkLabel(const QString& text, const QString& url, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setText(QString("<a href=\"%1\" style=\"color:#0000ff; text-decoration:underline\">%2</a>")
                     .arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  label->setCursor(Qt::PointingHandCursor);
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

QHBoxLayout* Pair(const QString& caption, QLabel* link) {
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(caption));
  row->addWidget(link);
  row->addStretch();
  return row;
}

}  // namespace

QString HomepageUrl() {
  return QStringLiteral(CORVANE_HOMEPAGE);
}

QString SupportMailUrl() {
  QUrl url;
  url.setScheme("mailto");
  url.setPath(QStringLiteral(CORVANE_SUPPORT_MAIL));
  QUrlQuery query;
  query.addQueryItem("subject", QStringLiteral(CORVANE_MAIL_SUBJECT));
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle("About Corvane");
  setModal(true);
  ApplyFormLook(*this);

  auto* title = new TitleBar("About Corvane", false, this);
  connect(title, &TitleBar::closeClicked, this, &QDialog::accept);

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 4, 4, 4);

  auto* head = new QHBoxLayout;
  auto* picture = new QLabel(body);
  picture->setPixmap(AppPicture(48, devicePixelRatioF()));
  picture->setFixedSize(48, 48);
  head->addWidget(picture);
  auto* name = new QLabel("Corvane Beta 1.0 ", body);
  QFont big = name->font();
  big.setBold(true);
  big.setPixelSize(16);
  name->setFont(big);
  head->addWidget(name);
  head->addStretch();
  layout->addLayout(head);
  layout->addWidget(Separator(body));

  layout->addLayout(Pair("Homepage :", LinkLabel(HomepageUrl(), HomepageUrl(), body)));
  layout->addLayout(
      Pair("Support :", LinkLabel(QStringLiteral(CORVANE_SUPPORT_MAIL), SupportMailUrl(), body)));
  layout->addWidget(Separator(body));

  note_ = new QPlainTextEdit(body);
  note_->setReadOnly(true);
  note_->setFrameShape(QFrame::NoFrame);
  note_->setPlainText(kNoteText);
  note_->setLineWrapMode(QPlainTextEdit::NoWrap);
  note_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  note_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette notePal = note_->palette();
  notePal.setColor(QPalette::Base, kFormGrey);
  note_->setPalette(notePal);
  // As wide and as tall as its lines in the form font, with room for the cursor.
  const QFontMetrics fm(font());
  const int widest = WidestLine(fm, QString(kNoteText).split('\n'));
  const int margin = static_cast<int>(std::ceil(note_->document()->documentMargin()));
  note_->setMinimumSize(widest + 2 * margin + 4, kNoteLines * fm.lineSpacing() + 2 * margin);
  layout->addWidget(note_);
  layout->addWidget(Separator(body));

  auto* close = new QPushButton("Close", body);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignHCenter);

  const QSize need = layout->sizeHint();
  const int width = std::max(kWidth, need.width() + 2 * kBodyInset);
  const int height = std::max(kHeight, need.height() + TitleBar::kHeight + 10);
  setFixedSize(width, height);
  title->setGeometry(0, 0, width, TitleBar::kHeight);
  body->setGeometry(kBodyInset, TitleBar::kHeight + 4, width - 2 * kBodyInset,
                    height - TitleBar::kHeight - 10);

  CenterOnDesktop(*this);
}

void TAboutForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
