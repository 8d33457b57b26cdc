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

// The usual picture, an 8-bit RGB or RGBA PNG that is not interlaced, is inflated straight into
// the buffer its pixels end in, and its rows are unfiltered (and widened to RGBA) in place:
// the decode holds its pixels and nothing of their size beside them. stb_image would hold the
// inflated file and the pixels at once, and they would be copied once more. The pixels are
// stb_image's exactly; anything else (palettes, grey, 16 bits, transparency chunks,
// interlacing, and files that do not read cleanly) goes to stb_image as ever.
uint32_t be32(std::string_view b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
         uint32_t(uint8_t(b[at + 2])) << 8 | uint32_t(uint8_t(b[at + 3]));
}

uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row of `width` pixels of `channels` bytes from `src` (its filter byte first) into RGBA
// at `dst`, `prior` the row above in RGBA (null for the first). `dst` may lie before `src` in
// the same buffer: each pixel is read whole before it is written.
template <int channels, class Predict>
void unfilterPixels(const uint8_t* src, uint8_t* dst, const uint8_t* prior, uint32_t width,
                    Predict predict) {
  for (uint32_t x = 0; x < width; ++x, src += channels, dst += 4) {
    uint8_t in[channels];
    for (int ch = 0; ch < channels; ++ch) in[ch] = src[ch];
    for (int ch = 0; ch < channels; ++ch) {
      const int a = x ? dst[ch - 4] : 0, b = prior[4 * x + ch], c = x ? prior[4 * x + ch - 4] : 0;
      dst[ch] = uint8_t(in[ch] + predict(a, b, c));
    }
    if (channels == 3) dst[3] = 255;
  }
}

// False for an unknown filter. The first row has a row of zeros above it.
template <int channels>
bool unfilterRow(const uint8_t* src, uint8_t* dst, const uint8_t* prior, uint32_t width,
                 const uint8_t* zeros) {
  const uint8_t filter = *src++;
  if (!prior) prior = zeros;
  switch (filter) {
    case 0:
      unfilterPixels<channels>(src, dst, prior, width, [](int, int, int) { return 0; });
      break;
    case 1:
      unfilterPixels<channels>(src, dst, prior, width, [](int a, int, int) { return a; });
      break;
    case 2:
      unfilterPixels<channels>(src, dst, prior, width, [](int, int b, int) { return b; });
      break;
    case 3:
      unfilterPixels<channels>(src, dst, prior, width,
                               [](int a, int b, int) { return (a + b) >> 1; });
      break;
    case 4:
      unfilterPixels<channels>(src, dst, prior, width, paeth);
      break;
    default:
      return false;
  }
  return true;
}

bool isPng(std::string_view bytes) {
  return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

// Calls `chunk(kind, data)` for each chunk of a PNG from the one at `at` up to IEND; false
// when one runs past the end of the bytes, IEND never comes, or `chunk` says false.
template <class F>
bool eachPngChunk(std::string_view bytes, size_t at, F&& chunk) {
  for (;;) {
    if (at + 12 > bytes.size()) return false;
    const size_t length = be32(bytes, at);
    if (length > bytes.size() - at - 12) return false;
    const std::string_view kind = bytes.substr(at + 4, 4);
    if (kind == "IEND") return true;
    if (!chunk(kind, bytes.substr(at + 8, length))) return false;
    at += length + 12;
  }
}

// Whether every chunk of a PNG up to IEND lies within the bytes. stb_image refuses a file
// whose chunk runs past its end only after it has allocated what the chunk claims (2 GB for
// a few hundred bytes): such a file is refused here first, with the same answer.
bool pngChunksFit(std::string_view bytes) {
  return eachPngChunk(bytes, 8, [](std::string_view, std::string_view) { return true; });
}

// True with `out` filled when `bytes` is such a PNG and reads cleanly.
bool decodePngInPlace(std::string_view bytes, ImagePixels& out) {
  if (bytes.size() < 33 || be32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return false;
  const uint32_t w = be32(bytes, 16), h = be32(bytes, 20);
  const uint8_t depth = uint8_t(bytes[24]), type = uint8_t(bytes[25]);
  if (w == 0 || h == 0 || depth != 8 || (type != 2 && type != 6) || bytes[26] || bytes[27] ||
      bytes[28])
    return false;
  // The chunks up to IEND: the compressed pixels, and nothing that changes them.
  std::vector<std::string_view> idat;
  const bool read = eachPngChunk(bytes, 33, [&](std::string_view kind, std::string_view data) {
    if (kind == "IDAT") {
      idat.push_back(data);
      return true;
    }
    // Not a critical chunk of another kind, nor one that makes pixels see-through.
    return (kind[0] & 0x20) && kind != "tRNS" && kind != "CgBI";
  });
  if (!read) return false;
  std::string joined;
  std::string_view packed = idat.size() == 1 ? idat[0] : std::string_view();
  if (idat.size() != 1) {
    for (std::string_view part : idat) joined += part;
    packed = joined;
  }
  if (packed.empty() || packed.size() > size_t(INT32_MAX)) return false;
  const int channels = type == 6 ? 4 : 3;
  const size_t rowBytes = size_t(w) * channels + 1, raw = rowBytes * h;
  const size_t pixels = size_t(w) * h * 4;
  if (raw > size_t(INT32_MAX)) return false;
  // RGBA rows are unfiltered onto themselves, one byte a row forward; RGB ones are inflated
  // at the end of the buffer, so that the wider rows written from its start never reach the
  // rows still to be read.
  const size_t size = std::max(raw, pixels), start = size - raw;
  out.rgba.resize(size);
  uint8_t* buffer = out.rgba.data();
  if (stbi_zlib_decode_buffer(reinterpret_cast<char*>(buffer + start), int(raw), packed.data(),
                              int(packed.size())) != int(raw))
    return false;
  const std::vector<uint8_t> zeros(size_t(w) * 4, 0);
  for (uint32_t y = 0; y < h; ++y) {
    const uint8_t* src = buffer + start + y * rowBytes;
    uint8_t* dst = buffer + size_t(y) * w * 4;
    const uint8_t* prior = y ? dst - size_t(w) * 4 : nullptr;
    if (!(channels == 4 ? unfilterRow<4>(src, dst, prior, w, zeros.data())
                        : unfilterRow<3>(src, dst, prior, w, zeros.data())))
      return false;
  }
  out.rgba.resize(pixels);
  out.width = int(w);
  out.height = int(h);
  out.alphaChannel = channels == 4;
  return true;
}

void finish(ImagePixels& out) {
  const size_t n = static_cast<size_t>(out.width) * static_cast<size_t>(out.height);
  out.opaque = !out.alphaChannel || allOpaque(out.rgba.data(), n);
  if (!out.opaque) out.coverage = coverageOf(out.rgba.data(), out.width, out.height);
}

std::optional<ImagePixels> decode(std::string_view bytes, const std::string& what) {
  keepPixelBuffersApart();
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  int w = 0, h = 0, channels = 0;
  // The header first (the headless reader's): an image over the limits is never decoded.
  const auto size = readImageSize(bytes);
  if (size && refuseImageSize(what, size->width, size->height)) return std::nullopt;
  if (isPng(bytes)) {
    if (!pngChunksFit(bytes)) return std::nullopt;
    // Only with a size read from the header (and so within the limits) is a buffer made for it.
    if (ImagePixels out; size && decodePngInPlace(bytes, out)) {
      finish(out);
      return out;
    }
  }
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
  finish(out);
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
