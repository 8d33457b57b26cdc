// Shared by the SDL benchmarks: a renderer that passes everything on to a real SDL renderer
// and keeps a copy of each quad drawn to the screen, and a bare SDL loop that replays those
// quads (one SDL_RenderGeometry call each) on the same SDL renderer.
#pragma once
#include <SDL2/SDL.h>

#include <vector>

#include "engine/render/renderer.h"
#include "engine/render/sdl/sdl_renderer.h"

namespace bench {

class Capture : public eng::Renderer {
 public:
  explicit Capture(eng::sdl::SdlRenderer& r) : r_(r) {}
  struct Item {
    SDL_Texture* tex;
    SDL_BlendMode mode;
    SDL_Vertex v[4];
    const eng::Texture* texture;  // what it shows (a file, text or a canvas)
  };
  // The screen's quads of the frame being drawn (or the last one), after culling.
  std::vector<Item> items;
  eng::sdl::SdlRenderer& inner() { return r_; }

  eng::Ptr<eng::Texture> loadImage(const std::string& p) override { return r_.loadImage(p); }
  eng::Ptr<eng::Texture> loadImageData(const std::string& b) override {
    return r_.loadImageData(b);
  }
  eng::Ptr<eng::Texture> uploadImage(const eng::ImagePixels& i, const std::string& f) override {
    return r_.uploadImage(i, f);
  }
  bool swapImagePixels(eng::Texture& a, eng::Texture& b) override {
    return r_.swapImagePixels(a, b);
  }
  eng::Ptr<eng::Texture> renderText(const std::string& t, const std::string& f, float s,
                                    eng::Color4B c) override {
    return r_.renderText(t, f, s, c);
  }
  eng::Ptr<eng::Texture> createCanvas(int w, int h) override { return r_.createCanvas(w, h); }
  bool saveScreenshot(const std::string& path) override { return r_.saveScreenshot(path); }
  void setOutputSize(int w, int h) override { r_.setOutputSize(w, h); }
  bool snapToPixels(const eng::Texture& t, eng::Quad& q) const override {
    return r_.snapToPixels(t, q);
  }
  bool fillsPixelCentres() const override { return r_.fillsPixelCentres(); }

 protected:
  void onBeginFrame(eng::Color4B c) override {
    items.clear();
    r_.setCulling(false);  // culled here already (or not at all)
    r_.beginFrame(c);
  }
  void onDrawQuad(const eng::Texture* texture, const eng::Quad& q, eng::BlendFunc b) override {
    r_.drawQuad(texture, q, b);
    auto* t = dynamic_cast<const eng::sdl::SdlTexture*>(texture);
    if (canvases_ > 0 || (texture && !t)) return;
    Item it{t ? t->sdl() : nullptr, SDL_BLENDMODE_BLEND, {}, texture};
    if (b == eng::BlendFunc::DISABLE) it.mode = SDL_BLENDMODE_NONE;
    if (b.dst == eng::BlendFactor::One) it.mode = SDL_BLENDMODE_ADD;
    const float sx = r_.outputWidth() / 1024.0f, sy = r_.outputHeight() / 768.0f;
    for (int i = 0; i < 4; ++i) {
      const eng::Vertex& v = q.v[i];
      it.v[i].position = SDL_FPoint{v.pos.x * sx, (768 - v.pos.y) * sy};
      it.v[i].tex_coord = SDL_FPoint{v.uv.x, v.uv.y};
      it.v[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
    }
    items.push_back(it);
  }
  void onFillRect(const eng::Rect& r, eng::Color4B c) override { r_.fillRect(r, c); }
  void onPushClip(const eng::Rect& r) override { r_.pushClip(r); }
  void onPopClip() override { r_.popClip(); }
  void onEndFrame() override { r_.endFrame(); }
  void onBeginCanvas(eng::Texture* c) override {
    ++canvases_;
    r_.beginCanvas(c);
  }
  void onClearCanvas(eng::Texture* c, eng::Color4F col) override { r_.clearCanvas(c, col); }
  void onEndCanvas() override {
    if (canvases_ > 0) --canvases_;
    r_.endCanvas();
  }

 private:
  eng::sdl::SdlRenderer& r_;
  int canvases_ = 0;
};

// The frame is really drawn: the software renderer runs its queue on a flush, a GPU driver
// (Mesa's threaded one too) only once pixels are read back.
inline void finish(SDL_Renderer* r) {
  SDL_RenderFlush(r);
  Uint32 px;
  SDL_Rect one{0, 0, 1, 1};
  SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &px, 4);
}

// The two triangles of a quad share the diagonal from bottom left to top right
// (the plain way to write it), or from bottom right to top left, which SDL's software
// renderer recognises as a rectangle and copies.
inline void replay(SDL_Renderer* r, const std::vector<Capture::Item>& items, bool rectFriendly) {
  static const int plain[6] = {0, 1, 2, 0, 2, 3}, friendly[6] = {1, 2, 3, 1, 3, 0};
  const int* idx = rectFriendly ? friendly : plain;
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  for (const auto& it : items) {
    if (it.tex)
      SDL_SetTextureBlendMode(it.tex, it.mode);
    else
      SDL_SetRenderDrawBlendMode(r, it.mode);
    SDL_RenderGeometry(r, it.tex, it.v, 4, idx, 6);
  }
  finish(r);
}

}  // namespace bench
