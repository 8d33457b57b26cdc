// The headless renderer: knows the sizes of images (from their file headers) and estimates
// the size of text; it draws nothing. Also the image-header reader other backends may use.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "engine/render/renderer.h"

namespace eng {

// A texture that is only a size (and the file it came from).
class SizedTexture : public Texture {
 public:
  SizedTexture(int width, int height, std::string file = "") {
    setPixelSize(width, height);
    file_ = std::move(file);
  }
};

struct ImageSize {
  int width = 0, height = 0;
};
// Width and height from the header of a PNG or JPEG image; nullopt for anything else.
std::optional<ImageSize> readImageSize(std::string_view bytes);
std::optional<ImageSize> readImageFileSize(const std::string& path);

// Size of a text in a font of `size` points, estimated from its length and line count.
ImageSize estimateTextSize(std::string_view text, float size);

class NullRenderer : public Renderer {
 public:
  Ptr<Texture> loadImage(const std::string& path) override;
  Ptr<Texture> loadImageData(const std::string& bytes) override;
  Ptr<Texture> uploadImage(const ImagePixels& image, const std::string& file) override;
  bool drawsPixels() const override { return false; }
  // Its textures are sizes only: there are no pixels to move.
  bool swapImagePixels(Texture&, Texture&) override { return true; }
  Ptr<Texture> renderText(const std::string& text, const std::string& fontPath, float size,
                          Color4B color) override;
  Ptr<Texture> createCanvas(int width, int height) override;
  // Quads handed over since the start (what a frame would have drawn).
  unsigned long quadCount() const { return quads_; }

 protected:
  void onBeginFrame(Color4B) override {}
  void onDrawQuad(const Texture*, const Quad&, BlendFunc) override { ++quads_; }
  void onFillRect(const Rect&, Color4B) override {}
  void onPushClip(const Rect&) override {}
  void onPopClip() override {}
  void onEndFrame() override {}
  void onBeginCanvas(Texture*) override {}
  void onClearCanvas(Texture*, Color4F) override {}
  void onEndCanvas() override {}

 private:
  unsigned long quads_ = 0;
};

}  // namespace eng
