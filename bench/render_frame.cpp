// One frame of a busy scene (100 sprites, several of them full screen, a few images, some
// rotated, scaled, tinted and faded) drawn through the engine, against the same textured
// quads replayed by a bare SDL loop that calls SDL_RenderGeometry once per quad on the same
// SDL renderer. Both end with SDL_RenderFlush so the software renderer really draws.
//
//   build/render_frame                      # software renderer off-screen
//   xvfb-run -a build/render_frame          # also the window's renderer (OpenGL on Mesa)
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/sdl_capture.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/sprite.h"
#include "engine/render/sdl/sdl_renderer.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr int kSprites = 100;
constexpr int kFullScreen = 4;

using bench::Capture;

// The static local is filled by a lambda that runs once, on the first call, so the images are
// written a single time per process and later calls only return the path. The process id in the
// name keeps parallel runs apart.
fs::path imageDir() {
  static fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("mallday_bench_" + std::to_string(getpid()));
    fs::create_directories(d);
    // Backgrounds (opaque) and round, half-transparent-edged sprites of a few sizes.
    struct Img {
      const char* name;
      int w, h;
      bool round;
    } imgs[] = {{"bg.png", 1024, 768, false}, {"bg2.png", 1024, 768, false},
                {"ball.png", 96, 96, true},   {"box.png", 128, 160, false},
                {"star.png", 64, 64, true},   {"girl.png", 220, 360, true}};
    int k = 0;
    for (const auto& im : imgs) {
      SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, im.w, im.h, 32, SDL_PIXELFORMAT_RGBA32);
      auto* px = static_cast<Uint32*>(s->pixels);
      for (int y = 0; y < im.h; ++y)
        for (int x = 0; x < im.w; ++x) {
          // Offsets from the centre in units of half the size, so r reaches 1 at the middle of
          // each edge and images that aren't square get an ellipse.
          float dx = (x - im.w / 2.0f) / (im.w / 2.0f), dy = (y - im.h / 2.0f) / (im.h / 2.0f);
          float r = std::sqrt(dx * dx + dy * dy);
          // Opaque up to r = 0.875, then a linear fade to zero at r = 1. At r = 0.9375 the clamp
          // gets 0.5, and 127.5 is cut to 127.
          Uint8 a =
              im.round ? static_cast<Uint8>(std::clamp((1.0f - r) * 8, 0.0f, 1.0f) * 255) : 255;
          // The pitch is in bytes and px steps by 4-byte pixels, hence the division. Red wraps
          // past 255 for the later images: k = 4, x = 20 gives 260, stored as 4.
          px[y * (s->pitch / 4) + x] =
              SDL_MapRGBA(s->format, static_cast<Uint8>(60 * k + x % 64),
                          static_cast<Uint8>(200 - 30 * k), static_cast<Uint8>(y % 128 + 60), a);
        }
      IMG_SavePNG(s, (d / im.name).c_str());
      SDL_FreeSurface(s);
      ++k;
    }
    return d;
  }();
  return dir;
}

Ptr<Scene> busyScene() {
  const char* small[] = {"ball.png", "box.png", "star.png", "girl.png"};
  auto scene = Scene::create();
  for (int i = 0; i < kSprites; ++i) {
    Ptr<Sprite> s;
    if (i < kFullScreen) {
      s = Sprite::create((imageDir() / (i % 2 ? "bg2.png" : "bg.png")).string());
      s->setPosition(512, 384);
      // Only the bottom background is opaque; the others are blended over it across the whole
      // screen.
      if (i > 0) s->setOpacity(100);
    } else {
      // Sprites share an image in runs of 12, so the texture changes only at multiples of 12: i =
      // 12 to 23 use box.png, and i = 48 returns to ball.png.
      s = Sprite::create((imageDir() / small[(i / 12) % 4]).string());
      // Fixed multipliers scatter the sprites identically in every run: i = 11 lands at (43, 671).
      s->setPosition(static_cast<float>((i * 97) % 1024), static_cast<float>((i * 61) % 768));
      // The moduli overlap, so some sprites combine effects: i = 84 is rotated by 348, scaled and
      // faded, but not tinted.
      if (i % 3 == 0) s->setRotation(static_cast<float>(i * 17 % 360));
      if (i % 4 == 0) s->setScale(1.5f);
      if (i % 5 == 0) s->setColor({255, 200, 120});
      if (i % 7 == 0) s->setOpacity(180);
    }
    scene->addChild(s, 0);
  }
  return scene;
}

using bench::finish;
using bench::replay;

struct Setup {
  std::unique_ptr<sdl::SdlRenderer> renderer;
  SDL_Window* window = nullptr;
  // These hold raw SDL_Texture pointers, usable only while the textures they came from exist.
  std::vector<Capture::Item> quads;
  unsigned long callsPerFrame = 0;
};

// Builds the scene on `renderer`, draws one frame to capture its quads.
void prepare(Setup& s) {
  setLogEcho(false);
  Director& d = Director::get();
  d.reset();
  d.setFrameSize(Size(static_cast<float>(s.renderer->outputWidth()),
                      static_cast<float>(s.renderer->outputHeight())));
  Capture cap(*s.renderer);
  d.setRenderer(&cap);
  d.runWithScene(busyScene());
  d.tick(1.0f / 60);
  d.drawFrame();
  // The first draw stays outside the count; the difference across the second is the cost of one
  // repeated frame.
  unsigned long before = s.renderer->geometryCalls();
  d.drawFrame();
  s.callsPerFrame = s.renderer->geometryCalls() - before;
  cap.items.clear();
  d.drawFrame();
  s.quads = cap.items;
  // The Director still points at cap, a local, so it must be switched before this function
  // returns.
  d.setRenderer(s.renderer.get());
}

// Built on first use. Moving the Setup out of the lambda keeps the renderer at its heap address,
// so the pointer given to the Director stays valid.
Setup& offscreen() {
  static Setup s = [] {
    Setup x;
    x.renderer = sdl::SdlRenderer::offscreen(1024, 768);
    prepare(x);
    return x;
  }();
  return s;
}

// Makes one attempt only. After a failure renderer stays null, even if the window was created, so
// later calls return nullptr without retrying.
Setup* windowed() {
  static Setup s;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
    s.window = SDL_CreateWindow("bench", 0, 0, 1024, 768, SDL_WINDOW_HIDDEN);
    if (!s.window) return nullptr;
    SDL_Renderer* r = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (!r) return nullptr;
    s.renderer = sdl::SdlRenderer::forWindow(r);
    prepare(s);
  }
  return s.renderer ? &s : nullptr;
}

void label(benchmark::State& state, Setup& s, bool engine) {
  SDL_RendererInfo info;
  SDL_GetRendererInfo(s.renderer->sdl(), &info);
  state.SetLabel(std::string(info.name) + ", " + std::to_string(s.quads.size()) + " quads, " +
                 std::to_string(engine ? s.callsPerFrame : s.quads.size()) + " geometry calls");
}

void engineFrame(benchmark::State& state, Setup& s) {
  Director& d = Director::get();
  // Both setups share one Director, so the renderer is chosen again here. The loop never ticks,
  // which keeps the scene still between frames.
  d.setRenderer(s.renderer.get());
  for (auto _ : state) {
    d.drawFrame();
    finish(s.renderer->sdl());
  }
  label(state, s, true);
}

void bareFrame(benchmark::State& state, Setup& s, bool rectFriendly) {
  // replay ends with finish itself, so both loops pay for the same flush and pixel read.
  for (auto _ : state) replay(s.renderer->sdl(), s.quads, rectFriendly);
  label(state, s, false);
}

void BM_EngineFrame_Software(benchmark::State& state) { engineFrame(state, offscreen()); }
void BM_BareFrame_Software(benchmark::State& state) { bareFrame(state, offscreen(), false); }
void BM_BareFrameRectOrder_Software(benchmark::State& state) {
  bareFrame(state, offscreen(), true);
}
void BM_EngineFrame_Window(benchmark::State& state) {
  Setup* s = windowed();
  if (!s) return state.SkipWithError("no display (run under xvfb-run)");
  engineFrame(state, *s);
}
void BM_BareFrame_Window(benchmark::State& state) {
  Setup* s = windowed();
  if (!s) return state.SkipWithError("no display (run under xvfb-run)");
  bareFrame(state, *s, false);
}

}  // namespace

// Registration order matters: prepare resets the shared Director and gives it a new scene, so the
// software runs come before the windowed setup is built.
BENCHMARK(BM_EngineFrame_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrame_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrameRectOrder_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineFrame_Window)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFrame_Window)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
