// Texture: an image known to the graphics backend. Its size is known even in headless runs
// (read from the file header); pixels exist only where a backend draws.
//
// Sizes are in design units everywhere (positions, boxes, hit tests): an image of the 2x
// set has twice the pixels a side and the same design size as its 1x original.
//
//   tex->size();          // 200 x 100 design units, in either set
//   tex->pixelWidth();    // 400 for the 2x image
//   tex->contentScale();  // 2: pixels per design unit
#pragma once
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>

#include "engine/base/ptr.h"
#include "engine/base/types.h"
#include "engine/render/image_decode.h"

namespace eng {

// Shared (Ptr): the renderer's draw list keeps the textures of its quads alive until drawn.
class Texture : public std::enable_shared_from_this<Texture> {
 public:
  virtual ~Texture() = default;
  // Design units: the pixel size over the content scale.
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  // The pixels the backend holds (a backend that set only width_ and height_ holds one a
  // design unit).
  int pixelWidth() const { return pixelWidth_ > 0 ? pixelWidth_ : width_; }
  int pixelHeight() const { return pixelHeight_ > 0 ? pixelHeight_ : height_; }
  // Pixels per design unit: 1 for the 1x image set, 2 for the 2x set.
  float contentScale() const { return scale_; }
  // Declares how many pixels make one design unit (the loader, right after loading an image
  // of the 2x set); the pixels stay, the design size follows.
  void setContentScale(float scale) {
    if (!(scale > 0) || !std::isfinite(scale)) return;
    pixelWidth_ = pixelWidth();
    pixelHeight_ = pixelHeight();
    scale_ = scale;
    width_ = static_cast<int>(std::lround(pixelWidth_ / scale));
    height_ = static_cast<int>(std::lround(pixelHeight_ / scale));
  }
  // File the texture was loaded from ("" for text, canvases and generated textures).
  const std::string& file() const { return file_; }
  // The image has no transparent pixel (set by the image loader; never for text or
  // canvases): drawn over at full opacity it is copied, not blended.
  bool opaque() const { return opaque_; }
  // Which tiles of the image show anything (null: all of them, or not known). For a canvas:
  // the tiles drawn into since it was last cleared (kept by the renderer's front door).
  const Coverage* coverage() const { return coverage_ ? coverage_.get() : drawn_.get(); }
  // Bytes of pixel memory it takes (4 a pixel, so a 2x image costs four times its 1x
  // original): what the texture cache budgets.
  size_t byteSize() const {
    return static_cast<size_t>(pixelWidth()) * static_cast<size_t>(pixelHeight()) * 4;
  }
  // What the backend holds for it: its pixels, and any copy of them it keeps beside (the
  // software renderer's copy of a canvas without alpha).
  virtual size_t heldBytes() const { return byteSize(); }
  // Changes whenever its pixels do (exchanged, or a canvas drawn into or cleared).
  unsigned pixelsVersion() const { return version_; }
  // The frame it was last drawn in (the renderer marks what nodes ask it to draw; the
  // texture cache counts the frames): with the budget short, the cache shows the 2x images
  // drawn longest ago with their 1x pixels first.
  unsigned long lastDrawn() const { return lastDrawn_; }
  void markDrawn() const { lastDrawn_ = drawClock_; }
  static unsigned long drawClock() { return drawClock_; }
  static void advanceDrawClock() { ++drawClock_; }

 protected:
  // Backends: the size in pixels, at one pixel per design unit until told otherwise.
  void setPixelSize(int width, int height) {
    pixelWidth_ = width;
    pixelHeight_ = height;
    setContentScale(scale_);
  }
  friend class Renderer;  // sets what the decoder found out (Renderer::upload, exchangePixels)
  int width_ = 0, height_ = 0;
  bool opaque_ = false;
  std::shared_ptr<const Coverage> coverage_;
  std::shared_ptr<Coverage> drawn_;  // a canvas's, from its last clear (null: not known)
  int pixelWidth_ = 0, pixelHeight_ = 0;
  float scale_ = 1;
  std::string file_;
  unsigned version_ = 0;

 private:
  mutable unsigned long lastDrawn_ = 0;
  static inline unsigned long drawClock_ = 1;
};

}  // namespace eng
