// Decoding images to pixels, apart from any graphics backend: PNG and JPEG files or bytes
// to straight-alpha RGBA. Safe on any thread (the loader runs it on worker threads); the
// backend then uploads the pixels on the main thread (Renderer::uploadImage).
//
//   if (auto image = eng::decodeImageFile("build/assets/KOV_MS_play.png"))
//     texture = renderer.uploadImage(*image, "KOV_MS_play.png");
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ImagePixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, straight alpha, top row first
  bool opaque = false;        // no pixel is the least transparent
  bool alphaChannel = true;   // the file has one (false: RGB or grey, alpha bytes all 255)
};

// Null for anything that is not a readable PNG or JPEG.
std::optional<ImagePixels> decodeImage(std::string_view bytes);
std::optional<ImagePixels> decodeImageFile(const std::string& path);

// True when every alpha byte of the RGBA pixels is 255.
bool allOpaque(const uint8_t* rgba, size_t pixels);

}  // namespace eng
