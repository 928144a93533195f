// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "display/history_graph.h"

// A text of the display logic (Windows-1252) for the toolkit.
QString HistoryText(const std::string& text);

// The drawing of a history graph: the readings of one group of series over the
// visible span, the primary series' alarm band shaded, alarm points marked, a
// time axis below and a value axis on the left (fans' duties on the right, 0 to
// 100 %). It paints only when its series, its zoom or the history changed.
class HistoryGraph : public QWidget {
  Q_OBJECT
 public:
  HistoryGraph(const HistoryRing& ring, QWidget* parent);

  // The series drawn, the first one's alarm band shaded.
  void SetSeries(const std::vector<std::size_t>& series);
  const std::vector<std::size_t>& Series() const { return series_; }
  void SetZoom(std::int64_t zoomMs);
  std::int64_t Zoom() const { return zoomMs_; }
  // Takes in what changed in the history since the last call and asks for a
  // repaint then only.
  void Follow();

  // What the graph shows, for the window's figures and for tests.
  TimeSpan Span() const { return span_; }
  std::pair<std::size_t, std::size_t> Samples() const { return samples_; }
  const ValueAxis& Axis() const { return axis_; }
  const AlarmBand& Band() const { return band_; }
  // Alarm points marked by the last paint (one per pixel column at most).
  int AlarmPointsDrawn() const { return alarmPoints_; }
  int PaintCount() const { return paints_; }

  // The colour of a series on this graph.
  static QColor ColorOf(std::size_t series);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Recompute();
  // Powers beside speeds get a scale of their own at the right.
  bool HasDutyAxis() const;
  QRectF PlotRect() const;

  const HistoryRing& ring_;
  std::vector<std::size_t> series_;
  std::int64_t zoomMs_;
  std::uint64_t revision_ = 0;  // of the history the figures below were taken from
  TimeSpan span_;
  std::pair<std::size_t, std::size_t> samples_;
  ValueAxis axis_;
  AlarmBand band_;
  int alarmPoints_ = 0;
  int paints_ = 0;
};
