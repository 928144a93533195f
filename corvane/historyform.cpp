// SPDX-License-Identifier: Apache-2.0
#include "corvane/historyform.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

#include "corvane/historygraph.h"
#include "display/history_csv.h"
#include "look/artwork.h"
#include "look/form_look.h"
#include "look/skinframe.h"
#include "platform/message_box.h"

THistoryForm* HistoryForm = nullptr;

namespace {

constexpr int kWidth = 560;
constexpr int kHeight = 472;
constexpr int kMargin = 8;
constexpr int kButtonHeight = 21;
constexpr int kButtonsTop = TitleBar::kHeight + 6;
constexpr int kGraphTop = kButtonsTop + kButtonHeight + 6;
constexpr int kGraphHeight = 250;
constexpr int kListTop = kGraphTop + kGraphHeight + 6;
constexpr const char* kZoomCaptions[] = {"10 min", "1 h", "6 h", "24 h"};
enum Column { kName, kNow, kMin, kMax, kAverage, kColumnCount };

QIcon Swatch(const QColor& color, bool dashed) {
  QPixmap pixmap(14, 10);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(QPen(color, 2, dashed ? Qt::DashLine : Qt::SolidLine));
  p.drawLine(0, 5, 14, 5);
  return QIcon(pixmap);
}

// The newest value the series holds within the samples, NaN if none.
float Newest(const HistoryRing& ring, std::size_t series, std::pair<std::size_t, std::size_t> samples) {
  for (std::size_t i = samples.second; i > samples.first; --i) {
    const float v = ring.Value(series, i - 1);
    if (!std::isnan(v)) return v;
  }
  return std::nanf("");
}

void SetCell(QTableWidget& list, int row, int column, const QString& text) {
  QTableWidgetItem* item = list.item(row, column);
  if (item == nullptr) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    list.setItem(row, column, item);
  }
  // The same text again would repaint the list for nothing.
  if (item->text() != text) item->setText(text);
}

}  // namespace

QIcon HistoryMenuIcon() {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(80, 80, 80), 1));
  p.drawLine(QPointF(2.5, 1.5), QPointF(2.5, 13.5));
  p.drawLine(QPointF(2.5, 13.5), QPointF(14.5, 13.5));
  p.setPen(QPen(QColor(31, 79, 191), 1.6));
  const QPointF line[] = {{3.5, 10.5}, {6.5, 8}, {9, 9.5}, {11.5, 4.5}, {14, 3}};
  p.drawPolyline(line, 5);
  return QIcon(pixmap);
}

THistoryForm::THistoryForm(const HistoryRing& ring, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), ring_(ring) {
  setWindowTitle("Corvane History");
  setWindowIcon(AppIcon());
  ApplyFormLook(*this);
  setFixedSize(kWidth, kHeight);

  title_ = new TitleBar("Corvane History", false, this);
  title_->setGeometry(0, 0, kWidth, TitleBar::kHeight);
  connect(title_, &TitleBar::closeClicked, this, &QWidget::close);

  auto* zoomGroup = new QButtonGroup(this);
  for (std::size_t i = 0; i < zooms_.size(); ++i) {
    auto* button = new QPushButton(kZoomCaptions[i], this);
    button->setCheckable(true);
    button->setGeometry(kMargin + static_cast<int>(i) * 60, kButtonsTop, 56, kButtonHeight);
    zoomGroup->addButton(button);
    connect(button, &QPushButton::clicked, this, [this, i] { SetZoom(i); });
    zooms_[i] = button;
  }
  zooms_[0]->setChecked(true);
  QFont bold = zooms_[0]->font();
  bold.setBold(true);
  zooms_[0]->setFont(bold);
  save_ = new QPushButton(QString::fromUtf8("Save as CSV\u2026"), this);
  save_->setGeometry(kWidth - kMargin - 110, kButtonsTop, 110, kButtonHeight);
  connect(save_, &QPushButton::clicked, this, &THistoryForm::SaveClicked);

  graph_ = new HistoryGraph(ring_, this);
  graph_->setGeometry(kMargin, kGraphTop, kWidth - 2 * kMargin, kGraphHeight);

  list_ = new QTableWidget(0, kColumnCount, this);
  list_->setGeometry(kMargin, kListTop, kWidth - 2 * kMargin, kHeight - kListTop - kMargin);
  list_->setHorizontalHeaderLabels({"Reading", "Now", "Min", "Max", "Average"});
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(18);
  list_->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
  for (int c = kNow; c < kColumnCount; ++c) list_->setColumnWidth(c, 88);
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  connect(list_, &QTableWidget::itemChanged, this, [this] { ListChanged(); });
  CenterOnDesktop(*this);
}

THistoryForm::~THistoryForm() {
  if (HistoryForm == this) HistoryForm = nullptr;
}

int THistoryForm::RowOf(std::size_t series) const {
  const auto it = std::find(listed_.begin(), listed_.end(), series);
  return it == listed_.end() ? -1 : static_cast<int>(it - listed_.begin());
}

void THistoryForm::ShowSeries(std::size_t series) {
  if (series >= kHistorySeriesCount) return;
  group_ = GroupOfSeries(series);
  std::vector<std::size_t> shown = {series};
  // A fan comes with the duty fan control gave it.
  if (UnitOfSeries(series) == HistoryUnit::kRpm) {
    const std::size_t duty = DutySeries(series - kFirstFanSlot);
    if (ring_.HasSeries(duty)) shown.push_back(duty);
  }
  graph_->SetSeries(shown);
  listed_.clear();
  FillList();
  UpdateFigures();
  show();
  raise();
  activateWindow();
}

void THistoryForm::AddSeries(std::size_t series) {
  const int row = RowOf(series);
  if (row >= 0) list_->item(row, kName)->setCheckState(Qt::Checked);
}

void THistoryForm::Follow() {
  graph_->Follow();
  FillList();
  UpdateFigures();
}

void THistoryForm::FillList() {
  // Every series of the group that has readings, and those on the graph.
  std::vector<std::size_t> wanted;
  for (std::size_t s : kHistoryColumnOrder) {
    if (GroupOfSeries(s) != group_) continue;
    const std::vector<std::size_t>& onGraph = graph_->Series();
    if (ring_.HasSeries(s) || std::find(onGraph.begin(), onGraph.end(), s) != onGraph.end())
      wanted.push_back(s);
  }
  if (wanted == listed_) return;
  filling_ = true;
  listed_ = wanted;
  list_->clearContents();
  list_->setRowCount(static_cast<int>(listed_.size()));
  const std::vector<std::size_t>& onGraph = graph_->Series();
  for (std::size_t row = 0; row < listed_.size(); ++row) {
    const std::size_t s = listed_[row];
    auto* item = new QTableWidgetItem(Swatch(HistoryGraph::ColorOf(s), IsDutySeries(s)),
                                      HistoryText(SeriesCaption(s)));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    const bool checked = std::find(onGraph.begin(), onGraph.end(), s) != onGraph.end();
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    list_->setItem(static_cast<int>(row), kName, item);
  }
  filling_ = false;
}

void THistoryForm::UpdateFigures() {
  const auto samples = graph_->Samples();
  for (std::size_t row = 0; row < listed_.size(); ++row) {
    const std::size_t s = listed_[row];
    const HistoryUnit unit = UnitOfSeries(s);
    const SeriesStats stats = StatsOf(ring_, s, samples);
    const float now = Newest(ring_, s, samples);
    auto text = [&](double v, int extra = 0) {
      return stats.count == 0 ? QString() : HistoryText(GraphValueText(unit, v, extra));
    };
    const int r = static_cast<int>(row);
    SetCell(*list_, r, kNow, std::isnan(now) ? QString() : HistoryText(GraphValueText(unit, now)));
    SetCell(*list_, r, kMin, text(stats.min));
    SetCell(*list_, r, kMax, text(stats.max));
    SetCell(*list_, r, kAverage, text(stats.average, 1));
  }
}

void THistoryForm::ListChanged() {
  if (filling_) return;
  std::vector<std::size_t> series;
  // The primary series stays first while it is checked; the others follow in list order.
  const std::vector<std::size_t>& before = graph_->Series();
  auto checked = [&](std::size_t s) {
    const int row = RowOf(s);
    const QTableWidgetItem* item = row >= 0 ? list_->item(row, kName) : nullptr;
    return item != nullptr && item->checkState() == Qt::Checked;
  };
  if (!before.empty() && checked(before.front())) series.push_back(before.front());
  for (std::size_t s : listed_) {
    if (checked(s) && std::find(series.begin(), series.end(), s) == series.end()) series.push_back(s);
  }
  if (series == before) return;
  graph_->SetSeries(series);
  UpdateFigures();
}

void THistoryForm::SetZoom(std::size_t index) {
  if (index >= zooms_.size()) return;
  zooms_[index]->setChecked(true);
  // The zoom in force in bold as well: a pressed button alone is easy to miss.
  for (QPushButton* button : zooms_) {
    QFont f = button->font();
    f.setBold(button->isChecked());
    button->setFont(f);
  }
  graph_->SetZoom(kHistoryZoomsMs[index]);
  UpdateFigures();
}

void THistoryForm::SaveClicked() {
  const QString path = QFileDialog::getSaveFileName(
      this, "Save as CSV", QDir::home().filePath("corvane-history.csv"), "CSV files (*.csv);;All files (*)");
  if (!path.isEmpty()) SaveCsv(path);
}

bool THistoryForm::SaveCsv(const QString& path) {
  const std::vector<std::size_t> columns = InColumnOrder(graph_->Series());
  std::string error;
  if (WriteTextFile(QFile::encodeName(path).toStdString(), HistoryCsv(ring_, columns), error)) return true;
  const QByteArray name = path.toLatin1();
  platform::ShowMessageBox("Corvane", "Cannot save the history to " + name.toStdString() + ": " + error,
                           platform::MessageBoxIcon::kError);
  return false;
}

void THistoryForm::paintEvent(QPaintEvent*) {
  PaintWindowBorder(*this);
}
