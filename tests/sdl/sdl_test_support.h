// Files the SDL tests make for themselves (a folder per test process: other checkouts run
// the same tests at the same time; one-colour and drawn PNGs), and a layered frame.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/types.h"
#include "engine/render/sdl/sdl_renderer.h"

namespace sdltest {

inline std::filesystem::path tempDir(const std::string& kind) {
  std::filesystem::path d = std::filesystem::temp_directory_path() /
                            ("mallday_" + kind + "_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// A w x h PNG of one colour (straight alpha) in the test's folder.
inline std::string writePng(const std::string& kind, const std::string& name, int w, int h,
                            eng::Color4B c) {
  std::string path = (tempDir(kind) / name).string();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

// A PNG in the test's folder whose pixel (x, y), top row first, is colour(x, y); its path.
template <class F>
std::string writePicture(const std::string& kind, const std::string& name, int w, int h, F colour) {
  std::string path = (tempDir(kind) / name).string();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const eng::Color4B c = colour(x, y);
      px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a);
    }
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

// An upright quad showing a whole image.
inline eng::Quad quadAt(float x, float y, float w, float h,
                        eng::Color4B color = {255, 255, 255, 255}) {
  eng::Quad q;
  q.v[0] = {{x, y}, {0, 1}, color};
  q.v[1] = {{x + w, y}, {1, 1}, color};
  q.v[2] = {{x + w, y + h}, {1, 0}, color};
  q.v[3] = {{x, y + h}, {0, 0}, color};
  return q;
}

// A wall (opaque), a frame whose middle is opaque and whose rim is soft and see-through, and
// a soft dot, drawn over one another on a 1024 x 768 frame: one texel a pixel and scaled, in
// clips, with fills, and a canvas changed after the screen showed it. The frame's pixels and
// what the front door counted.
inline std::pair<std::vector<eng::Color4B>, eng::DrawStats> drawLayers(
    eng::sdl::SdlRenderer& renderer, const std::string& kind, bool culling) {
  auto picture = [&](const char* name, int w, int h, auto alpha) {
    return writePicture(kind, name, w, h, [&](int x, int y) {
      return eng::Color4B{Uint8(x * 3), Uint8(y * 2), Uint8(x ^ y), Uint8(alpha(x, y))};
    });
  };
  const std::string wall = picture("wall.png", 300, 200, [](int, int) { return 255; });
  const std::string frame = picture("frame.png", 128, 128, [](int x, int y) {
    const int edge = std::min({x, y, 127 - x, 127 - y});
    return edge >= 16 ? 255 : edge * 15;
  });
  const std::string dot = picture(
      "dot.png", 64, 64, [](int x, int y) { return std::hypot(x - 32, y - 32) < 30 ? 200 : 0; });
  // Opaque on its middle tiles exactly, faint around them.
  const std::string window = picture("window.png", 128, 128, [](int x, int y) {
    return x >= 32 && x < 96 && y >= 32 && y < 96 ? 255 : 40;
  });
  const std::string dim = writePicture(kind, "dim.png", 160, 96, [](int, int) {
    return eng::Color4B{0, 0, 0, 115};
  });
  const eng::BlendFunc over = eng::BlendFunc::ALPHA_PREMULTIPLIED;
  eng::sdl::SdlRenderer* r = &renderer;
  r->setCulling(culling);
  {
    auto w = r->loadImage(wall), f = r->loadImage(frame), d = r->loadImage(dot);
    // Cleared, a canvas knows its tiles drawn into: the rest of it is left out.
    auto canvas = r->createCanvas(128, 128);
    r->clearCanvas(canvas.get(), {0, 0, 0, 0});
    r->beginCanvas(canvas.get());
    r->drawQuad(d.get(), quadAt(0, 0, 64, 64), over);
    r->endCanvas();
    r->beginFrame({30, 60, 90, 255});
    r->drawQuad(w.get(), quadAt(0, 0, 300, 200), over);
    r->drawQuad(d.get(), quadAt(50, 50, 64, 64), over);
    r->drawQuad(f.get(), quadAt(20, 20, 128, 128), over);  // its middle hides most of both
    r->drawQuad(d.get(), quadAt(70, 70, 64, 64), over);    // over the frame: stays
    // Scaled: wholly under a larger copy of the wall, and peeking out of one.
    r->drawQuad(d.get(), quadAt(420, 320, 200, 200), over);
    r->drawQuad(w.get(), quadAt(400, 300, 600, 400), over);
    r->drawQuad(d.get(), quadAt(395, 300, 100, 100), over);
    r->drawQuad(w.get(), quadAt(400, 300, 300, 200, {255, 255, 255, 254}), over);  // faded
    // An opaque wall in a clip hides only what is inside the clip.
    r->drawQuad(d.get(), quadAt(10, 300, 120, 120), over);
    r->pushClip(eng::Rect(0, 300, 70, 200));
    r->drawQuad(w.get(), quadAt(0, 250, 300, 200), over);
    r->popClip();
    // The canvas as it is, then changed and shown again.
    r->drawQuad(canvas.get(), quadAt(200, 600, 128, 128), over);
    r->beginCanvas(canvas.get());
    r->drawQuad(w.get(), quadAt(70, 70, 32, 32), over);
    r->endCanvas();
    r->drawQuad(canvas.get(), quadAt(300, 600, 128, 128), over);
    r->fillRect(eng::Rect(180, 580, 50, 50), {250, 0, 0, 255});  // hides a corner of the first
    r->fillRect(eng::Rect(280, 580, 50, 50), {0, 250, 0, 128});
    // Between whole pixels (sliding, scrolling): over the left edge, where a cut towards zero
    // turns the other way, and a hair short of whole; a frame and a dot over a wall.
    for (const eng::Vec2 at :
         {eng::Vec2{-60.6f, 420.3f}, eng::Vec2{640.45f, 540.7f}, eng::Vec2{839.9996f, 19.0004f}}) {
      r->drawQuad(d.get(), quadAt(at.x + 20, at.y + 20, 64, 64), over);  // under the wall
      r->drawQuad(w.get(), quadAt(at.x, at.y, 300, 200), over);
      r->drawQuad(f.get(), quadAt(at.x + 150.25f, at.y + 30.5f, 128, 128), over);
      r->drawQuad(d.get(), quadAt(at.x + 170.75f, at.y + 50.5f, 64, 64, {255, 255, 255, 180}),
                  over);
    }
    // Scaled as a popup pops in: a see-through dim layer of one colour over the left half
    // and past the bottom edge, cut into pieces, and a pane whose opaque middle hides part
    // of it and of the walls; bits of wall just inside its middle's edges, a dot in its rim.
    auto shade = r->loadImage(dim), pane = r->loadImage(window);
    r->drawQuad(shade.get(), quadAt(-13.37f, -40.5f, 613.7f, 500.3f), over);
    // (the pane's middle lands on 146.99 to 238.37 across, 149.25 to 244.35 up)
    for (const eng::Rect strip : {eng::Rect(154, 160, 4, 60), eng::Rect(227, 160, 4, 60),
                                  eng::Rect(160, 157, 60, 4), eng::Rect(160, 233, 60, 4)})
      r->drawQuad(w.get(), quadAt(strip.minX(), strip.minY(), strip.size.width, strip.size.height),
                  over);
    r->drawQuad(d.get(), quadAt(112, 112, 40, 40), over);
    r->drawQuad(pane.get(), quadAt(101.3f, 101.7f, 182.76f, 190.2f), over);
    r->drawQuad(shade.get(), quadAt(700.25f, 380.5f, 250.5f, 190.75f, {255, 255, 255, 200}), over);
    r->endFrame();
    return std::make_pair(r->readPixels(nullptr), r->frameStats());
  }
}

// A room under a dim, frame after frame: two see-through pictures over the whole screen
// (one texel a pixel), a dot that moves and one that grows under the dim (scaled), the dim
// (one colour, stretched over the whole screen) and a popup over it; every frame's pixels
// and the front door's counts over them all. Drawn as it is, the kept layer stands in for
// what lies under the dim once it is made, and is mended where the dots go.
struct DimmedFrames {
  std::vector<std::vector<eng::Color4B>> pixels;
  eng::DrawStats total;
};
inline DimmedFrames drawDimmedRoom(eng::sdl::SdlRenderer& renderer, const std::string& kind,
                                   bool culling, int frames = 24) {
  auto picture = [&](const char* name, int w, int h, auto colour) {
    return renderer.loadImage(writePicture(kind, name, w, h, colour));
  };
  auto wall = picture("room_wall.png", 1024, 768, [](int x, int y) {
    return eng::Color4B{Uint8(x * 3), Uint8(y * 2), Uint8(x ^ y), Uint8(150 + (x + y) % 100)};
  });
  auto floor = picture("room_floor.png", 1024, 768, [](int x, int y) {
    return eng::Color4B{Uint8(y), Uint8(x), 90, Uint8(y > 400 ? 230 : (x * y) % 256)};
  });
  auto dot = picture("room_dot.png", 64, 64, [](int x, int y) {
    return eng::Color4B{200, Uint8(x * 4), Uint8(y * 4),
                        Uint8(std::hypot(x - 32, y - 32) < 30 ? 220 : 0)};
  });
  auto dim = picture("room_dim.png", 160, 96, [](int, int) { return eng::Color4B{0, 0, 0, 115}; });
  auto popup = picture("room_popup.png", 128, 128, [](int x, int y) {
    return eng::Color4B{Uint8(x * 2), 200, Uint8(y * 2), 254};
  });
  const eng::BlendFunc over = eng::BlendFunc::ALPHA_PREMULTIPLIED;
  renderer.setCulling(culling);
  renderer.setPixelBudget(4.5f);  // room for the layer beside a frame of 3.4 screens
  DimmedFrames out;
  for (int f = 0; f < frames; ++f) {
    renderer.beginFrame({30, 60, 90, 255});
    renderer.drawQuad(wall.get(), quadAt(0, 0, 1024, 768), over);
    renderer.drawQuad(floor.get(), quadAt(0, 0, 1024, 768), over);
    renderer.drawQuad(dot.get(), quadAt(100.0f + 7.25f * f, 500, 64, 64), over);
    const float grow = 80.0f + (f % 6) * 9.5f;
    renderer.drawQuad(dot.get(), quadAt(600, 420, grow, grow), over);
    renderer.drawQuad(dim.get(), quadAt(0, 0, 1024, 768), over);
    renderer.drawQuad(popup.get(), quadAt(212, 150, 600, 450), over);
    renderer.endFrame();
    out.pixels.push_back(renderer.readPixels(nullptr));
    out.total.add(renderer.frameStats());
  }
  return out;
}

// A picture without alpha as our renderer makes its texture, and as SDL makes one of the same
// RGB pixels: their texture formats, and what each shows copied whole and faded to half
// over a coloured frame (the pixels, top row first), ours first.
struct RgbUploads {
  std::string format, sdlFormat;
  std::vector<Uint32> shown, sdlShown;
};
inline RgbUploads uploadRgbBothWays(eng::sdl::SdlRenderer& r, int height = 5) {
  eng::ImagePixels image;
  image.width = 37;  // odd, so that rows have no padding to hide behind
  image.height = height;
  image.alphaChannel = false;
  image.opaque = true;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < image.width * image.height; ++i) {
    const uint8_t c[3] = {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 13 + 1)};
    rgb.insert(rgb.end(), c, c + 3);
    image.rgba.insert(image.rgba.end(), c, c + 3);
    image.rgba.push_back(255);
  }
  RgbUploads out;
  auto ours = r.upload(image, "");
  if (!ours) return out;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), image.width, image.height, 24,
                                                      image.width * 3, SDL_PIXELFORMAT_RGB24);
  SDL_Texture* reference = SDL_CreateTextureFromSurface(r.sdl(), s);
  SDL_FreeSurface(s);
  if (!reference) return out;
  SDL_Texture* mine = static_cast<eng::sdl::SdlTexture*>(ours.get())->sdl();
  auto formatOf = [](SDL_Texture* t) {
    Uint32 f = 0;
    SDL_QueryTexture(t, &f, nullptr, nullptr, nullptr);
    return std::string(SDL_GetPixelFormatName(f));
  };
  auto shown = [&](SDL_Texture* t) {
    SDL_SetRenderDrawColor(r.sdl(), 30, 60, 90, 255);
    SDL_RenderClear(r.sdl());
    SDL_Rect whole{0, 0, image.width, image.height},
        faded{0, image.height, image.width, image.height};
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(r.sdl(), t, nullptr, &whole);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(t, 128);
    SDL_RenderCopy(r.sdl(), t, nullptr, &faded);
    SDL_SetTextureAlphaMod(t, 255);
    std::vector<Uint32> px(size_t(image.width) * image.height * 2);
    SDL_Rect both{0, 0, image.width, 2 * image.height};
    SDL_RenderReadPixels(r.sdl(), &both, SDL_PIXELFORMAT_ARGB8888, px.data(), image.width * 4);
    return px;
  };
  out = {formatOf(mine), formatOf(reference), shown(mine), shown(reference)};
  SDL_DestroyTexture(reference);
  return out;
}

}  // namespace sdltest
