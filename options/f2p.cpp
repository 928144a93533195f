// SPDX-License-Identifier: Apache-2.0
#include "options/f2p.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

#include "core/monitor_core.h"
#include "look/artwork.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "options/options_artwork.h"
#include "options/widgets.h"
#include "settings/param.h"
#include "settings/settingsfile.h"

namespace {

constexpr int kWidth = 311;
constexpr int kHeight = 128;
constexpr int kBorder = 3;
constexpr int kClientTop = TitleBar::kHeight + kBorder;
constexpr int kMemoLeft = 48;
constexpr int kMemoWidth = 249;
constexpr int kMemoHeight = 33;
constexpr int kMemoRightMargin = 8;
// The text cursor's column after the last character.
constexpr int kCursorRoom = 4;

QFrame* Rule(QWidget* parent, int x, int y) {
  auto* rule = new QFrame(parent);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(x, y, 229, 3);
  return rule;
}

}  // namespace

Tf2::Tf2(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setWindowTitle("Corvane Warning");
  setModal(true);
  ApplyFormLook(*this);

  // The text's box takes its lines whole in the form font; the window widens with it.
  const QString text =
      "   Attention!  This option for advanced users only!\n"
      "You can damage a computer at not correct settings.";
  const QFontMetrics fm(font());
  const int widest = WidestLine(fm, text.split('\n'));
  const int memoWidth = std::max(kMemoWidth, widest + kCursorRoom);
  const int width = std::max(kWidth, kMemoLeft + memoWidth + kMemoRightMargin + 2 * kBorder);
  const int memoHeight = std::max(kMemoHeight, 2 * fm.lineSpacing() + 1);
  setFixedSize(width, kHeight);
  CenterOnDesktop(*this);

  auto* title = new TitleBar("Corvane", false, this);
  title->setGeometry(0, 0, width, TitleBar::kHeight);
  connect(title, &TitleBar::closeClicked, this, &QDialog::reject);
  auto* client = new QWidget(this);
  client->setGeometry(kBorder, kClientTop, width - 2 * kBorder, kHeight - kClientTop - kBorder);

  auto* image1 = new QLabel(client);
  image1->setGeometry(7, 6, 32, 32);
  image1->setPixmap(WarningPicture(devicePixelRatioF()));
  Rule(client, 54, 8);
  Rule(client, 52, 59);

  memo1_ = new QPlainTextEdit(client);
  memo1_->setReadOnly(true);
  memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo1_->setFrameShape(QFrame::NoFrame);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setGeometry(kMemoLeft, 22, memoWidth, memoHeight);
  memo1_->document()->setDocumentMargin(0);
  QPalette memoPal = memo1_->palette();
  memoPal.setColor(QPalette::Base, kFormGrey);
  memo1_->setPalette(memoPal);
  memo1_->setPlainText(text);

  checkBox1_ = new QCheckBox("Do not show me again", client);
  checkBox1_->setGeometry(72, 71, 136, 17);

  okButton_ = new FlatButton("OK", client);
  okButton_->setGeometry(222, 67, 65, 25);
  if (OsVersion.dwPlatformId == platform::kPlatformWin32Nt) okButton_->setIcon(OkGlyph());
  connect(okButton_, &QPushButton::clicked, this, &Tf2::glSpeedButton1Click);
  // Return is "OK"; Escape closes the window as its close box does.
  okButton_->setDefault(true);
  KeepBelowTitles(*this);
}

void Tf2::glSpeedButton1Click() {
  if (checkBox1_->isChecked() && Param.ShowFanWarning != 0) {
    Param.ShowFanWarning = 0;
    SaveSettings();
  }
  accept();
}

void Tf2::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
