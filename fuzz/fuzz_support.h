// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// Shared pieces of the fuzz harnesses. Each harness defines
// LLVMFuzzerTestOneInput; clang links it with libFuzzer, the normal builds with
// replay_main.cpp, which feeds it every file of its seed corpus.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional: run once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

// A property every input must keep: when it breaks, the input is a finding.
#define FUZZ_CHECK(cond)                                       \
  do {                                                         \
    if (!(cond)) fuzz::CheckFailed(#cond, __FILE__, __LINE__); \
  } while (false)

namespace fuzz {

[[noreturn]] void CheckFailed(const char* what, const char* file, int line);

// A private temporary folder for the whole run (the platform root, an install
// folder), removed when the process ends normally.
const std::string& RunFolder();

// Replaces a file's contents.
void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Splits an input into pieces: each piece is one length byte and up to that
// many following bytes. The harnesses that take several inputs in one run
// (requests, values and their reader's capacity) read them this way.
class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
  bool Empty() const { return rest_.empty(); }
  // One byte, 0 when the input is used up.
  std::uint8_t Byte();
  // The next n bytes, fewer when the input ends first.
  std::span<const std::uint8_t> Take(std::size_t n);
  // The next piece; empty when the input is used up.
  std::span<const std::uint8_t> Next();
  // Whatever is left.
  std::span<const std::uint8_t> Rest();

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace fuzz
