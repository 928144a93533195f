// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <vector>

#include "display/history_graph.h"

class HistoryGraph;
class QPushButton;
class QTableWidget;
class TitleBar;

// The graph window: the history of one reading, others of the same kind added
// from the list below the graph, zoom to the last 10 minutes, hour, 6 hours or
// day, the figures of the visible span, and "Save as CSV…". Opened by a
// double-click on a row of the main window or by "History.." in its menu; it
// follows the readings as they arrive.
class THistoryForm : public QWidget {
  Q_OBJECT
 public:
  explicit THistoryForm(const HistoryRing& ring, QWidget* parent = nullptr);
  ~THistoryForm() override;

  // Shows the window with the graph of one series (a fan with its duty), its
  // group's series in the list.
  void ShowSeries(std::size_t series);
  // Puts a listed series on the graph as well (ticks it in the list).
  void AddSeries(std::size_t series);
  // Takes in new readings: the graph, the list and its figures follow.
  void Follow();
  // Writes the history of the series on the graph; false with a message box
  // when the file cannot be written.
  bool SaveCsv(const QString& path);

  // Where a test or a caller looks.
  HistoryGraph* Graph() const { return graph_; }
  QTableWidget* SeriesList() const { return list_; }
  QPushButton* ZoomButton(std::size_t index) const { return zooms_[index]; }
  // The list's row of a series, or -1.
  int RowOf(std::size_t series) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FillList();
  void UpdateFigures();
  void ListChanged();
  void SaveClicked();
  void SetZoom(std::size_t index);

  const HistoryRing& ring_;
  TitleBar* title_ = nullptr;
  HistoryGraph* graph_ = nullptr;
  QTableWidget* list_ = nullptr;
  std::array<QPushButton*, kHistoryZoomsMs.size()> zooms_{};
  QPushButton* save_ = nullptr;
  GraphGroup group_ = GraphGroup::kTemperature;
  std::vector<std::size_t> listed_;  // the list's series, by row
  bool filling_ = false;
};

// The icon of the menu item "History..": a small graph.
QIcon HistoryMenuIcon();

// The monitor's graph window (null until it is first opened).
extern THistoryForm* HistoryForm;
