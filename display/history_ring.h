// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// A fixed number of samples of several series taken at the same instants: one
// ring of times and, per series, one ring of values. The rings never grow: the
// newest sample replaces the oldest once the ring is full. A series takes
// memory only from its first real value on; before that, and wherever a value
// was not read, it holds a gap (NaN), never a zero.
class HistoryRing {
 public:
  HistoryRing(std::size_t capacity, std::size_t seriesCount);

  // Appends one instant, a value per series (NaN for a gap); values beyond the
  // series count are ignored, missing ones are gaps. A time earlier than the
  // newest sample's (the wall clock was set back) is taken as the newest time,
  // so the times stay in order.
  void Append(std::int64_t timeMs, std::span<const float> values);
  void Clear();
  // Moves every kept time by deltaMs: the wall clock was stepped, and the
  // past keeps its distance from now on the stepped clock.
  void Shift(std::int64_t deltaMs);

  std::size_t Size() const { return size_; }
  // Grows by one with every change of the ring (an append, a clear), so a
  // viewer can tell whether it has anything new to draw.
  std::uint64_t Revision() const { return revision_; }

  // Sample i counted from the oldest kept (0 .. Size() - 1).
  std::int64_t Time(std::size_t i) const;
  // NaN for a gap, an unknown series or an index past the end.
  float Value(std::size_t series, std::size_t i) const;
  // Whether the series ever held a value (and so has its ring).
  bool HasSeries(std::size_t series) const;

  // The first sample whose time is at or after timeMs (Size() when none is).
  std::size_t FirstAtOrAfter(std::int64_t timeMs) const;

  // Bytes held by the rings.
  std::size_t MemoryBytes() const;

 private:
  std::size_t Slot(std::size_t i) const { return (start_ + i) % capacity_; }

  std::size_t capacity_;
  std::vector<std::int64_t> times_;
  std::vector<std::vector<float>> series_;
  std::size_t start_ = 0;  // ring position of the oldest sample
  std::size_t size_ = 0;
  std::uint64_t revision_ = 0;
};
