// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// Little-endian field-by-field access to byte records that reach a file, the
// registry or a device. Both classes are bounds-checked: a writer ignores bytes
// past its end, a reader returns zeros there; ok() tells whether all fit.
class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}

  void U8(std::uint8_t v) { Put(v); }
  void U16(std::uint16_t v) {
    Put(static_cast<std::uint8_t>(v));
    Put(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Put(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Bytes(std::span<const std::uint8_t> data) {
    for (std::uint8_t b : data) Put(b);
  }
  void Skip(std::size_t n) { pos_ += n; }

  std::size_t pos() const { return pos_; }
  bool ok() const { return pos_ <= out_.size(); }

 private:
  void Put(std::uint8_t b) {
    if (pos_ < out_.size()) out_[pos_] = b;
    ++pos_;
  }
  std::span<std::uint8_t> out_;
  std::size_t pos_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}

  std::uint8_t U8() { return Get(); }
  std::uint16_t U16() {
    const std::uint16_t lo = Get();
    return static_cast<std::uint16_t>(lo | (Get() << 8));
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Get()) << (8 * i);
    return v;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
  float F32() { return std::bit_cast<float>(U32()); }
  void Skip(std::size_t n) { pos_ += n; }

  std::size_t pos() const { return pos_; }
  bool ok() const { return pos_ <= in_.size(); }

 private:
  std::uint8_t Get() {
    const std::uint8_t b = pos_ < in_.size() ? in_[pos_] : 0;
    ++pos_;
    return b;
  }
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};
