// Texture: an image known to the graphics backend. Its size is known even in headless runs
// (read from the file header); pixels exist only where a backend draws.
#pragma once
#include <cstddef>
#include <string>

#include "engine/base/ptr.h"
#include "engine/base/types.h"
#include "engine/render/image_decode.h"

namespace eng {

class Texture {
 public:
  virtual ~Texture() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  // File the texture was loaded from ("" for text, canvases and generated textures).
  const std::string& file() const { return file_; }
  // The image has no transparent pixel (set by the image loader; never for text or
  // canvases): drawn over at full opacity it is copied, not blended.
  bool opaque() const { return opaque_; }
  // Which tiles of the image show anything (null: all of them, or not known).
  const Coverage* coverage() const { return coverage_.get(); }
  // Bytes of pixel memory it takes (4 a pixel): what the texture cache budgets.
  size_t byteSize() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4; }

 protected:
  friend class Renderer;  // sets what the decoder found out (Renderer::upload)
  int width_ = 0, height_ = 0;
  bool opaque_ = false;
  std::shared_ptr<const Coverage> coverage_;
  std::string file_;
};

}  // namespace eng
