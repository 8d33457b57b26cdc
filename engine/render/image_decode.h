// Decoding images to pixels, apart from any graphics backend: PNG and JPEG files or bytes
// to straight-alpha RGBA. Safe on any thread (the loader runs it on worker threads); the
// backend then uploads the pixels on the main thread (Renderer::upload).
//
//   if (auto image = eng::decodeImageFile("build/assets/KOV_MS_play.png"))
//     texture = renderer.upload(*image, "KOV_MS_play.png");
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Which square tiles of an image hold any pixel that is not wholly transparent, and which
// are wholly opaque: drawn where a texel lands on a pixel, the empty ones can be left out,
// and the opaque ones hide what was drawn below them.
struct Coverage {
  static constexpr int kTile = 32;  // texels a side
  int width = 0, height = 0;        // of the image, in texels
  int cols = 0, rows = 0;
  std::vector<uint8_t> cells;  // rows top first; 0: empty, 1: something shows, 2: opaque
  bool someEmpty = false;      // some tile shows nothing
  // Every texel is the same colour (a see-through dim layer): however it is scaled, any
  // part of it shows that colour, so it can be cut anywhere.
  bool uniform = false;
  // All tiles empty (a canvas just cleared).
  static std::shared_ptr<Coverage> empty(int width, int height);
  // Texels [x0, x1) x [y0, y1) (rows from the top) may show something now.
  void markShown(int x0, int y0, int x1, int y1);
  bool any(int col, int row) const { return cells[size_t(row) * cols + col] != 0; }
  bool opaque(int col, int row) const { return cells[size_t(row) * cols + col] == 2; }
};

struct ImagePixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, straight alpha, top row first
  bool opaque = false;        // no pixel is the least transparent
  bool alphaChannel = true;   // the file has one (false: RGB or grey, alpha bytes all 255)
  // Set for every image with a transparent pixel (null: the image is opaque).
  std::shared_ptr<const Coverage> coverage;
};

// Null for anything that is not a readable PNG or JPEG, and for an image larger than the
// limits below (refused from its header, before any pixel is decoded, with one log line).
std::optional<ImagePixels> decodeImage(std::string_view bytes);
std::optional<ImagePixels> decodeImageFile(const std::string& path);

// The largest image any backend decodes: a side of kMaxImageSide pixels and kMaxImageBytes of
// RGBA pixels (a 20000 x 20000 picture of a few hundred kilobytes would take gigabytes).
constexpr int kMaxImageSide = 8192;
constexpr size_t kMaxImageBytes = size_t{64} << 20;
// True when an image of `width` x `height` pixels is over the limits; the first time for
// `what` (a file, "image data") it says so in the log.
bool refuseImageSize(const std::string& what, long long width, long long height);
// The coverage of RGBA pixels.
std::shared_ptr<const Coverage> coverageOf(const uint8_t* rgba, int width, int height);

// True when every alpha byte of the RGBA pixels is 255.
bool allOpaque(const uint8_t* rgba, size_t pixels);

}  // namespace eng
