// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "display/history.h"
#include "display/history_ring.h"

// The history as comma-separated values, the same for the graph window's
// "Save as CSV..." and corvane-report --csv: a header line "time" and one
// column per series, then one line per sample with its time in ISO 8601 UTC
// and an empty cell for every gap. Lines end in LF.

// "2026-12-15T10:00:05.123Z".
std::string IsoUtcTime(std::int64_t timeMs);

// A series' value as a cell: temperatures, speeds and duties whole, voltages
// as the shortest decimal that reads back as the same 32-bit value ("12.16"),
// empty for a gap.
std::string CsvCell(std::size_t series, float value);

// The header line for the series, in the order given.
std::string HistoryCsvHeader(std::span<const std::size_t> series);
// One line: the time and the sample's value of each series.
std::string HistoryCsvLine(std::int64_t timeMs, std::span<const std::size_t> series,
                           const HistorySample& sample);
// Header and every sample the ring keeps, oldest first.
std::string HistoryCsv(const HistoryRing& ring, std::span<const std::size_t> series);

// The series sorted into the order of the window's rows (kHistoryColumnOrder),
// without repeats or unknown series.
std::vector<std::size_t> InColumnOrder(std::span<const std::size_t> series);

// The series the window's rows show now: every existing row, and each fan's
// duty while its row carries the power line; in column order.
std::vector<std::size_t> ShownSeries(int diskCount);

// Writes text to a file, replacing it; false with a reason a person can read.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
