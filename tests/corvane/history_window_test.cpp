// SPDX-License-Identifier: Apache-2.0
// The graph window as a user meets it: opened from a row of the main window or
// its menu, following the readings, the alarm band, zoom, the list of other
// readings with the figures of the visible span, and "Save as CSV…".

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <limits>

#include "corvane/historyform.h"
#include "corvane/historygraph.h"
#include "corvane/mainform.h"
#include "corvane/valuelabel.h"
#include "display/history.h"
#include "settings/param.h"
#include "tests/corvane/monitor_fixture.h"
#include "tests/support/csv_table.h"

namespace {

constexpr std::int64_t kStart = 1'797'328'800'000;  // 2026-12-15 10:00 UTC
constexpr std::int64_t kMinute = 60'000;

class HistoryWindowTest : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    MonitorHistory().Clear();
    now_ = kStart;
    SetHistoryClock([this] { return now_; });
  }
  void TearDown() override {
    MonitorTest::TearDown();  // frees the windows, the graph window with the main one
    SetHistoryClock(nullptr);
    MonitorHistory().Clear();
  }

  // The monitor on the test board, its window up.
  TMainForm& StartShown() {
    UseBoard(kTestBoard);
    Start();
    TMainForm& m = *windows_.main;
    m.N11Click();
    QCoreApplication::processEvents();
    return m;
  }

  // One sensor tick a few seconds after the last.
  void Tick(TMainForm& m, std::int64_t afterMs = 5000) {
    now_ += afterMs;
    m.Timer2Timer();
  }

  static QString Cell(int row, int column) {
    const QTableWidgetItem* item = HistoryForm->SeriesList()->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  static std::vector<std::size_t> Listed() {
    std::vector<std::size_t> listed;
    for (std::size_t s = 0; s < kHistorySeriesCount; ++s) {
      if (HistoryForm->RowOf(s) >= 0) listed.push_back(s);
    }
    return listed;
  }

  static void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }

  std::int64_t now_ = kStart;
};

TEST_F(HistoryWindowTest, ADoubleClickOnARowOpensItsGraphWithTheReadingsOfItsKind) {
  TMainForm& m = StartShown();
  ASSERT_EQ(HistoryForm, nullptr);
  QTest::mouseDClick(m.ValueLabelOf(kSlotCpu), Qt::LeftButton);
  ASSERT_NE(HistoryForm, nullptr);
  EXPECT_TRUE(HistoryForm->isVisible());
  EXPECT_EQ(HistoryForm->Graph()->Series(), std::vector<std::size_t>{kSlotCpu});
  EXPECT_EQ(Listed(), (std::vector<std::size_t>{kSlotCpu, kSlotSys, kSlotAux}));

  // The name of a fan row opens the fans.
  QTest::mouseDClick(m.NameLabelOf(kSlotSysFan), Qt::LeftButton);
  EXPECT_EQ(HistoryForm->Graph()->Series(), std::vector<std::size_t>{kSlotSysFan});
  EXPECT_EQ(Listed(), (std::vector<std::size_t>{kSlotCpuFan, kSlotSysFan, kSlotAuxFan}));

  // Ticking Aux in the list adds it to the graph, after the row that was opened.
  QTest::mouseDClick(m.ValueLabelOf(kSlotSys), Qt::LeftButton);
  HistoryForm->SeriesList()->item(HistoryForm->RowOf(kSlotAux), 0)->setCheckState(Qt::Checked);
  EXPECT_EQ(HistoryForm->Graph()->Series(), (std::vector<std::size_t>{kSlotSys, kSlotAux}));
  EXPECT_EQ(Cell(HistoryForm->RowOf(kSlotSys), 1), QString::fromUtf8("40 °C"));
  EXPECT_EQ(Cell(HistoryForm->RowOf(kSlotAux), 1), QString::fromUtf8("31 °C"));

  // Off a row nothing opens anew.
  HistoryForm->close();
  QTest::mouseDClick(&m, Qt::LeftButton, {}, QPoint(2, m.height() - 2));
  EXPECT_FALSE(HistoryForm->isVisible());
}

TEST_F(HistoryWindowTest, TheMenuItemOpensTheFirstRow) {
  TMainForm& m = StartShown();
  ASSERT_NE(m.HistoryItem(), nullptr);
  EXPECT_EQ(m.HistoryItem()->text(), "History..");
  m.HistoryItem()->trigger();
  ASSERT_NE(HistoryForm, nullptr);
  EXPECT_EQ(HistoryForm->Graph()->Series(), std::vector<std::size_t>{kSlotCpu});
}

// New readings move the graph and its figures, one repaint each; the
// monitor's other ticks repaint nothing.
TEST_F(HistoryWindowTest, FollowsNewReadingsAndPaintsOnlyWhenOneArrives) {
  TMainForm& m = StartShown();
  Tick(m);  // Cpu's alarm comes up now, not in the middle of the count
  m.OpenHistory(kSlotCpu);
  Settle();
  HistoryGraph& graph = *HistoryForm->Graph();
  const int paints = graph.PaintCount();
  ASSERT_GT(paints, 0);
  const std::size_t kept = MonitorHistory().Size();

  for (int i = 0; i < 5; ++i) m.Timer1Timer();  // position ticks
  HistoryForm->Follow();
  Settle();
  EXPECT_EQ(graph.PaintCount(), paints) << "nothing new, nothing painted";

  Tick(m);
  Settle();
  EXPECT_EQ(MonitorHistory().Size(), kept + 1);
  EXPECT_EQ(graph.Span().to, now_);
  EXPECT_EQ(graph.PaintCount(), paints + 1);
  const auto samples = graph.Samples();
  EXPECT_EQ(samples.second - samples.first, kept + 1);
  EXPECT_EQ(Cell(0, 1), QString::fromUtf8("75 °C"));
}

TEST_F(HistoryWindowTest, TheAlarmBandIsShadedAndAlarmPointsMarked) {
  TMainForm& m = StartShown();
  Tick(m);
  Tick(m);
  // Cpu reads 75 °C over its default limits of -10 and 70.
  m.OpenHistory(kSlotCpu);
  Settle();
  HistoryGraph& graph = *HistoryForm->Graph();
  ASSERT_TRUE(graph.Band().on);
  EXPECT_EQ(graph.Band().max, 70);
  EXPECT_LE(graph.Axis().lo, 70) << "the limit is on the graph";
  EXPECT_GT(graph.AlarmPointsDrawn(), 0);
  // The share of red-tinted pixels along a line across the plot, away from
  // the readings' line.
  auto tinted = [&](const QImage& image) {
    const int y = image.height() * 3 / 10;
    int red = 0, all = 0;
    for (int x = 60; x < image.width() - 20; ++x, ++all) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() - c.green() > 15) ++red;
    }
    return static_cast<double>(red) / all;
  };
  EXPECT_GT(tinted(graph.grab().toImage()), 0.8);

  // Sys has no alarm: no band, no marks.
  m.OpenHistory(kSlotSys);
  Settle();
  EXPECT_FALSE(graph.Band().on);
  EXPECT_EQ(graph.AlarmPointsDrawn(), 0);
  EXPECT_EQ(tinted(graph.grab().toImage()), 0.0);
}

// A controlled fan's graph carries the power fan control gave it, on a scale
// of its own; the list offers it beside the fans.
TEST_F(HistoryWindowTest, AFanComesWithItsPower) {
  TMainForm& m = StartShown();
  FanControlRec& fc = Param.FanControl[0];
  fc.Source = kSourceSys;  // 40 °C around 40: half speed
  fc.Nominal = 40;
  fc.Enabled = 1;
  Tick(m);
  Tick(m);
  m.OpenHistory(kSlotCpuFan);
  Settle();
  EXPECT_EQ(HistoryForm->Graph()->Series(), (std::vector<std::size_t>{kSlotCpuFan, DutySeries(0)}));
  const int row = HistoryForm->RowOf(DutySeries(0));
  ASSERT_GE(row, 0);
  EXPECT_EQ(Cell(row, 0), "CPU fan power");
  EXPECT_EQ(Cell(row, 1), "50%");
  EXPECT_EQ(Cell(row, 2), "50%") << "no power was recorded before control was on";
  EXPECT_GT(HistoryForm->Graph()->PaintCount(), 0);
  // Taking the fan off the graph leaves its power alone on it, on the left scale.
  HistoryForm->SeriesList()->item(HistoryForm->RowOf(kSlotCpuFan), 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(HistoryForm->Graph()->Series(), std::vector<std::size_t>{DutySeries(0)});
  EXPECT_EQ(HistoryForm->Graph()->Axis().lo, 0);
  EXPECT_EQ(HistoryForm->Graph()->Axis().hi, 100);
}

// Zoom picks the span; the figures are those of the span.
TEST_F(HistoryWindowTest, ZoomChangesTheSpanAndItsFigures) {
  TMainForm& m = StartShown();
  m.OpenHistory(kSlotCpu);
  // Half an hour of readings: 40 °C until the last ten minutes, 60 °C since,
  // with a stretch the monitor could not read.
  HistoryRing& ring = MonitorHistory();
  ring.Clear();
  for (int i = 0; i <= 30 * 12; ++i) {
    HistorySample s;
    s.fill(std::numeric_limits<float>::quiet_NaN());
    const std::int64_t t = kStart + i * 5000;
    if (i < 100 || i > 110) s[kSlotCpu] = t >= kStart + 20 * kMinute ? 60.0f : 40.0f;
    ring.Append(t, s);
  }
  HistoryForm->Follow();
  HistoryGraph& graph = *HistoryForm->Graph();
  EXPECT_EQ(graph.Span().to - graph.Span().from, 10 * kMinute);
  EXPECT_EQ(Cell(0, 2), QString::fromUtf8("60 °C"));  // min
  EXPECT_EQ(Cell(0, 4), QString::fromUtf8("60.0 °C"));

  QTest::mouseClick(HistoryForm->ZoomButton(1), Qt::LeftButton);
  EXPECT_EQ(graph.Zoom(), 60 * kMinute);
  EXPECT_EQ(graph.Span().to - graph.Span().from, 60 * kMinute);
  EXPECT_EQ(graph.Samples().second - graph.Samples().first, ring.Size()) << "all of the half hour";
  EXPECT_EQ(Cell(0, 2), QString::fromUtf8("40 °C"));
  EXPECT_EQ(Cell(0, 3), QString::fromUtf8("60 °C"));
  // 229 readings at 40 (11 were not read) and 121 at 60.
  EXPECT_EQ(Cell(0, 4), QString::fromUtf8("46.9 °C"));
  EXPECT_TRUE(HistoryForm->ZoomButton(1)->isChecked());
  EXPECT_FALSE(HistoryForm->ZoomButton(0)->isChecked());

  QTest::mouseClick(HistoryForm->ZoomButton(3), Qt::LeftButton);
  EXPECT_EQ(graph.Span().to - graph.Span().from, 24 * 60 * kMinute);
}

// "Save as CSV…" writes the series on the graph, read back by a CSV reader;
// a file that cannot be written is said in a message box.
TEST_F(HistoryWindowTest, SavesTheGraphsSeriesAsCsv) {
  TMainForm& m = StartShown();
  Tick(m);
  m.OpenHistory(kSlotCpu);
  HistoryForm->SeriesList()->item(HistoryForm->RowOf(kSlotAux), 0)->setCheckState(Qt::Checked);
  const std::string path = install_.File("history.csv");
  ASSERT_TRUE(HistoryForm->SaveCsv(QString::fromStdString(path)));
  const CsvTable table = ReadCsv(ReadFileText(path));
  ASSERT_EQ(table.size(), MonitorHistory().Size() + 1);
  EXPECT_EQ(table[0], (std::vector<std::string>{"time", "Cpu", "Aux"}));
  EXPECT_EQ(table.back(), (std::vector<std::string>{"2026-12-15T10:00:05.000Z", "75", "31"}));

  EXPECT_FALSE(HistoryForm->SaveCsv(QString::fromStdString(install_.File("missing/history.csv"))));
  ASSERT_EQ(messageBoxes_.size(), 1u);
  EXPECT_NE(messageBoxes_[0].find("Cannot save the history to"), std::string::npos) << messageBoxes_[0];
}

}  // namespace
