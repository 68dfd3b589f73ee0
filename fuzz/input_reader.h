// Reads fuzz input as a stream of values. Every draw of a number first takes
// a selector byte, so that the values a host rarely sends but may send (NaN,
// infinities, numbers below the smallest normal float, the ends of the int32
// range) are one byte away instead of never turning up. An exhausted input
// reads as zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace cabguard::fuzz {

class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  std::uint32_t raw32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
      v |= static_cast<std::uint32_t>(byte()) << (8 * i);
    return v;
  }

  // Selector 0..15: a special value; 16..127: a 16-bit signed value; above:
  // four raw bytes.
  std::int32_t int32() {
    const std::uint8_t sel = byte();
    if (sel < 16) return kSpecialInts[sel];
    if (sel < 128) return int16();
    return static_cast<std::int32_t>(raw32());
  }

  // Selector 0..15: a special value; 16..127: a 16-bit signed value in
  // eighths (-4096 to 4096 in steps of 0.125); above: four raw bytes.
  float float32() {
    const std::uint8_t sel = byte();
    if (sel < 16) return specialFloat(sel);
    if (sel < 128) return static_cast<float>(int16()) / 8.0F;
    const std::uint32_t bits = raw32();
    float f = 0.0F;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }

  // Up to maxLen raw bytes, as a length byte and the bytes.
  std::size_t bytes(char* out, std::size_t maxLen) {
    const std::size_t n = byte() % (maxLen + 1);
    for (std::size_t i = 0; i < n; ++i)
      out[i] = static_cast<char>(byte());
    return n;
  }

 private:
  std::int32_t int16() {
    const auto lo = static_cast<std::uint16_t>(byte());
    const auto hi = static_cast<std::uint16_t>(byte());
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }

  static float specialFloat(std::uint8_t sel) {
    using L = std::numeric_limits<float>;
    const float values[16] = {
        L::quiet_NaN(), -L::quiet_NaN(), L::infinity(), -L::infinity(),  0.0F,
        -0.0F,          L::min(),        -L::min(),     L::denorm_min(), -L::denorm_min(),
        L::max(),       -L::max(),       1e-40F,        2147483648.0F,   -2147483904.0F,
        1e30F};
    return values[sel];
  }

  static constexpr std::int32_t kSpecialInts[16] = {0,
                                                    1,
                                                    -1,
                                                    2,
                                                    std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max(),
                                                    std::numeric_limits<std::int32_t>::min() + 1,
                                                    std::numeric_limits<std::int32_t>::max() - 1,
                                                    10,
                                                    100,
                                                    1000,
                                                    10000,
                                                    65536,
                                                    -100,
                                                    -10000,
                                                    0x7FFF0000};

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace cabguard::fuzz
