// Which pixels of a target are already known to end up covered by opaque pixels: one bit a
// pixel. The front door fills it from the last quad of a frame to the first and leaves out
// what is wholly under it.
//
//   CoverMask m;
//   m.reset(1024, 768);
//   m.mark({0, 0, 1024, 700});          // an opaque background's pixels
//   m.covered({10, 10, 50, 50});        // true: nothing drawn there before it can show
#pragma once
#include <cstdint>
#include <vector>

namespace eng {

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  PixelBox within(const PixelBox& o) const;  // the intersection
};

class CoverMask {
 public:
  // Every pixel uncovered; width x height pixels.
  void reset(int width, int height);
  void mark(const PixelBox& box);
  // True when every pixel of the box that lies inside the mask is covered (what lies
  // outside shows nothing anyway); false when none of it lies inside.
  bool covered(const PixelBox& box) const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  PixelBox clamp(const PixelBox& b) const;
  int width_ = 0, height_ = 0, words_ = 0;  // words a row
  bool any_ = false;
  std::vector<uint64_t> bits_;
};

}  // namespace eng
