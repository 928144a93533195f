// SPDX-License-Identifier: Apache-2.0
#include "display/history_csv.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "display/layout.h"

std::string IsoUtcTime(std::int64_t timeMs) {
  // Floor division, so times before 1970 still give a valid date.
  std::int64_t seconds = timeMs / 1000;
  std::int64_t millis = timeMs % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  if (gmtime_r(&t, &utc) == nullptr) return {};
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return buf;
}

std::string CsvCell(std::size_t series, float value) {
  if (!std::isfinite(value)) return {};
  std::array<char, 32> buf{};
  std::to_chars_result r{};
  if (UnitOfSeries(series) == HistoryUnit::kVolt) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  } else {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), static_cast<long long>(std::lround(value)));
  }
  return std::string(buf.data(), r.ptr);
}

std::string HistoryCsvHeader(std::span<const std::size_t> series) {
  std::string line = "time";
  for (std::size_t s : series) line += "," + SeriesColumnName(s);
  return line + "\n";
}

std::string HistoryCsvLine(std::int64_t timeMs, std::span<const std::size_t> series,
                           const HistorySample& sample) {
  std::string line = IsoUtcTime(timeMs);
  for (std::size_t s : series) {
    line += ',';
    if (s < sample.size()) line += CsvCell(s, sample[s]);
  }
  return line + "\n";
}

std::string HistoryCsv(const HistoryRing& ring, std::span<const std::size_t> series) {
  std::string out = HistoryCsvHeader(series);
  HistorySample sample;
  for (std::size_t i = 0; i < ring.Size(); ++i) {
    for (std::size_t s = 0; s < sample.size(); ++s) sample[s] = ring.Value(s, i);
    out += HistoryCsvLine(ring.Time(i), series, sample);
  }
  return out;
}

std::vector<std::size_t> InColumnOrder(std::span<const std::size_t> series) {
  std::vector<std::size_t> ordered;
  for (std::size_t s : kHistoryColumnOrder) {
    for (std::size_t wanted : series) {
      if (wanted == s) {
        ordered.push_back(s);
        break;
      }
    }
  }
  return ordered;
}

std::vector<std::size_t> ShownSeries(int diskCount) {
  std::vector<std::size_t> shown;
  for (std::size_t s : kHistoryColumnOrder) {
    const bool exists = IsDutySeries(s)
                            ? RowExists(FanSlotOfDuty(s), diskCount) && HasPowerLine(FanSlotOfDuty(s))
                            : RowExists(s, diskCount);
    if (exists) shown.push_back(s);
  }
  return shown;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  const int writeErrno = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    error = std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}
