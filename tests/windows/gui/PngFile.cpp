/*
 * Builds a complete PNG in memory before touching the disk. Rows become raw bytes, those a zlib
 * stream, and that a single IDAT chunk. Chunk lengths, CRCs and the Adler-32 all go out big-endian
 * through one helper.
 */
#include "PngFile.h"

#include <cstdint>
#include <cstdio>

namespace wingui {

namespace {

// Complementing on entry and exit lets an earlier result, passed as crc, continue over more data.
uint32_t crc32(const unsigned char *data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put32(std::vector<unsigned char> &out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(value >> shift));
}

// The length counts data alone, while the CRC also covers the four type bytes, hence the joined
// copy.
void chunk(std::vector<unsigned char> &out, const char *type,
           const std::vector<unsigned char> &data) {
  put32(out, uint32_t(data.size()));
  std::vector<unsigned char> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put32(out, crc32(typed.data(), typed.size()));
}

}  // namespace

// rgb must hold height rows of width * 3 bytes, top row first, without padding.
bool writePng(const std::wstring &path, int width, int height,
              const std::vector<unsigned char> &rgb) {
  // Each row starts with filter type 0.
  std::vector<unsigned char> raw;
  const size_t stride = size_t(width) * 3;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + long(y * stride),
               rgb.begin() + long((y + 1) * stride));
  }
  // zlib: header, stored blocks of at most 65535 bytes, Adler-32.
  std::vector<unsigned char> zlib{0x78, 0x01};
  // An empty raw still passes once, to emit a final block; 70000 bytes give blocks of 65535 and
  // 4465, only the second flagged last.
  for (size_t at = 0; at < raw.size() || raw.empty();) {
    const size_t size = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + size == raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(size & 0xff);
    zlib.push_back(size >> 8);
    zlib.push_back(~size & 0xff);
    zlib.push_back((~size >> 8) & 0xff);
    zlib.insert(zlib.end(), raw.begin() + long(at),
                raw.begin() + long(at + size));
    at += size;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (unsigned char byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  put32(zlib, (b << 16) | a);

  std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<unsigned char> header;
  put32(header, uint32_t(width));
  put32(header, uint32_t(height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  FILE *file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool written = fwrite(png.data(), 1, png.size(), file) == png.size();
  // fclose runs first, so the file is closed even after a short write, and a failed flush returns
  // false.
  return fclose(file) == 0 && written;
}

}  // namespace wingui
