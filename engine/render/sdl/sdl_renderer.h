// The renderer on SDL_Renderer: a window (OpenGL driver where available, else software) or
// an off-screen software surface for headless screenshots.
//
// Alpha: images are kept with straight alpha, as SDL_image decodes them. The engine's
// default blend {One, OneMinusSrcAlpha} means "a premultiplied source drawn over", which for
// a straight texture is SDL's BLEND mode; {SrcAlpha, One} and {One, One} are ADD; a blend
// whose destination factor is Zero overwrites (SDL's NONE) with the vertex colour
// premultiplied, so a sprite at opacity 0 with {One, Zero} stamps transparent black: it
// erases. Canvases (render targets) end up holding premultiplied colour, because a straight
// source blended onto transparent black is premultiplied; where the driver has custom blend
// modes (OpenGL) they are drawn with {One, OneMinusSrcAlpha}; in software, which has only
// the built-in modes, in two passes (MUL, then ADD of an alpha-less copy). Other factor
// pairs use a custom blend mode when the driver has it and the nearest built-in otherwise.
//
// Geometry: quads arrive in the 1024 x 768 design space, origin bottom left; on screen the
// design area is stretched to the output (exact fit) and y is flipped. A canvas has one
// pixel per design unit (two with the 2x images). Consecutive quads of one texture and blend
// go to SDL in one SDL_RenderGeometry call.
#pragma once
#include <SDL2/SDL.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/renderer.h"

typedef struct _TTF_Font TTF_Font;

namespace eng::sdl {

// Shared between a renderer and its textures: a texture that outlives the SDL renderer
// (a node freed at shutdown) must not destroy its SDL texture any more.
struct RenderContext {
  SDL_Renderer* renderer = nullptr;
  bool alive = true;
  bool takesRgba = false;  // the driver takes RGBA bytes as they are (OpenGL)
};

class SdlTexture : public Texture {
 public:
  SdlTexture(std::shared_ptr<RenderContext> ctx, SDL_Texture* tex, int w, int h, std::string file,
             bool premultiplied);
  ~SdlTexture() override;
  SdlTexture(const SdlTexture&) = delete;
  SdlTexture& operator=(const SdlTexture&) = delete;
  // Its SDL texture; one whose pixels were kept for later (SdlRenderer::keepImage) is
  // uploaded here, the first time it is asked for (null when SDL cannot).
  SDL_Texture* sdl() const;
  // Its pixels are kept for its first draw and not uploaded yet.
  bool waitsForUpload() const { return kept_ != nullptr; }
  bool premultiplied() const { return premultiplied_; }
  const RenderContext* context() const { return ctx_.get(); }
  size_t heldBytes() const override { return alphaless_ ? byteSize() * 2 : byteSize(); }

 private:
  friend class SdlRenderer;
  std::shared_ptr<RenderContext> ctx_;
  mutable SDL_Texture* tex_;
  mutable std::unique_ptr<ImagePixels> kept_;  // pixels not uploaded yet
  bool premultiplied_;
  // A canvas in software: a copy without alpha, redone after the canvas changes.
  SDL_Texture* alphaless_ = nullptr;
  bool changed_ = true;
};

class SdlRenderer : public Renderer {
 public:
  // Draws into `window`'s renderer (owned from here on).
  static std::unique_ptr<SdlRenderer> forWindow(SDL_Renderer* renderer);
  // A software renderer over a surface of width x height pixels; null when SDL fails.
  static std::unique_ptr<SdlRenderer> offscreen(int width, int height);
  ~SdlRenderer() override;

  Ptr<Texture> loadImage(const std::string& path) override;
  Ptr<Texture> uploadImage(const ImagePixels& image, const std::string& file) override;
  // Keeps the pixels in the texture and uploads them when it is first drawn.
  Ptr<Texture> keepImage(ImagePixels&& image, const std::string& file) override;
  // Pictures without alpha are converted and uploaded this many bytes of rows at a time.
  static constexpr size_t kUploadBandBytes = 256 * 1024;
  bool swapImagePixels(Texture& a, Texture& b) override;
  Ptr<Texture> renderText(const std::string& text, const std::string& fontPath, float size,
                          Color4B color) override;
  Ptr<Texture> createCanvas(int width, int height) override;

  bool saveScreenshot(const std::string& path) override;
  void setOutputSize(int width, int height) override;

  // Window: show the frame drawn since beginFrame.
  void present();
  SDL_Renderer* sdl() const { return ctx_->renderer; }
  bool supportsCustomBlend() const { return customBlend_; }
  // Output size in pixels.
  int outputWidth() const;
  int outputHeight() const;
  // Pixels of a canvas (null: the frame), top row first, straight from the target (a
  // canvas holds premultiplied colour). Empty on failure.
  std::vector<Color4B> readPixels(Texture* canvas);
  // SDL_RenderGeometry calls issued so far (batching shows here).
  unsigned long geometryCalls() const { return geometryCalls_; }
  // Where the software renderer lands an upright image drawn one texel a pixel (see
  // Renderer::snapToPixels; the benchmarks' wrapper asks it through this).
  bool snapToPixels(const Texture& texture, Quad& quad) const override;
  // The OpenGL window fills the pixels whose centres a quad covers; the software renderer
  // cuts corners to whole pixels.
  bool fillsPixelCentres() const override { return !software_; }

 protected:
  void onBeginFrame(Color4B clearColor) override;
  void onDrawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) override;
  void onFillRect(const Rect& rect, Color4B color) override;
  void onPushClip(const Rect& rect) override;
  void onPopClip() override;
  void onEndFrame() override;
  void onBeginCanvas(Texture* canvas) override;
  void onClearCanvas(Texture* canvas, Color4F color) override;
  void onEndCanvas() override;

 private:
  SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface);
  struct Target {
    SDL_Texture* texture;          // null: the window, or screen_ off-screen
    float scaleX, scaleY, height;  // design units to pixels; height in design units
    std::vector<SDL_Rect> clips;
  };
  void flush();
  void bindTarget(const Target& t);
  Target screenTarget() const;
  SDL_BlendMode modeFor(BlendFunc blend, bool premultiplied, bool* premultiplyVertex) const;
  Ptr<Texture> fromSurface(SDL_Surface* surface, const std::string& file);
  TTF_Font* font(const std::string& path, int px);
  SDL_Point toPixel(const Target& t, Vec2 p) const;
  void emit(SDL_Texture* tex, SDL_BlendMode mode, const SDL_Vertex (&v)[4], int texW, int texH);
  SDL_Texture* opaqueCopy(const SdlTexture& canvas);
  void pushQuad(const SDL_Vertex (&v)[4]);
  void standardCorners(SDL_Vertex (&v)[4]) const;
  // An upright image drawn one texel a pixel in software (or scaled, when all its texels
  // are alike), moved to the whole pixels its copy lands on; false when it is not drawn
  // that way or is there already.
  bool placeOnPixels(const Target& t, const Texture& texture, Quad& quad) const;
  bool needsSplit(const SDL_Vertex (&v)[4], int texW, int texH) const;
  std::pair<int, int> splitCount(const SDL_Vertex (&v)[4], int texW, int texH) const;
  void pushSplit(const SDL_Vertex (&v)[4], int texW, int texH);

  std::shared_ptr<RenderContext> ctx_;
  SDL_Surface* surface_ = nullptr;  // off-screen: the 1x1 surface the software renderer owns
  SDL_Texture* screen_ = nullptr;   // off-screen: the frame
  int screenW_ = 0, screenH_ = 0;
  bool customBlend_ = false;
  bool software_ = false;
  std::vector<Target> targets_;
  // The batch being collected.
  SDL_Texture* batchTex_ = nullptr;
  SDL_BlendMode batchMode_ = SDL_BLENDMODE_BLEND;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  unsigned long geometryCalls_ = 0;
  std::map<std::string, std::weak_ptr<Texture>> images_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

}  // namespace eng::sdl
