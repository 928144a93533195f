// SPDX-License-Identifier: Apache-2.0
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("corvane fuzz: cannot make a temporary folder");
      std::abort();
    }
    path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

}  // namespace

void CheckFailed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}

const std::string& RunFolder() {
  static const TempFolder folder;
  return folder.path;
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "corvane fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

std::uint8_t Pieces::Byte() {
  if (rest_.empty()) return 0;
  const std::uint8_t b = rest_[0];
  rest_ = rest_.subspan(1);
  return b;
}

std::span<const std::uint8_t> Pieces::Take(std::size_t n) {
  const auto piece = rest_.first(n < rest_.size() ? n : rest_.size());
  rest_ = rest_.subspan(piece.size());
  return piece;
}

std::span<const std::uint8_t> Pieces::Next() {
  return Take(Byte());
}

std::span<const std::uint8_t> Pieces::Rest() {
  const auto rest = rest_;
  rest_ = {};
  return rest;
}

}  // namespace fuzz
