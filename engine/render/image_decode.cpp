#include "engine/render/image_decode.h"

#include <sys/stat.h>

#include <algorithm>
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
#if defined(MALLDAY_LIBPNG)
#include <png.h>

#include <cstring>
#endif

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

#if defined(MALLDAY_LIBPNG)
// libpng reads a PNG a row at a time straight into the pixels that are kept: no buffer of the
// whole inflated file beside them, and no copy (stb_image holds both, twice an image's
// pixels at its peak). The pixels are exactly stb_image's: 8 bits a channel, the high byte of
// 16-bit ones, palettes and grey widened, alpha 255 where the file has none, no gamma applied.
struct PngInput {
  std::string_view bytes;
  size_t at = 0;
};

void readPngBytes(png_structp png, png_bytep to, png_size_t n) {
  auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
  if (n > in->bytes.size() - in->at) png_error(png, "truncated");
  std::memcpy(to, in->bytes.data() + in->at, n);
  in->at += n;
}

void pngFailed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Fills `out` from a PNG; false when it is not one that reads whole. Only objects made before
// setjmp live in this frame, so that libpng's jump out of an error skips no destructor.
bool decodePng(std::string_view bytes, ImagePixels& out, std::vector<png_bytep>& rows) {
  PngInput in{bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Chunk checksums are not checked, as stb_image checks none: the same files read.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_set_read_fn(png, &in, readPngBytes);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_expand(png);  // grey under 8 bits, and a tRNS chunk as alpha
  if (!(type & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "not RGBA");
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.rgba.resize(size_t(w) * h * 4);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out.rgba.data() + size_t(y) * w * 4;
  png_read_image(png, rows.data());
  // stb_image counts a palette with a tRNS chunk as four channels, a grey or RGB one as its own.
  out.alphaChannel = (type & PNG_COLOR_MASK_ALPHA) || (type == PNG_COLOR_TYPE_PALETTE && trns);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool isPng(std::string_view bytes) {
  return bytes.size() >= 8 && !png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8);
}
#endif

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
#if defined(MALLDAY_LIBPNG)
  if (isPng(bytes)) {
    if (!size) return std::nullopt;  // no readable header: stb_image refuses it too
    ImagePixels out;
    std::vector<png_bytep> rows;
    if (!decodePng(bytes, out, rows)) return std::nullopt;
    finish(out);
    return out;
  }
#endif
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

size_t decodeWorkBytes(size_t pixelBytes) {
#if defined(MALLDAY_LIBPNG)
  return pixelBytes;
#else
  return 2 * pixelBytes;
#endif
}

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
