#include "engine/render/sdl/sdl_renderer.h"

#include <SDL2/SDL_ttf.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Screenshots are written with stb's PNG writer over zlib's own compressor.
namespace {
unsigned char* deflateForPng(unsigned char* data, int length, int* outLength, int) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out &&
      compress2(out, &size, data, static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) == Z_OK) {
    *outLength = static_cast<int>(size);
    return out;
  }
  std::free(out);
  return nullptr;
}
}  // namespace
#define STBIW_ZLIB_COMPRESS deflateForPng
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/render/texture_cache.h"

namespace eng::sdl {

namespace {

constexpr float kDesignW = 1024, kDesignH = 768;

SDL_BlendFactor toSdl(BlendFactor f, bool srcSide, bool premultiplied) {
  switch (f) {
    case BlendFactor::Zero:
      return SDL_BLENDFACTOR_ZERO;
    case BlendFactor::One:
      // "One" on the source side stands for a premultiplied source: with straight texels
      // that is the source alpha.
      return srcSide && !premultiplied ? SDL_BLENDFACTOR_SRC_ALPHA : SDL_BLENDFACTOR_ONE;
    case BlendFactor::SrcAlpha:
      return SDL_BLENDFACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
      return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha:
      return SDL_BLENDFACTOR_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
      return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
    case BlendFactor::DstColor:
      return SDL_BLENDFACTOR_DST_COLOR;
    case BlendFactor::OneMinusSrcColor:
      return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
  }
  return SDL_BLENDFACTOR_ONE;
}

bool validImage(const ImagePixels& image) {
  return image.width > 0 && image.height > 0 &&
         image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
}

SDL_Texture* textureOfSurface(SDL_Renderer* renderer, SDL_Surface* surface) {
  if (!surface) return nullptr;
  SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer, surface);
  SDL_FreeSurface(surface);
  if (!tex) return nullptr;
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return tex;
}

// In software an image without an alpha channel is handed over as 32-bit RGB with the unused byte
// zero: the format SDL's renderers pick for any picture without alpha (so it blends the same way),
// with the texels SDL's own conversion would give, and uploaded without SDL's slow per-pixel
// conversion (a whole background costs a few milliseconds less a scene). It is packed a band
// of rows at a time, so that no third copy of the picture is made beside its decoded pixels
// and the texture (a background of the 2x set is 16 MB).
SDL_Texture* uploadRgb(SDL_Renderer* renderer, const ImagePixels& image) {
  SDL_Texture* tex = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
  if (!tex) return nullptr;
  const size_t rowPixels = static_cast<size_t>(image.width);
  const int rows = static_cast<int>(std::clamp<size_t>(
      SdlRenderer::kUploadBandBytes / (rowPixels * 4), 1, static_cast<size_t>(image.height)));
  std::vector<uint32_t> band(rowPixels * rows);
  const uint8_t* p = image.rgba.data();
  for (int y = 0; y < image.height; y += rows) {
    const int n = std::min(rows, image.height - y);
    for (size_t i = 0; i < rowPixels * n; ++i, p += 4)
      band[i] = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[2]};
    const SDL_Rect part{0, y, image.width, n};
    if (SDL_UpdateTexture(tex, &part, band.data(), image.width * 4) != 0) {
      SDL_DestroyTexture(tex);
      return nullptr;
    }
  }
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  return tex;
}

// The SDL texture of decoded pixels (valid ones). The decoder keeps RGBA bytes in memory order
// (alpha 255 in a picture without alpha). A renderer that takes them as they are (OpenGL) gets
// every image so: nothing is converted or copied on the way, and a picture without alpha shows
// and blends the same as with the format uploadRgb gives it.
SDL_Texture* uploadPixels(const RenderContext& ctx, const ImagePixels& image) {
  if (!image.alphaChannel && !ctx.takesRgba) return uploadRgb(ctx.renderer, image);
  return textureOfSurface(
      ctx.renderer, SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.rgba.data()),
                                                       image.width, image.height, 32,
                                                       image.width * 4, SDL_PIXELFORMAT_RGBA32));
}

bool ensureTtf() {
  if (TTF_WasInit()) return true;
  return TTF_Init() == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
SdlTexture::SdlTexture(std::shared_ptr<RenderContext> ctx, SDL_Texture* tex, int w, int h,
                       std::string file, bool premultiplied)
    : ctx_(std::move(ctx)), tex_(tex), premultiplied_(premultiplied) {
  setPixelSize(w, h);
  file_ = std::move(file);
}

SDL_Texture* SdlTexture::sdl() const {
  if (kept_) {
    std::shared_ptr<ImagePixels> pixels = std::move(kept_);
    if (ctx_->alive) tex_ = uploadPixels(*ctx_, *pixels);
    // Freeing a picture's pixels costs the frame too: the first frame leaves it until after.
    afterFirstFrame([pixels = std::move(pixels)] {});
  }
  return tex_;
}

SdlTexture::~SdlTexture() {
  if (alphaless_ && ctx_->alive) SDL_DestroyTexture(alphaless_);
  if (tex_ && ctx_->alive) SDL_DestroyTexture(tex_);
}

// ---------------------------------------------------------------------------------------
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, SDL_Surface* surface)
    : ctx_(std::make_shared<RenderContext>()), surface_(surface) {
  ctx_->renderer = renderer;
  SDL_RendererInfo info;
  const bool known = SDL_GetRendererInfo(renderer, &info) == 0;
  software_ = known && (info.flags & SDL_RENDERER_SOFTWARE);
  for (Uint32 i = 0; known && !software_ && i < info.num_texture_formats; ++i)
    ctx_->takesRgba = ctx_->takesRgba || info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32;
  // Probe custom blend modes once on a throwaway texture.
  if (SDL_Texture* probe =
          SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
    SDL_BlendMode m = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    customBlend_ = SDL_SetTextureBlendMode(probe, m) == 0;
    SDL_DestroyTexture(probe);
  }
  vertices_.reserve(4 * 256);
  indices_.reserve(6 * 256);
}

std::unique_ptr<SdlRenderer> SdlRenderer::forWindow(SDL_Renderer* renderer) {
  return std::unique_ptr<SdlRenderer>(new SdlRenderer(renderer, nullptr));
}

std::unique_ptr<SdlRenderer> SdlRenderer::offscreen(int width, int height) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!surface) return nullptr;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(renderer, surface));
  r->setOutputSize(width, height);
  if (!r->screen_) return nullptr;
  return r;
}

SdlRenderer::~SdlRenderer() {
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (screen_) SDL_DestroyTexture(screen_);
  // Destroying the renderer frees every texture it made; textures still held by nodes
  // must not free theirs afterwards.
  SDL_DestroyRenderer(ctx_->renderer);
  ctx_->alive = false;
  ctx_->renderer = nullptr;
  if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::setOutputSize(int width, int height) {
  if (!surface_) return;  // a window's output follows the window
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (screen_ && width == screenW_ && height == screenH_) return;
  flush();
  SDL_Texture* screen = SDL_CreateTexture(ctx_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, width, height);
  if (!screen) {
    log("renderer: no %dx%d frame: %s", width, height, SDL_GetError());
    return;
  }
  if (screen_) SDL_DestroyTexture(screen_);
  screen_ = screen;
  screenW_ = width;
  screenH_ = height;
  SDL_SetRenderTarget(ctx_->renderer, screen_);
  SDL_SetRenderDrawColor(ctx_->renderer, 0, 0, 0, 255);
  SDL_RenderClear(ctx_->renderer);
  targets_.clear();
}

int SdlRenderer::outputWidth() const {
  if (screen_) return screenW_;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(ctx_->renderer, &w, &h);
  return w;
}

int SdlRenderer::outputHeight() const {
  if (screen_) return screenH_;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(ctx_->renderer, &w, &h);
  return h;
}

// ---- resources ------------------------------------------------------------------------

Ptr<Texture> SdlRenderer::fromSurface(SDL_Surface* surface, const std::string& file) {
  if (!surface) return nullptr;
  const int w = surface->w, h = surface->h;
  SDL_Texture* tex = textureOfSurface(ctx_->renderer, surface);
  if (!tex) return nullptr;
  return std::make_shared<SdlTexture>(ctx_, tex, w, h, file, false);
}

Ptr<Texture> SdlRenderer::loadImage(const std::string& path) {
  auto it = images_.find(path);
  if (it != images_.end()) {
    if (auto alive = it->second.lock()) return alive;
  }
  // The caller logs a failure: no line here, so a missing image is logged once.
  Ptr<Texture> tex = Renderer::loadImage(path);
  if (tex) images_[path] = tex;
  return tex;
}

Ptr<Texture> SdlRenderer::uploadImage(const ImagePixels& image, const std::string& file) {
  if (!validImage(image)) return nullptr;
  SDL_Texture* tex = uploadPixels(*ctx_, image);
  if (!tex) return nullptr;
  return std::make_shared<SdlTexture>(ctx_, tex, image.width, image.height, file, false);
}

Ptr<Texture> SdlRenderer::keepImage(ImagePixels&& image, const std::string& file) {
  if (!validImage(image)) return nullptr;
  auto texture =
      std::make_shared<SdlTexture>(ctx_, nullptr, image.width, image.height, file, false);
  texture->kept_ = std::make_unique<ImagePixels>(std::move(image));
  return texture;
}

bool SdlRenderer::swapImagePixels(Texture& a, Texture& b) {
  auto* x = dynamic_cast<SdlTexture*>(&a);
  auto* y = dynamic_cast<SdlTexture*>(&b);
  if (!x || !y || x->ctx_ != ctx_ || y->ctx_ != ctx_) return false;
  flush();  // the batch may name either SDL texture
  std::swap(x->tex_, y->tex_);
  std::swap(x->kept_, y->kept_);
  std::swap(x->premultiplied_, y->premultiplied_);
  std::swap(x->alphaless_, y->alphaless_);
  std::swap(x->changed_, y->changed_);
  return true;
}

TTF_Font* SdlRenderer::font(const std::string& path, int px) {
  auto key = std::make_pair(path, px);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* font = TTF_OpenFont(path.c_str(), px);
  if (font) fonts_[key] = font;
  return font;
}

Ptr<Texture> SdlRenderer::renderText(const std::string& text, const std::string& fontPath,
                                     float size, Color4B color) {
  if (text.empty() || !ensureTtf()) return nullptr;
  int px = std::max(1, static_cast<int>(std::lround(size)));
  TTF_Font* font1x = font(fontPath, px);
  if (!font1x) return nullptr;
  SDL_Color c{color.r, color.g, color.b, color.a};
  // Wrap length 0: lines break at newlines only.
  Ptr<Texture> tex = fromSurface(TTF_RenderUTF8_Blended_Wrapped(font1x, text.c_str(), c, 0), "");
  if (!tex || imageSet() != 2) return tex;
  // With the 2x images, text is drawn at twice the size too, in the box the 1x text takes,
  // so that a label's size does not depend on the set.
  TTF_Font* font2x = font(fontPath, 2 * px);
  Ptr<Texture> sharp =
      font2x ? fromSurface(TTF_RenderUTF8_Blended_Wrapped(font2x, text.c_str(), c, 0), "")
             : nullptr;
  if (!sharp) return tex;
  auto* t = static_cast<SdlTexture*>(sharp.get());
  t->scale_ = static_cast<float>(t->pixelWidth()) / static_cast<float>(std::max(1, tex->width()));
  t->width_ = tex->width();
  t->height_ = tex->height();
  return sharp;
}

Ptr<Texture> SdlRenderer::createCanvas(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  // With the 2x images a canvas has two pixels a design unit too, so that what is drawn
  // into it (the spa's face) keeps its detail.
  const int scale = imageSet() == 2 ? 2 : 1;
  SDL_Texture* tex = SDL_CreateTexture(ctx_->renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, width * scale, height * scale);
  if (!tex) {
    log("renderer: no %dx%d canvas: %s", width, height, SDL_GetError());
    return nullptr;
  }
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  flush();
  SDL_SetRenderTarget(ctx_->renderer, tex);
  SDL_SetRenderDrawColor(ctx_->renderer, 0, 0, 0, 0);
  SDL_RenderClear(ctx_->renderer);
  if (!targets_.empty())
    bindTarget(targets_.back());
  else
    SDL_SetRenderTarget(ctx_->renderer, screen_);
  auto canvas = std::make_shared<SdlTexture>(ctx_, tex, width * scale, height * scale, "", true);
  canvas->setContentScale(static_cast<float>(scale));
  return canvas;
}

// ---- drawing --------------------------------------------------------------------------

SdlRenderer::Target SdlRenderer::screenTarget() const {
  int w = outputWidth(), h = outputHeight();
  return Target{screen_, w / kDesignW, h / kDesignH, kDesignH, {}};
}

void SdlRenderer::bindTarget(const Target& t) {
  SDL_SetRenderTarget(ctx_->renderer, t.texture ? t.texture : screen_);
  if (t.clips.empty())
    SDL_RenderSetClipRect(ctx_->renderer, nullptr);
  else
    SDL_RenderSetClipRect(ctx_->renderer, &t.clips.back());
}

void SdlRenderer::onBeginFrame(Color4B clearColor) {
  flush();
  targets_.clear();
  targets_.push_back(screenTarget());
  bindTarget(targets_.back());
  SDL_SetRenderDrawColor(ctx_->renderer, clearColor.r, clearColor.g, clearColor.b, 255);
  SDL_RenderClear(ctx_->renderer);
}

SDL_BlendMode SdlRenderer::modeFor(BlendFunc blend, bool premultiplied,
                                   bool* premultiplyVertex) const {
  using F = BlendFactor;
  *premultiplyVertex = false;
  if (blend.dst == F::Zero && (blend.src == F::One || blend.src == F::SrcAlpha)) {
    // Overwrite: what the quad shows replaces what was there, alpha included.
    *premultiplyVertex = true;
    return SDL_BLENDMODE_NONE;
  }
  if (blend.dst == F::OneMinusSrcAlpha && (blend.src == F::One || blend.src == F::SrcAlpha)) {
    if (premultiplied && blend.src == F::One && customBlend_)
      return SDL_ComposeCustomBlendMode(
          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
          SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    return SDL_BLENDMODE_BLEND;
  }
  if (blend.dst == F::One && (blend.src == F::One || blend.src == F::SrcAlpha))
    return SDL_BLENDMODE_ADD;
  if (blend.src == F::DstColor && blend.dst == F::Zero) return SDL_BLENDMODE_MOD;
  if (blend.src == F::DstColor && blend.dst == F::OneMinusSrcAlpha) return SDL_BLENDMODE_MUL;
  if (customBlend_) {
    SDL_BlendFactor s = toSdl(blend.src, true, premultiplied);
    SDL_BlendFactor d = toSdl(blend.dst, false, premultiplied);
    SDL_BlendFactor sa = toSdl(blend.src, false, premultiplied);
    return SDL_ComposeCustomBlendMode(s, d, SDL_BLENDOPERATION_ADD, sa, d, SDL_BLENDOPERATION_ADD);
  }
  // Software without custom modes: the nearest built-in one. A source that is wiped
  // ({Zero, ...}) still takes the destination's alpha away under the quad.
  if (blend.src == F::Zero) {
    *premultiplyVertex = true;
    return SDL_BLENDMODE_NONE;
  }
  return blend.dst == F::One ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
}

void SdlRenderer::flush() {
  if (vertices_.empty()) return;
  if (batchTex_) SDL_SetTextureBlendMode(batchTex_, batchMode_);
  SDL_RenderGeometry(ctx_->renderer, batchTex_, vertices_.data(),
                     static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  ++geometryCalls_;
  vertices_.clear();
  indices_.clear();
}

void SdlRenderer::onDrawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) {
  if (targets_.empty()) {
    targets_.push_back(screenTarget());
    bindTarget(targets_.back());
  }
  const SdlTexture* tex = nullptr;
  if (texture) {
    tex = dynamic_cast<const SdlTexture*>(texture);
    if (!tex || tex->context() != ctx_.get()) return;  // not one of ours
  }
  bool pmVertex = false;
  SDL_BlendMode mode = modeFor(blend, tex && tex->premultiplied(), &pmVertex);
  SDL_Texture* sdlTex = tex ? tex->sdl() : nullptr;
  if (tex && !sdlTex) return;  // its pixels could not be uploaded
  if (!sdlTex) {
    // Untextured quads blend by their colour alone.
    if (mode != SDL_BLENDMODE_NONE && mode != SDL_BLENDMODE_ADD) mode = SDL_BLENDMODE_BLEND;
  }

  const Target& t = targets_.back();
  if (software_ && texture) {
    Quad placed = quad;
    if (placeOnPixels(t, *texture, placed)) return onDrawQuad(texture, placed, blend);
  }
  SDL_Vertex out[4];
  for (int i = 0; i < 4; ++i) {
    const Vertex& v = quad.v[i];
    out[i].position.x = v.pos.x * t.scaleX;
    out[i].position.y = (t.height - v.pos.y) * t.scaleY;
    out[i].tex_coord.x = v.uv.x;
    out[i].tex_coord.y = v.uv.y;
    if (pmVertex) {
      unsigned a = v.color.a;
      out[i].color = SDL_Color{static_cast<Uint8>(v.color.r * a / 255),
                               static_cast<Uint8>(v.color.g * a / 255),
                               static_cast<Uint8>(v.color.b * a / 255), v.color.a};
    } else {
      out[i].color = SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a};
    }
  }
  if (software_) standardCorners(out);
  // Splitting counts texels: a 2x image is split as finely as its pixels need.
  int tw = tex ? tex->pixelWidth() : 0, th = tex ? tex->pixelHeight() : 0;

  if (software_ && tex && tex->premultiplied() && mode == SDL_BLENDMODE_BLEND &&
      blend.src == BlendFactor::One) {
    // A canvas holds premultiplied colour: c + dst * (1 - a), in two built-in passes. MUL
    // with the colour taken away leaves dst * (1 - a); ADD of an alpha-less copy of the
    // canvas (alpha counts as one) then adds c.
    if (SDL_Texture* copy = opaqueCopy(*tex)) {
      SDL_Vertex keep[4], add[4];
      for (int i = 0; i < 4; ++i) {
        keep[i] = add[i] = out[i];
        keep[i].color = SDL_Color{0, 0, 0, out[i].color.a};
      }
      emit(sdlTex, SDL_BLENDMODE_MUL, keep, tw, th);
      emit(copy, SDL_BLENDMODE_ADD, add, tw, th);
      return;
    }
  }
  emit(sdlTex, mode, out, tw, th);
}

void SdlRenderer::emit(SDL_Texture* tex, SDL_BlendMode mode, const SDL_Vertex (&v)[4], int texW,
                       int texH) {
  if (!vertices_.empty() && (tex != batchTex_ || mode != batchMode_)) flush();
  batchTex_ = tex;
  batchMode_ = mode;
  if (!tex) SDL_SetRenderDrawBlendMode(ctx_->renderer, mode);
  if (software_ && tex && needsSplit(v, texW, texH))
    pushSplit(v, texW, texH);
  else
    pushQuad(v);
}

SDL_Texture* SdlRenderer::opaqueCopy(const SdlTexture& canvas) {
  SdlTexture& c = const_cast<SdlTexture&>(canvas);
  if (!c.alphaless_) {
    c.alphaless_ = SDL_CreateTexture(ctx_->renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, c.pixelWidth(), c.pixelHeight());
    if (!c.alphaless_) return nullptr;
    SDL_SetTextureScaleMode(c.alphaless_, SDL_ScaleModeLinear);
    c.changed_ = true;
  }
  if (c.changed_) {
    flush();
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(c.alphaless_, nullptr, &pixels, &pitch) != 0) return nullptr;
    SDL_SetRenderTarget(ctx_->renderer, c.sdl());
    SDL_RenderReadPixels(ctx_->renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels, pitch);
    SDL_UnlockTexture(c.alphaless_);
    if (!targets_.empty()) bindTarget(targets_.back());
    c.changed_ = false;
  }
  return c.alphaless_;
}

// The two triangles share the diagonal from bottom right to top left: the software
// renderer then recognises an upright quad as a rectangle and copies it.
void SdlRenderer::pushQuad(const SDL_Vertex (&v)[4]) {
  int base = static_cast<int>(vertices_.size());
  vertices_.insert(vertices_.end(), v, v + 4);
  for (int i : {1, 2, 3, 1, 3, 0}) indices_.push_back(base + i);
}

// An upright quad turned by 180 degrees or mirrored by a negative scale: the same picture
// with its corners in the usual order (bottom left first, on screen), the turn carried by
// the texture co-ordinates, which the software renderer copies as a rectangle.
void SdlRenderer::standardCorners(SDL_Vertex (&v)[4]) const {
  auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
  bool upright = same(v[0].position.y, v[1].position.y) && same(v[2].position.y, v[3].position.y) &&
                 same(v[0].position.x, v[3].position.x) && same(v[1].position.x, v[2].position.x);
  if (!upright) return;
  // SDL only sees a rectangle where the corners agree exactly.
  v[1].position.y = v[0].position.y;
  v[3].position.y = v[2].position.y;
  v[3].position.x = v[0].position.x;
  v[2].position.x = v[1].position.x;
  bool mirroredX = v[0].position.x > v[1].position.x;
  bool mirroredY = v[0].position.y < v[3].position.y;  // screen y grows downwards
  if (mirroredX) {
    std::swap(v[0], v[1]);
    std::swap(v[2], v[3]);
  }
  if (mirroredY) {
    std::swap(v[0], v[3]);
    std::swap(v[1], v[2]);
  }
}

// The software renderer copies an upright, evenly tinted quad as a rectangle: from its
// top-left vertex it takes the corner and the size (bottom-right minus top-left) in float,
// each cut to a whole pixel towards zero, and the texels from the texture co-ordinates
// times the texture's size. An image meant one texel a pixel is drawn here on the whole
// pixels of that corner, at its texels' size: the same pixels as SDL's copy, except that a
// size a float's rounding left a hair short of whole (an image sliding by at 1002.67 and
// 2282.67) no longer squeezes it by a pixel.
bool SdlRenderer::placeOnPixels(const Target& t, const Texture& texture, Quad& q) const {
  if (!software_ || !isPlainRectangle(q)) return false;
  const auto* tex = dynamic_cast<const SdlTexture*>(&texture);
  if (!tex || tex->context() != ctx_.get()) return false;
  const Vertex &bl = q.v[0], &br = q.v[1], &tl = q.v[3];
  // Target pixels, y down, as onDrawQuad gives them to SDL.
  const float left = bl.pos.x * t.scaleX, right = br.pos.x * t.scaleX;
  const float top = (t.height - tl.pos.y) * t.scaleY, bottom = (t.height - bl.pos.y) * t.scaleY;
  const float width = right - left, height = bottom - top;
  // In its own orientation, within reach of an int (a corner that is not a number fails).
  constexpr float kFar = 1 << 20;
  if (!(width > 0 && height > 0 && std::fabs(left) < kFar && std::fabs(top) < kFar &&
        width < kFar && height < kFar))
    return false;
  // Texels, rows from the top: whole numbers exactly, within the texture.
  const float tw = static_cast<float>(tex->pixelWidth());
  const float th = static_cast<float>(tex->pixelHeight());
  const float u0 = tl.uv.x * tw, u1 = br.uv.x * tw, v0 = tl.uv.y * th, v1 = br.uv.y * th;
  auto whole = [](float f) { return f == std::floor(f); };
  if (!(u0 >= 0 && v0 >= 0 && u1 <= tw && v1 <= th && u1 > u0 && v1 > v0)) return false;
  const bool oneToOne =
      std::fabs(width - (u1 - u0)) <= 1e-3f && std::fabs(height - (v1 - v0)) <= 1e-3f;
  const int x = static_cast<int>(left), y = static_cast<int>(top);
  int w = 0, h = 0;
  if (oneToOne && whole(u0) && whole(u1) && whole(v0) && whole(v1)) {
    w = static_cast<int>(u1 - u0);
    h = static_cast<int>(v1 - v0);
  } else {
    // Scaled, SDL stretches the texels onto its whole pixels: where every texel is alike,
    // the same colour whatever is stretched, so the quad can go there as SDL would put it.
    // Not when the cut size gives back the texels' own size: SDL then copies instead of
    // stretching, by other arithmetic.
    const Coverage* cov = texture.coverage();
    if (!cov || !cov->uniform) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    if (w <= 0 || h <= 0 ||
        (std::fabs(static_cast<float>(w) - (u1 - u0)) <= 1 &&
         std::fabs(static_cast<float>(h) - (v1 - v0)) <= 1))
      return false;
  }
  if (static_cast<float>(x) == left && static_cast<float>(y) == top &&
      width == static_cast<float>(w) && height == static_cast<float>(h))
    return false;  // already there
  const float x0 = static_cast<float>(x) / t.scaleX, x1 = static_cast<float>(x + w) / t.scaleX;
  const float yTop = t.height - static_cast<float>(y) / t.scaleY;
  const float yBottom = t.height - static_cast<float>(y + h) / t.scaleY;
  // The placed quad must give back those whole pixels exactly.
  if (x0 * t.scaleX != static_cast<float>(x) || x1 * t.scaleX != static_cast<float>(x + w) ||
      (t.height - yTop) * t.scaleY != static_cast<float>(y) ||
      (t.height - yBottom) * t.scaleY != static_cast<float>(y + h))
    return false;
  q.v[0].pos = {x0, yBottom};
  q.v[1].pos = {x1, yBottom};
  q.v[2].pos = {x1, yTop};
  q.v[3].pos = {x0, yTop};
  return true;
}

bool SdlRenderer::snapToPixels(const Texture& texture, Quad& quad) const {
  return placeOnPixels(screenTarget(), texture, quad);
}

// SDL's software triangle filler fails on large textured triangles (a turned background
// crashes it), so a turned quad that is large on screen or in its texture is drawn as a
// grid of small ones. Upright quads are copied as rectangles and need no grid.
bool SdlRenderer::needsSplit(const SDL_Vertex (&v)[4], int texW, int texH) const {
  auto same = [](float a, float b) { return std::fabs(a - b) < 0.01f; };
  bool upright = same(v[0].position.y, v[1].position.y) && same(v[2].position.y, v[3].position.y) &&
                 same(v[0].position.x, v[3].position.x) && same(v[1].position.x, v[2].position.x);
  // Only in its own orientation (a mirrored image is fine: that is in the texture co-ordinates).
  if (upright && v[0].position.x < v[1].position.x && v[0].position.y > v[3].position.y)
    return false;
  return splitCount(v, texW, texH).first * splitCount(v, texW, texH).second > 1;
}

std::pair<int, int> SdlRenderer::splitCount(const SDL_Vertex (&v)[4], int texW, int texH) const {
  constexpr float kPiece = 256;
  auto len = [](SDL_FPoint a, SDL_FPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
  float across = std::max({len(v[0].position, v[1].position), len(v[3].position, v[2].position),
                           std::fabs(v[1].tex_coord.x - v[0].tex_coord.x) * texW,
                           std::fabs(v[1].tex_coord.y - v[0].tex_coord.y) * texH});
  float up = std::max({len(v[0].position, v[3].position), len(v[1].position, v[2].position),
                       std::fabs(v[3].tex_coord.y - v[0].tex_coord.y) * texH,
                       std::fabs(v[3].tex_coord.x - v[0].tex_coord.x) * texW});
  auto pieces = [&](float l) { return std::clamp(static_cast<int>(std::ceil(l / kPiece)), 1, 64); };
  return {pieces(across), pieces(up)};
}

void SdlRenderer::pushSplit(const SDL_Vertex (&v)[4], int texW, int texH) {
  auto [nu, nv] = splitCount(v, texW, texH);
  auto mix = [](SDL_FPoint a, SDL_FPoint b, float f) {
    return SDL_FPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
  };
  // Bilinear over the corners: bottom-left 0, bottom-right 1, top-right 2, top-left 3.
  auto at = [&](float fu, float fv) {
    SDL_Vertex out = v[0];
    out.position =
        mix(mix(v[0].position, v[1].position, fu), mix(v[3].position, v[2].position, fu), fv);
    out.tex_coord =
        mix(mix(v[0].tex_coord, v[1].tex_coord, fu), mix(v[3].tex_coord, v[2].tex_coord, fu), fv);
    return out;
  };
  for (int j = 0; j < nv; ++j)
    for (int i = 0; i < nu; ++i) {
      float u0 = static_cast<float>(i) / nu, u1 = static_cast<float>(i + 1) / nu;
      float v0 = static_cast<float>(j) / nv, v1 = static_cast<float>(j + 1) / nv;
      SDL_Vertex piece[4] = {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
      pushQuad(piece);
    }
}

void SdlRenderer::onFillRect(const Rect& rect, Color4B color) {
  Quad q;
  Vec2 corners[4] = {{rect.minX(), rect.minY()},
                     {rect.maxX(), rect.minY()},
                     {rect.maxX(), rect.maxY()},
                     {rect.minX(), rect.maxY()}};
  for (int i = 0; i < 4; ++i) q.v[i] = Vertex{corners[i], {0, 0}, color};
  onDrawQuad(nullptr, q, BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha});
}

SDL_Point SdlRenderer::toPixel(const Target& t, Vec2 p) const {
  return SDL_Point{static_cast<int>(std::lround(p.x * t.scaleX)),
                   static_cast<int>(std::lround((t.height - p.y) * t.scaleY))};
}

void SdlRenderer::onPushClip(const Rect& rect) {
  flush();
  if (targets_.empty()) targets_.push_back(screenTarget());
  Target& t = targets_.back();
  SDL_Point a = toPixel(t, {rect.minX(), rect.maxY()});
  SDL_Point b = toPixel(t, {rect.maxX(), rect.minY()});
  SDL_Rect r{a.x, a.y, std::max(0, b.x - a.x), std::max(0, b.y - a.y)};
  if (!t.clips.empty()) {
    SDL_Rect both;
    if (!SDL_IntersectRect(&r, &t.clips.back(), &both)) both = SDL_Rect{0, 0, 0, 0};
    r = both;
  }
  t.clips.push_back(r);
  bindTarget(t);
}

void SdlRenderer::onPopClip() {
  flush();
  if (targets_.empty() || targets_.back().clips.empty()) return;
  targets_.back().clips.pop_back();
  bindTarget(targets_.back());
}

void SdlRenderer::onEndFrame() {
  flush();
  targets_.resize(std::min<size_t>(targets_.size(), 1));
  if (!targets_.empty()) {
    targets_.back().clips.clear();
    bindTarget(targets_.back());
  }
}

void SdlRenderer::present() {
  flush();
  if (!screen_) SDL_RenderPresent(ctx_->renderer);
}

void SdlRenderer::onBeginCanvas(Texture* canvas) {
  auto* tex = dynamic_cast<SdlTexture*>(canvas);
  flush();
  if (targets_.empty()) targets_.push_back(screenTarget());
  if (!tex || tex->context() != ctx_.get()) {
    // Not a canvas of ours: keep the nesting balanced and draw nowhere.
    targets_.push_back(Target{nullptr, 0, 0, 0, {SDL_Rect{0, 0, 0, 0}}});
    bindTarget(targets_.back());
    return;
  }
  tex->changed_ = true;
  const float scale = tex->contentScale();
  targets_.push_back(Target{tex->sdl(), scale, scale, static_cast<float>(tex->height()), {}});
  bindTarget(targets_.back());
}

void SdlRenderer::onEndCanvas() {
  flush();
  if (targets_.size() > 1) targets_.pop_back();
  if (!targets_.empty()) bindTarget(targets_.back());
}

void SdlRenderer::onClearCanvas(Texture* canvas, Color4F color) {
  auto* tex = dynamic_cast<SdlTexture*>(canvas);
  if (!tex || tex->context() != ctx_.get()) return;
  flush();
  auto clamp = [](float f) {
    return static_cast<Uint8>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
  };
  float a = std::clamp(color.a, 0.0f, 1.0f);
  SDL_SetRenderTarget(ctx_->renderer, tex->sdl());
  SDL_RenderSetClipRect(ctx_->renderer, nullptr);
  tex->changed_ = true;
  // Canvases hold premultiplied colour.
  SDL_SetRenderDrawColor(ctx_->renderer, clamp(color.r * a), clamp(color.g * a), clamp(color.b * a),
                         clamp(a));
  SDL_RenderClear(ctx_->renderer);
  if (!targets_.empty())
    bindTarget(targets_.back());
  else
    SDL_SetRenderTarget(ctx_->renderer, screen_);
}

// ---- output ---------------------------------------------------------------------------

bool SdlRenderer::saveScreenshot(const std::string& path) {
  flush();
  int w = outputWidth(), h = outputHeight();
  if (w <= 0 || h <= 0) return false;
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  if (!shot) return false;
  SDL_SetRenderTarget(ctx_->renderer, screen_);
  stbi_write_force_png_filter = 4;  // one filter for every row: not five tried a row
  const bool read = SDL_RenderReadPixels(ctx_->renderer, nullptr, SDL_PIXELFORMAT_RGB24,
                                         shot->pixels, shot->pitch) == 0;
  const bool ok = read && stbi_write_png(path.c_str(), w, h, 3, shot->pixels, shot->pitch) != 0;
  if (!read)
    log("screenshot: cannot read the screen: %s", SDL_GetError());
  else if (!ok)
    log("screenshot: cannot write %s", path.c_str());
  SDL_FreeSurface(shot);
  if (!targets_.empty()) bindTarget(targets_.back());
  return ok;
}

std::vector<Color4B> SdlRenderer::readPixels(Texture* canvas) {
  flush();
  SDL_Texture* target = screen_;
  int w = outputWidth(), h = outputHeight();
  if (canvas) {
    auto* tex = dynamic_cast<SdlTexture*>(canvas);
    if (!tex || tex->context() != ctx_.get() || !tex->premultiplied()) return {};
    target = tex->sdl();
    w = tex->pixelWidth();
    h = tex->pixelHeight();
  }
  std::vector<Color4B> out(static_cast<size_t>(w) * h);
  SDL_SetRenderTarget(ctx_->renderer, target);
  // RGBA bytes in memory order: the layout of Color4B.
  int rc = SDL_RenderReadPixels(ctx_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), w * 4);
  if (!targets_.empty())
    bindTarget(targets_.back());
  else
    SDL_SetRenderTarget(ctx_->renderer, screen_);
  if (rc != 0) out.clear();
  return out;
}

}  // namespace eng::sdl
