// Texture: an image known to the graphics backend. Its size is known even in headless runs
// (read from the file header); pixels exist only where a backend draws.
#pragma once
#include <string>

#include "engine/base/ptr.h"
#include "engine/base/types.h"

namespace eng {

class Texture {
 public:
  virtual ~Texture() = default;
  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  // File the texture was loaded from ("" for text, canvases and generated textures).
  const std::string& file() const { return file_; }

 protected:
  int width_ = 0, height_ = 0;
  std::string file_;
};

}  // namespace eng
