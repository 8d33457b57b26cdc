/*
 * Answers for images and text by size alone, without decoding or drawing. Image bytes go through
 * the PNG reader, then the JPEG one, and a size that passes the shared limits becomes a
 * SizedTexture; text gets an estimated size instead. The header readers check each offset against
 * the bytes at hand, so truncated input gives nullopt.
 */
#include "engine/render/null/null_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace eng {
namespace {

// What a header may say at all (PNG's own bound); the loaders refuse what is over the game's
// limits (kMaxImageSide, kMaxImageBytes) with a reason.
constexpr uint32_t kMaxSide = 0x7fffffff;

// The uint8_t casts stop bytes from 0x80 up being sign-extended where char is signed. The caller
// must ensure that four bytes exist at `at`.
uint32_t be32(std::string_view b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
         (uint32_t(uint8_t(b[at + 2])) << 8) | uint32_t(uint8_t(b[at + 3]));
}
uint32_t be16(std::string_view b, size_t at) {
  return (uint32_t(uint8_t(b[at])) << 8) | uint32_t(uint8_t(b[at + 1]));
}

// The upper bound keeps both casts to int from turning negative.
std::optional<ImageSize> checked(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) return std::nullopt;
  return ImageSize{static_cast<int>(w), static_cast<int>(h)};
}

std::optional<ImageSize> pngSize(std::string_view b) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height (big-endian).
  if (b.size() < 24 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return {};
  if (b.substr(12, 4) != "IHDR") return std::nullopt;
  return checked(be32(b, 16), be32(b, 20));
}

bool isJpeg(std::string_view b) {
  return b.size() >= 3 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8 && uint8_t(b[2]) == 0xFF;
}

std::optional<ImageSize> jpegSize(std::string_view b) {
  if (!isJpeg(b)) return std::nullopt;
  // Starts just past the two-byte start-of-image marker.
  size_t i = 2;
  while (i + 4 <= b.size()) {
    if (uint8_t(b[i]) != 0xFF) return std::nullopt;
    uint8_t marker = uint8_t(b[i + 1]);
    if (marker == 0xFF) {  // fill byte
      // Moves one byte only, as the second 0xFF may itself begin the marker.
      ++i;
      continue;
    }
    i += 2;
    // These markers stand alone, with no length field to skip by.
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before data
    if (i + 2 > b.size()) return std::nullopt;
    uint32_t len = be16(b, i);
    if (len < 2) return std::nullopt;
    // C4, C8 and CC lie in the frame header range but are not frame headers.
    bool sof =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (len < 7 || i + 7 > b.size()) return std::nullopt;
      // After two length bytes and one of precision comes the height, then the width.
      return checked(be16(b, i + 5), be16(b, i + 3));
    }
    // The length counts its own two bytes, so this lands on the next marker: i = 4 with len = 16
    // goes to 20.
    i += len;
  }
  return std::nullopt;
}

std::string readPrefix(const std::string& path, size_t max) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::streamoff size = in.tellg();
  if (size <= 0) return {};
  in.seekg(0);
  std::string out(std::min(max, static_cast<size_t>(size)), '\0');
  in.read(out.data(), static_cast<std::streamsize>(max));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

}  // namespace

std::optional<ImageSize> readImageSize(std::string_view bytes) {
  if (auto s = pngSize(bytes)) return s;
  return jpegSize(bytes);
}

// Only a JPEG that filled the whole 64 KB prefix is read again, up to 64 MB; a shorter one was
// already complete.
std::optional<ImageSize> readImageFileSize(const std::string& path) {
  std::string head = readPrefix(path, 64 * 1024);
  if (auto s = readImageSize(head)) return s;
  // A JPEG may keep its frame header behind large metadata blocks.
  if (isJpeg(head) && head.size() == 64 * 1024) return readImageSize(readPrefix(path, 64u << 20));
  return std::nullopt;
}

ImageSize estimateTextSize(std::string_view text, float size) {
  // Written as !(size > 0) so that NaN also falls back to 12, along with zero, negative and
  // infinite sizes.
  if (!(size > 0) || !std::isfinite(size)) size = 12;
  size_t lines = 1, longest = 0, current = 0;
  for (unsigned char c : text) {
    if (c == '\n') {
      ++lines;
      current = 0;
      continue;
    }
    if ((c & 0xC0) != 0x80) longest = std::max(longest, ++current);  // count code points
  }
  if (text.empty()) return {0, static_cast<int>(std::ceil(size * 1.2f))};
  // "abc\nde" at size 12 has a longest line of 3 and 2 lines: 19.8 x 28.8, rounded up to 20 x 29.
  return {static_cast<int>(std::ceil(size * 0.55f * static_cast<float>(longest))),
          static_cast<int>(std::ceil(size * 1.2f * static_cast<float>(lines)))};
}

Ptr<Texture> NullRenderer::loadImage(const std::string& path) {
  auto s = readImageFileSize(path);
  // Applies the same limits as decoding does, so an oversized image gives null here too.
  if (!s || refuseImageSize(path, s->width, s->height)) return nullptr;
  return std::make_shared<SizedTexture>(s->width, s->height, path);
}

Ptr<Texture> NullRenderer::loadImageData(const std::string& bytes) {
  auto s = readImageSize(bytes);
  if (!s || refuseImageSize("image data", s->width, s->height)) return nullptr;
  return std::make_shared<SizedTexture>(s->width, s->height);
}

// Needs only the size: Renderer::upload sets opacity and coverage on the returned texture.
Ptr<Texture> NullRenderer::uploadImage(const ImagePixels& image, const std::string& file) {
  return std::make_shared<SizedTexture>(image.width, image.height, file);
}

Ptr<Texture> NullRenderer::renderText(const std::string& text, const std::string&, float size,
                                      Color4B) {
  if (text.empty()) return nullptr;  // as with real fonts: no picture of nothing
  auto s = estimateTextSize(text, size);
  return std::make_shared<SizedTexture>(s.width, s.height);
}

Ptr<Texture> NullRenderer::createCanvas(int width, int height) {
  return std::make_shared<SizedTexture>(std::max(width, 0), std::max(height, 0));
}

}  // namespace eng
