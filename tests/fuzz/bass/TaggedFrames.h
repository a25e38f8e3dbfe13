// Frames that say which frame they are: frame k carries k in its first
// bytes (up to four) and bytes derived from k after them, so a reader can
// tell whole frames in order from torn, repeated or mixed-up ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quorvel::fuzz {

class TaggedFrames {
 public:
  explicit TaggedFrames(std::size_t frameBytes) : frameBytes_(frameBytes) {}

  std::size_t frameBytes() const { return frameBytes_; }
  // How many bits of k survive: frames of two bytes keep sixteen.
  std::uint32_t tagMask() const {
    return frameBytes_ >= 4 ? 0xFFFFFFFFu : 0xFFFFu;
  }

  // Writes `bytes` bytes of frames first, first + 1, ...; a last partial
  // frame holds the start of the next frame. Returns the frames begun.
  std::uint32_t write(std::uint8_t *out, std::size_t bytes,
                      std::uint32_t first) const {
    std::uint32_t frame = first;
    for (std::size_t at = 0; at < bytes; ++frame)
      for (std::size_t i = 0; i < frameBytes_ && at < bytes; ++i, ++at)
        out[at] = byteOf(frame, i);
    return frame - first;
  }

  // The number of the whole frame at `frame`, masked, or none if its bytes
  // do not belong together.
  std::optional<std::uint32_t> read(const std::uint8_t *frame) const {
    std::uint32_t tag = 0;
    for (std::size_t i = 0; i < frameBytes_ && i < 4; ++i)
      tag |= std::uint32_t(frame[i]) << (8 * i);
    for (std::size_t i = 4; i < frameBytes_; ++i)
      if (frame[i] != byteOf(tag, i)) return std::nullopt;
    return tag;
  }

 private:
  static std::uint8_t byteOf(std::uint32_t frame, std::size_t index) {
    if (index < 4) return std::uint8_t(frame >> (8 * index));
    return std::uint8_t(frame * 31u + index * 7u);
  }

  std::size_t frameBytes_;
};

}  // namespace quorvel::fuzz
