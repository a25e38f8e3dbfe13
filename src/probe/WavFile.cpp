/*
 * Builds a whole RIFF/WAVE file of float samples in memory, then writes it with a single call. The
 * helpers append little-endian fields to one growing byte vector, so they must be called in file
 * order: header, chunks, then samples. All sizes are worked out beforehand from the first
 * channel's length, and nothing is patched afterwards.
 */
#include "WavFile.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace quorvel::probe {

namespace {

void put32(std::vector<unsigned char> &out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xFF);
}
void put16(std::vector<unsigned char> &out, std::uint16_t v) {
  out.push_back(v & 0xFF);
  out.push_back(v >> 8);
}
void putText(std::vector<unsigned char> &out, const char *text) {
  out.insert(out.end(), text, text + 4);
}

}  // namespace

bool writeFloatWav(const std::string &path,
                   const std::vector<std::vector<float>> &channels,
                   double sampleRate, std::string *error) {
  const std::size_t count = channels.size();
  const std::size_t frames = count ? channels[0].size() : 0;
  const std::uint64_t dataBytes = std::uint64_t(frames) * count * 4;
  // The limit keeps the 32-bit RIFF size from wrapping, as that counts 50 bytes beyond the
  // samples. Channels of zero frames pass and give a file with headers only.
  if (count == 0 || dataBytes > 0xFFFFFF00u) {
    *error = "nothing to record in " + path;
    return false;
  }
  std::vector<unsigned char> bytes;
  bytes.reserve(std::size_t(dataBytes) + 64);
  const auto rate = std::uint32_t(std::lround(sampleRate));
  putText(bytes, "RIFF");
  // Counts the bytes after this field: two channels of 100 frames hold 800 sample bytes, giving
  // 850 here and a file of 858.
  put32(bytes, std::uint32_t(4 + 8 + 18 + 8 + 4 + 8 + dataBytes));
  putText(bytes, "WAVE");
  putText(bytes, "fmt ");
  put32(bytes, 18);
  put16(bytes, 3);  // IEEE float
  put16(bytes, std::uint16_t(count));
  put32(bytes, rate);
  put32(bytes, rate * std::uint32_t(count) * 4);
  put16(bytes, std::uint16_t(count * 4));
  put16(bytes, 32);
  put16(bytes, 0);
  // A non-PCM format carries a fact chunk with its frame count.
  putText(bytes, "fact");
  put32(bytes, 4);
  put32(bytes, std::uint32_t(frames));
  putText(bytes, "data");
  put32(bytes, std::uint32_t(dataBytes));
  for (std::size_t t = 0; t < frames; ++t)
    for (std::size_t c = 0; c < count; ++c) {
      std::uint32_t v;
      // Takes the float's bits unchanged, so that put32 sets their byte order whatever the host's
      // is.
      std::memcpy(&v, &channels[c][t], 4);
      put32(bytes, v);
    }
  std::FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing flushes what is still buffered, so a full disk may show only here.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace quorvel::probe
