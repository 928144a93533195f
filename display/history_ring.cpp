// SPDX-License-Identifier: Apache-2.0
#include "display/history_ring.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kGap = std::numeric_limits<float>::quiet_NaN();

}  // namespace

HistoryRing::HistoryRing(std::size_t capacity, std::size_t seriesCount)
    : capacity_(std::max<std::size_t>(capacity, 1)), series_(seriesCount) {}

void HistoryRing::Append(std::int64_t timeMs, std::span<const float> values) {
  // The time ring is taken at the first sample, so a history never used costs nothing.
  if (times_.empty()) times_.assign(capacity_, 0);
  if (size_ > 0) timeMs = std::max(timeMs, Time(size_ - 1));
  std::size_t at = 0;
  if (size_ < capacity_) {
    at = Slot(size_);
    ++size_;
  } else {
    at = start_;
    start_ = (start_ + 1) % capacity_;
  }
  times_[at] = timeMs;
  for (std::size_t s = 0; s < series_.size(); ++s) {
    const float value = s < values.size() ? values[s] : kGap;
    std::vector<float>& ring = series_[s];
    if (ring.empty()) {
      if (std::isnan(value)) continue;
      ring.assign(capacity_, kGap);
    }
    ring[at] = value;
  }
  ++revision_;
}

void HistoryRing::Clear() {
  // Moved-from empty vectors, so the memory goes back.
  times_ = std::vector<std::int64_t>();
  for (std::vector<float>& ring : series_) ring = std::vector<float>();
  start_ = size_ = 0;
  ++revision_;
}

void HistoryRing::Shift(std::int64_t deltaMs) {
  if (deltaMs == 0 || size_ == 0) return;
  for (std::size_t i = 0; i < size_; ++i) times_[Slot(i)] += deltaMs;
  ++revision_;
}

std::int64_t HistoryRing::Time(std::size_t i) const {
  return i < size_ ? times_[Slot(i)] : 0;
}

float HistoryRing::Value(std::size_t series, std::size_t i) const {
  if (series >= series_.size() || i >= size_ || series_[series].empty()) return kGap;
  return series_[series][Slot(i)];
}

bool HistoryRing::HasSeries(std::size_t series) const {
  return series < series_.size() && !series_[series].empty();
}

std::size_t HistoryRing::FirstAtOrAfter(std::int64_t timeMs) const {
  std::size_t lo = 0, hi = size_;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (Time(mid) < timeMs) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::size_t HistoryRing::MemoryBytes() const {
  std::size_t bytes = times_.capacity() * sizeof(std::int64_t);
  for (const std::vector<float>& ring : series_) bytes += ring.capacity() * sizeof(float);
  return bytes;
}
