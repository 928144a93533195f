// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>
#include <vector>

// CSV text read back by libcsv in strict mode, as rows of cells; a parse
// error fails the calling test and gives no rows.
using CsvTable = std::vector<std::vector<std::string>>;
CsvTable ReadCsv(std::string_view text);
