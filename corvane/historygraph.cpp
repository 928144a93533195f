// SPDX-License-Identifier: Apache-2.0
#include "corvane/historygraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

#include "display/value_text.h"
#include "settings/param.h"

namespace {

constexpr int kLeftMargin = 44;
constexpr int kRightMargin = 12;
constexpr int kRightAxisMargin = 40;  // room for the duty axis
constexpr int kTopMargin = 18;
constexpr int kBottomMargin = 20;
constexpr int kMaxTimeTicks = 6;
constexpr int kMaxValueTicks = 6;

constexpr std::array<QRgb, 12> kPalette = {0x1f4fbf, 0xc05000, 0x208020, 0x8b1a9b, 0x008b8b, 0x8b4513,
                                           0xd0307f, 0x555555, 0x8a8a00, 0x0090d0, 0x600000, 0x4b0082};
const QColor kAlarmShade(255, 0, 0, 36);
const QColor kAlarmLine(255, 0, 0);
const QColor kGrid(222, 222, 222);

// The samples of a run as points, at most a low and a high point per pixel
// column, so a day of readings draws as quickly as ten minutes.
QPolygonF RunPoints(const HistoryRing& ring, std::size_t series, std::pair<std::size_t, std::size_t> run,
                    const auto& toPoint) {
  QPolygonF points;
  int column = INT32_MIN;
  QPointF low, high;
  auto flush = [&] {
    if (column == INT32_MIN) return;
    points << low;
    if (high != low) points << high;
  };
  for (std::size_t i = run.first; i < run.second; ++i) {
    const QPointF p = toPoint(ring.Time(i), ring.Value(series, i));
    const int x = static_cast<int>(std::floor(p.x()));
    if (x != column) {
      flush();
      column = x;
      low = high = p;
    } else {
      if (p.y() > low.y()) low = p;
      if (p.y() < high.y()) high = p;
    }
  }
  flush();
  return points;
}

}  // namespace

QString HistoryText(const std::string& text) {
  return QString::fromStdString(Cp1252ToUtf8(text));
}

HistoryGraph::HistoryGraph(const HistoryRing& ring, QWidget* parent)
    : QWidget(parent), ring_(ring), zoomMs_(kHistoryZoomsMs.front()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor HistoryGraph::ColorOf(std::size_t series) {
  const std::size_t base = IsDutySeries(series) ? FanSlotOfDuty(series) : series;
  return QColor(kPalette[base % kPalette.size()]);
}

void HistoryGraph::SetSeries(const std::vector<std::size_t>& series) {
  series_ = series;
  Recompute();
  update();
}

void HistoryGraph::SetZoom(std::int64_t zoomMs) {
  zoomMs_ = zoomMs;
  Recompute();
  update();
}

void HistoryGraph::Follow() {
  if (ring_.Revision() == revision_) return;
  Recompute();
  update();
}

void HistoryGraph::Recompute() {
  revision_ = ring_.Revision();
  span_ = VisibleSpan(ring_, zoomMs_, HistoryClockMs());
  samples_ = SamplesIn(ring_, span_);
  band_ = series_.empty() ? AlarmBand{} : AlarmBandOf(series_.front());
  std::vector<std::size_t> left;
  for (std::size_t s : series_) {
    if (!IsDutySeries(s)) left.push_back(s);
  }
  if (left.empty() && !series_.empty()) {
    // Powers alone: their scale is the graph's.
    axis_ = {0, 100, {0, 20, 40, 60, 80, 100}};
  } else {
    axis_ = ValueAxisFor(ring_, left, samples_, band_, kMaxValueTicks);
  }
}

bool HistoryGraph::HasDutyAxis() const {
  const bool duty = std::any_of(series_.begin(), series_.end(), IsDutySeries);
  return duty && !std::all_of(series_.begin(), series_.end(), IsDutySeries);
}

QRectF HistoryGraph::PlotRect() const {
  const bool dutyAxis = HasDutyAxis();
  const double right = dutyAxis ? kRightAxisMargin : kRightMargin;
  return QRectF(kLeftMargin, kTopMargin, width() - kLeftMargin - right,
                height() - kTopMargin - kBottomMargin);
}

void HistoryGraph::paintEvent(QPaintEvent*) {
  ++paints_;
  if (ring_.Revision() != revision_) Recompute();
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  const QRectF plot = PlotRect();
  p.fillRect(plot, Qt::white);
  const double spanMs = static_cast<double>(std::max<std::int64_t>(span_.to - span_.from, 1));
  auto xOf = [&](std::int64_t t) {
    return plot.left() + (static_cast<double>(t - span_.from) / spanMs) * plot.width();
  };
  auto yOf = [&](double v, double lo, double hi) {
    return plot.bottom() - (v - lo) / (hi - lo) * plot.height();
  };
  auto yLeft = [&](double v) { return yOf(v, axis_.lo, axis_.hi); };

  // The alarm zones of the primary series: at and beyond each limit.
  if (band_.on) {
    const double top = std::clamp(yLeft(band_.max), plot.top(), plot.bottom());
    const double bottom = std::clamp(yLeft(band_.min), plot.top(), plot.bottom());
    p.fillRect(QRectF(plot.left(), plot.top(), plot.width(), top - plot.top()), kAlarmShade);
    p.fillRect(QRectF(plot.left(), bottom, plot.width(), plot.bottom() - bottom), kAlarmShade);
  }

  // Grid and axes.
  p.setFont(font());
  const QFontMetrics metrics(font());
  const double step = axis_.ticks.size() > 1 ? axis_.ticks[1] - axis_.ticks[0] : 1;
  for (double v : axis_.ticks) {
    const double y = yLeft(v);
    p.setPen(kGrid);
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    p.setPen(Qt::black);
    const QString text = QString::fromStdString(AxisTickText(v, step));
    p.drawText(QRectF(0, y - 8, kLeftMargin - 4, 16), Qt::AlignRight | Qt::AlignVCenter, text);
  }
  const std::int64_t offset = LocalUtcOffsetSeconds(span_.to);
  for (const TimeTick& tick : TimeTicks(span_, offset, kMaxTimeTicks)) {
    const double x = xOf(tick.timeMs);
    p.setPen(kGrid);
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    p.setPen(Qt::black);
    p.drawText(QRectF(x - 30, plot.bottom() + 2, 60, kBottomMargin - 2), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(tick.label));
  }
  const HistoryUnit unit = series_.empty() ? HistoryUnit::kCelsius : UnitOfSeries(series_.front());
  p.drawText(QRectF(0, 0, kLeftMargin + 40, kTopMargin), Qt::AlignLeft | Qt::AlignVCenter,
             HistoryText(UnitText(unit)));
  if (HasDutyAxis()) {
    for (int v = 0; v <= 100; v += 25) {
      const double y = yOf(v, 0, 100);
      p.drawText(QRectF(plot.right() + 4, y - 8, kRightAxisMargin - 4, 16), Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(v));
    }
    p.drawText(QRectF(plot.right() - 20, 0, kRightAxisMargin + 20, kTopMargin),
               Qt::AlignRight | Qt::AlignVCenter, "%");
  }

  // The limits themselves.
  if (band_.on) {
    p.setPen(QPen(kAlarmLine, 1, Qt::DashLine));
    for (double limit : {band_.min, band_.max}) {
      const double y = yLeft(limit);
      if (y >= plot.top() && y <= plot.bottom())
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }
  }

  // The readings, clipped to the plot.
  p.setClipRect(plot);
  p.setRenderHint(QPainter::Antialiasing);
  const std::int64_t maxStep = MaxLineStepMs(Param.SensorInterval);
  alarmPoints_ = 0;
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {  // the primary series on top
    const std::size_t s = *it;
    const bool duty = IsDutySeries(s);
    auto toPoint = [&](std::int64_t t, float v) { return QPointF(xOf(t), duty ? yOf(v, 0, 100) : yLeft(v)); };
    p.setPen(QPen(ColorOf(s), 1.5, duty ? Qt::DashLine : Qt::SolidLine));
    for (const auto& run : LineRuns(ring_, s, samples_, maxStep)) {
      const QPolygonF points = RunPoints(ring_, s, run, toPoint);
      if (points.size() == 1) {
        p.setBrush(ColorOf(s));
        p.drawEllipse(points.front(), 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
      } else {
        p.drawPolyline(points);
      }
    }
    if (duty) continue;
    // Alarm points: one red mark per pixel column.
    p.setPen(QPen(kAlarmLine, 1));
    p.setBrush(kAlarmLine);
    int lastColumn = INT32_MIN;
    for (std::size_t i = samples_.first; i < samples_.second; ++i) {
      const float v = ring_.Value(s, i);
      if (!IsAlarmValue(s, v)) continue;
      const QPointF point = toPoint(ring_.Time(i), v);
      const int column = static_cast<int>(point.x());
      if (column == lastColumn) continue;
      lastColumn = column;
      p.drawEllipse(point, 2.5, 2.5);
      ++alarmPoints_;
    }
    p.setBrush(Qt::NoBrush);
  }
  p.setClipping(false);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (samples_.first == samples_.second) {
    p.setPen(Qt::darkGray);
    p.drawText(plot, Qt::AlignCenter, "No reading in this span");
  }
  p.setPen(Qt::gray);
  p.drawRect(plot);
}
