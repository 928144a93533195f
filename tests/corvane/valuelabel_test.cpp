// SPDX-License-Identifier: Apache-2.0
// A row's value label paints its own background: what it shows must be the
// pixels of its text laid out in its line bands over the panel it sits on.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include "corvane/valuelabel.h"
#include "look/form_look.h"
#include "tests/corvane/monitor_fixture.h"

namespace {

// The monitor's application, as the window's rows are drawn in it.
class ValueLabelTest : public MonitorTest {};

// The window as a row shows it, with the label at its place on a raised panel.
struct PanelWithLabel {
  QWidget window;
  QFrame* panel;
  ValueLabel* label;
  PanelWithLabel() {
    ApplyFormLook(window);
    window.resize(180, 80);
    panel = new QFrame(&window);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(4, 4, 170, 70);
    label = new ValueLabel(panel);
    label->move(60, 20);
    label->setFixedWidth(100);
  }
};

TEST_F(ValueLabelTest, PaintsTheTextOfItsLinesOverThePanelsOwnBackground) {
  // Each label is painted once in the form's regular type first, then takes
  // its style and, in some cases, another font size.
  struct Case {
    const char* text;
    bool alarm;
    int pixelSize;  // 0: the form's font
  };
  for (const Case& c : {Case{"40 \xC2\xB0"
                             "C / 104 \xC2\xB0"
                             "F",
                             false, 0},
                        Case{"-12.10 V", true, 0}, Case{"4219 RPM\r\nPower = 50%", false, 0},
                        Case{"1500 RPM\r\nPower = 100%", true, 0}, Case{"12.20 V", false, 14},
                        Case{"66 \xC2\xB0"
                             "C",
                             true, 13}}) {
    PanelWithLabel shown;
    shown.label->setText(QString::fromUtf8(c.text));
    (void)shown.window.grab();
    shown.label->setAlarmStyle(c.alarm);
    if (c.pixelSize != 0) {
      QFont f = shown.label->font();
      f.setPixelSize(c.pixelSize);
      shown.label->setFont(f);
    }
    const QImage actual = shown.window.grab().toImage();

    // The reference: the panel without the label, and each line laid out
    // top-left in its band where the label is.
    PanelWithLabel bare;
    bare.label->setText(QString::fromUtf8(c.text));
    bare.label->hide();
    QImage expected = bare.window.grab().toImage();
    {
      QPainter p(&expected);
      QFont f = shown.label->font();
      f.setBold(c.alarm);
      p.setFont(f);
      p.setPen(shown.label->color());
      const QPoint at = shown.label->mapTo(&shown.window, QPoint(0, 0));
      const QStringList lines = shown.label->text().split('\n');
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect band(at.x(), at.y() + static_cast<int>(i) * ValueLabel::kLineHeight, shown.label->width(),
                         ValueLabel::kLineHeight);
        p.drawText(band, Qt::AlignLeft | Qt::AlignTop, lines[i]);
      }
    }
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
      for (int x = 0; x < actual.width(); ++x) {
        if (actual.pixel(x, y) != expected.pixel(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << c.text;
  }
}

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return false;
  }
};

TEST_F(ValueLabelTest, ANewValueRepaintsTheLabelAloneNotThePanelBehindIt) {
  PanelWithLabel shown;
  shown.label->setText("40 C");
  shown.window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.window));
  QCoreApplication::processEvents();
  PaintCounter panelPaints;
  PaintCounter labelPaints;
  shown.panel->installEventFilter(&panelPaints);
  shown.label->installEventFilter(&labelPaints);
  shown.label->setText("41 C");
  shown.label->setAlarmStyle(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return labelPaints.count > 0; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(panelPaints.count, 0);
  EXPECT_EQ(labelPaints.count, 1);
}

}  // namespace
