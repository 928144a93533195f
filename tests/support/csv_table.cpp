// SPDX-License-Identifier: Apache-2.0
#include "tests/support/csv_table.h"

#include <csv.h>
#include <gtest/gtest.h>

namespace {

struct Reader {
  CsvTable rows;
  std::vector<std::string> row;
};

void OnCell(void* cell, std::size_t length, void* data) {
  auto* reader = static_cast<Reader*>(data);
  reader->row.emplace_back(cell != nullptr ? static_cast<const char*>(cell) : "", length);
}

void OnRowEnd(int, void* data) {
  auto* reader = static_cast<Reader*>(data);
  reader->rows.push_back(std::move(reader->row));
  reader->row.clear();
}

}  // namespace

CsvTable ReadCsv(std::string_view text) {
  csv_parser parser{};
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    ADD_FAILURE() << "csv_init failed";
    return {};
  }
  Reader reader;
  const std::size_t parsed = csv_parse(&parser, text.data(), text.size(), OnCell, OnRowEnd, &reader);
  const bool ok = parsed == text.size() && csv_fini(&parser, OnCell, OnRowEnd, &reader) == 0;
  if (!ok) ADD_FAILURE() << "not CSV: " << csv_strerror(csv_error(&parser));
  csv_free(&parser);
  return ok ? reader.rows : CsvTable{};
}
