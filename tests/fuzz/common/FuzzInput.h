// The fuzzer's bytes read as a sequence of choices. Once the bytes run out
// every choice is zero, so any input, even an empty one, is a whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvel::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t *data, std::size_t size)
      : data_(data), size_(size) {}

  bool exhausted() const { return position_ >= size_; }

  std::uint8_t byte() { return exhausted() ? 0 : data_[position_++]; }
  bool flag() { return (byte() & 1) != 0; }
  std::uint16_t u16() { return std::uint16_t(byte() | byte() << 8); }
  std::uint32_t u32() {
    return std::uint32_t(u16()) | std::uint32_t(u16()) << 16;
  }

  // 0 .. count - 1 (0 when count is 0), from as few bytes as it needs.
  std::uint32_t below(std::uint32_t count) {
    if (count <= 1) return 0;
    if (count <= 0x100) return byte() % count;
    if (count <= 0x10000) return u16() % count;
    return u32() % count;
  }

  template <typename T, std::size_t N>
  const T &pick(const T (&choices)[N]) {
    return choices[below(std::uint32_t(N))];
  }

  // Up to `maxLength` bytes of any value but zero, so it stays one C string.
  std::string text(std::size_t maxLength) {
    std::string result(below(std::uint32_t(maxLength + 1)), '\0');
    for (char &c : result) {
      const std::uint8_t b = byte();
      c = char(b != 0 ? b : '?');
    }
    return result;
  }

 private:
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace quorvel::fuzz
