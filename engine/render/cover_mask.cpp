/*
 * Keeps one bit per pixel in rows of 64-bit words, which mark sets and covered tests a word at a
 * time. Both first clip their box to the size given by reset, so no index leaves the array; before
 * any reset that size is 0 x 0 and nothing counts as covered.
 */
#include "engine/render/cover_mask.h"

#include <algorithm>
#include <cstring>

namespace eng {
namespace {

// Bits lo..hi-1 of a word (0 <= lo < hi <= 64).
uint64_t bitsOf(int lo, int hi) {
  // Shifting a 64-bit value by 64 is undefined, so hi = 64 takes all ones instead.
  const uint64_t upTo = hi >= 64 ? ~uint64_t{0} : (uint64_t{1} << hi) - 1;
  return upTo & ~((uint64_t{1} << lo) - 1);
}

}  // namespace

PixelBox PixelBox::within(const PixelBox& o) const {
  return PixelBox{std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

void CoverMask::reset(int width, int height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    words_ = (width + 63) / 64;
    bits_.assign(static_cast<size_t>(words_) * static_cast<size_t>(height), 0);
  } else if (any_) {
    // An unmarked mask of the same size is already zero, so the fill is skipped.
    std::fill(bits_.begin(), bits_.end(), 0);
  }
  any_ = false;
}

PixelBox CoverMask::clamp(const PixelBox& b) const { return b.within({0, 0, width_, height_}); }

void CoverMask::mark(const PixelBox& box) {
  const PixelBox b = clamp(box);
  if (b.empty()) return;
  any_ = true;
  const int w0 = b.x0 / 64, w1 = (b.x1 - 1) / 64;
  for (int y = b.y0; y < b.y1; ++y) {
    uint64_t* row = bits_.data() + static_cast<size_t>(y) * words_;
    // For x 60..129 (x1 = 130) this sets bits 60..63, a full word, then bits 0..1.
    for (int w = w0; w <= w1; ++w)
      row[w] |= bitsOf(w == w0 ? b.x0 % 64 : 0, w == w1 ? (b.x1 - 1) % 64 + 1 : 64);
  }
}

bool CoverMask::covered(const PixelBox& box) const {
  const PixelBox b = clamp(box);
  if (b.empty() || !any_) return false;
  const int w0 = b.x0 / 64, w1 = (b.x1 - 1) / 64;
  for (int y = b.y0; y < b.y1; ++y) {
    const uint64_t* row = bits_.data() + static_cast<size_t>(y) * words_;
    for (int w = w0; w <= w1; ++w) {
      const uint64_t want = bitsOf(w == w0 ? b.x0 % 64 : 0, w == w1 ? (b.x1 - 1) % 64 + 1 : 64);
      if ((row[w] & want) != want) return false;
    }
  }
  return true;
}

}  // namespace eng
