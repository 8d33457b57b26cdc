#include "engine/render/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/base/log.h"
#include "engine/render/null/null_renderer.h"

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

std::shared_ptr<Coverage> Coverage::empty(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto c = std::make_shared<Coverage>();
  c->width = width;
  c->height = height;
  c->cols = (width + kTile - 1) / kTile;
  c->rows = (height + kTile - 1) / kTile;
  c->cells.assign(size_t(c->cols) * c->rows, 0);
  c->someEmpty = true;
  return c;
}

void Coverage::markShown(int x0, int y0, int x1, int y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  if (x0 >= x1 || y0 >= y1) return;
  bool filled = false;
  for (int r = y0 / kTile; r <= (y1 - 1) / kTile; ++r)
    for (int c = x0 / kTile; c <= (x1 - 1) / kTile; ++c) {
      uint8_t& cell = cells[size_t(r) * cols + c];
      if (cell == 0) {
        cell = 1;
        filled = true;
      }
    }
  // A stroke mostly goes over tiles already shown: only a tile newly shown can end the
  // empty ones.
  if (filled) someEmpty = std::find(cells.begin(), cells.end(), 0) != cells.end();
}

std::shared_ptr<const Coverage> coverageOf(const uint8_t* rgba, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto c = std::make_shared<Coverage>();
  c->width = width;
  c->height = height;
  c->cols = (width + Coverage::kTile - 1) / Coverage::kTile;
  c->rows = (height + Coverage::kTile - 1) / Coverage::kTile;
  // Per tile the largest and the smallest alpha.
  std::vector<uint8_t> most(size_t(c->cols) * c->rows, 0), least(most.size(), 255);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rgba + size_t(y) * width * 4 + 3;
    const size_t at = size_t(y / Coverage::kTile) * c->cols;
    for (int x = 0; x < width; ++x) {
      const uint8_t a = row[size_t(x) * 4];
      uint8_t& hi = most[at + x / Coverage::kTile];
      uint8_t& lo = least[at + x / Coverage::kTile];
      hi = std::max(hi, a);
      lo = std::min(lo, a);
    }
  }
  c->cells.resize(most.size());
  c->uniform = true;  // every texel the first one (most images differ within a few)
  for (size_t i = 4, n = size_t(width) * height * 4; i < n && c->uniform; i += 4)
    c->uniform = std::memcmp(rgba + i, rgba, 4) == 0;
  for (size_t i = 0; i < most.size(); ++i) {
    c->cells[i] = least[i] == 255 ? 2 : most[i] ? 1 : 0;
    if (!most[i]) c->someEmpty = true;
  }
  return c;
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

// Whether `what` was refused before (any thread); notes it.
bool saidBefore(const std::string& what) {
  static std::mutex m;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> lock(m);
  return !said.insert(what).second;
}

}  // namespace

bool refuseImageSize(const std::string& what, long long width, long long height) {
  const bool tooBig = width > kMaxImageSide || height > kMaxImageSide ||
                      width * height * 4 > static_cast<long long>(kMaxImageBytes);
  if (!tooBig) return false;
  if (!saidBefore(what))
    log("image: %s is %lld x %lld pixels, more than the %d a side or %zu MB decoded the game "
        "allows: not loaded",
        what.c_str(), width, height, kMaxImageSide, kMaxImageBytes >> 20);
  return true;
}

namespace {

std::optional<ImagePixels> decode(std::string_view bytes, const std::string& what) {
  keepPixelBuffersApart();
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // The header first (the headless reader's): an image over the limits is never decoded.
  if (auto size = readImageSize(bytes); size && refuseImageSize(what, size->width, size->height))
    return std::nullopt;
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

}  // namespace

std::optional<ImagePixels> decodeImage(std::string_view bytes) {
  return decode(bytes, "image data");
}

std::optional<ImagePixels> decodeImageFile(const std::string& path) {
  // A file larger than the largest image's pixels is no image of the game's: not read.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  if (static_cast<unsigned long long>(st.st_size) > kMaxImageBytes) {
    if (!saidBefore(path))
      log("image: %s holds %lld bytes, more than any image the game decodes: not loaded",
          path.c_str(), static_cast<long long>(st.st_size));
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode(bytes, path);
}

}  // namespace eng
