#include "engine/render/image_decode.h"

#include <fstream>
#include <iterator>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_FAILURE_STRINGS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace eng {

bool allOpaque(const uint8_t* rgba, size_t pixels) {
  // Eight pixels at a time: a 1024 x 768 background is checked in well under a millisecond.
  uint8_t all = 255;
  size_t i = 0;
  for (; i + 8 <= pixels; i += 8) {
    const uint8_t* p = rgba + i * 4 + 3;
    all &= p[0] & p[4] & p[8] & p[12] & p[16] & p[20] & p[24] & p[28];
    if (all != 255) return false;
  }
  for (; i < pixels; ++i) all &= rgba[i * 4 + 3];
  return all == 255;
}

std::shared_ptr<const Coverage> coverageOf(const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto c = std::make_shared<Coverage>();
  c->width = width;
  c->height = height;
  c->cols = (width + Coverage::kTile - 1) / Coverage::kTile;
  c->rows = (height + Coverage::kTile - 1) / Coverage::kTile;
  c->cells.assign(size_t(c->cols) * c->rows, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba + size_t(y) * width * 4 + 3;
    uint8_t* cells = c->cells.data() + size_t(y / Coverage::kTile) * c->cols;
    for (int x = 0; x < width; ++x)
      if (row[size_t(x) * 4]) cells[x / Coverage::kTile] = 1;
  }
  for (uint8_t cell : c->cells)
    if (!cell) return c;
  return nullptr;
}

namespace {

// Decoded pixels are large and short-lived (they become a texture and go), and they are made
// on several threads: glibc would keep their memory in each thread's heap once its moving
// mmap threshold had grown past them. A fixed threshold gives every such buffer back to the
// system when it is freed.
void keepPixelBuffersApart() {
#if defined(__GLIBC__)
  static const bool done = (mallopt(M_MMAP_THRESHOLD, 256 * 1024), true);
  (void)done;
#endif
}

}  // namespace

std::optional<ImagePixels> decodeImage(std::string_view bytes) {
  keepPixelBuffersApart();
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                        static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!data) return std::nullopt;
  ImagePixels out;
  out.width = w;
  out.height = h;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  out.rgba.assign(data, data + n * 4);
  stbi_image_free(data);
  out.alphaChannel = channels == 2 || channels == 4;
  out.opaque = !out.alphaChannel || allOpaque(out.rgba.data(), n);
  if (!out.opaque) out.coverage = coverageOf(out.rgba.data(), w, h);
  return out;
}

std::optional<ImagePixels> decodeImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decodeImage(bytes);
}

}  // namespace eng
