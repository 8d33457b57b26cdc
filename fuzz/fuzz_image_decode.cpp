// Images embedded in particle descriptions are decoded from outside bytes. A PNG that the
// decoder's own path reads (8-bit RGB or RGBA, not interlaced, no transparent colour, a clean
// stream), whatever its chunks, filters and sizes, gives exactly the pixels of a plain
// reference decode made here with zlib, without reading or writing out of bounds.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image_decode.h"
#include "engine/render/null/null_renderer.h"

namespace {

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The pixels as RGBA, or nothing when the file is not one the reference reads.
std::optional<std::vector<uint8_t>> reference(std::string_view b) {
  const auto* d = reinterpret_cast<const uint8_t*>(b.data());
  if (b.size() < 33 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) ||
      be32(d + 8) != 13 || b.substr(12, 4) != "IHDR")
    return std::nullopt;
  const uint32_t w = be32(d + 16), h = be32(d + 20);
  const int type = d[25], channels = type == 6 ? 4 : 3;
  if (d[24] != 8 || (type != 2 && type != 6) || d[26] || d[27] || d[28]) return std::nullopt;
  std::string packed;
  for (size_t at = 33;;) {
    if (at + 12 > b.size() || be32(d + at) > b.size() - at - 12) return std::nullopt;
    const size_t length = be32(d + at);
    const std::string_view kind = b.substr(at + 4, 4);
    if (kind == "IEND") break;
    if (kind == "IDAT")
      packed += b.substr(at + 8, length);
    else if (!(kind[0] & 0x20) || kind == "tRNS" || kind == "CgBI")
      return std::nullopt;
    at += length + 12;
  }
  const size_t stride = size_t(w) * channels;
  std::vector<uint8_t> raw((stride + 1) * h + 1);
  uLongf got = raw.size();
  if (uncompress(raw.data(), &got, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) !=
          Z_OK ||
      got != raw.size() - 1)
    return std::nullopt;  // the stream is longer or shorter, or its checksum is wrong
  std::vector<uint8_t> rows(stride * h), out;
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* in = &raw[y * (stride + 1)];
    if (in[0] > 4) return std::nullopt;
    for (size_t i = 0; i < stride; ++i) {
      const size_t at = y * stride + i, n = size_t(channels);
      const int a = i >= n ? rows[at - n] : 0, up = y ? rows[at - stride] : 0,
                c = y && i >= n ? rows[at - stride - n] : 0;
      const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up), pc = std::abs(p - c);
      const int predicted[5] = {0, a, up, (a + up) / 2,
                                pa <= pb && pa <= pc ? a
                                : pb <= pc           ? up
                                                     : c};
      rows[at] = uint8_t(in[1 + i] + predicted[in[0]]);
    }
  }
  for (size_t i = 0; i < rows.size(); i += channels) {
    out.insert(out.end(), rows.begin() + i, rows.begin() + i + 3);
    out.push_back(channels == 4 ? rows[i + 3] : 255);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // PNGs (JPEGs go to stb_image alone), small pictures only: a header may ask for megabytes
  // that a few bytes cannot fill.
  if (bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return 0;
  auto header = eng::readImageSize(bytes);
  if (!header || int64_t(header->width) * header->height > 256 * 256) return 0;
  // Only files the reference reads whole: others go on to stb_image, whose own faults on
  // odd files (a zero-length first IDAT passes a null pointer to memcpy) are not this target's.
  auto want = reference(bytes);
  if (!want) return 0;
  auto image = eng::decodeImage(bytes);
  if (!image || image->rgba != *want ||
      image->rgba.size() != size_t(image->width) * image->height * 4)
    std::abort();
  return 0;
}
