// The window build: one resizable window, its renderer, input and a 60 Hz frame loop.
#include <SDL2/SDL.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/app/application.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/platform/sdl/x11_watch.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/render/texture_cache.h"
#include "engine/runner/recorder.h"

namespace eng::sdl {

namespace {

// As near to the start of the process as a library can get: static initialisation.
const auto kProcessStart = std::chrono::steady_clock::now();

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

SDL_Renderer* createRenderer(SDL_Window* window) {
  // OpenGL first (Mesa's software driver under Xvfb), then whatever SDL offers, then the
  // software renderer. SDL_RENDER_DRIVER in the environment chooses otherwise.
  int n = SDL_GetHint(SDL_HINT_RENDER_DRIVER) ? 0 : SDL_GetNumRenderDrivers();
  for (int i = 0; i < n; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl") {
      if (SDL_Renderer* r =
              SDL_CreateRenderer(window, i, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE))
        return r;
    }
  }
  if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE)) return r;
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

// MALLDAY_QUIT_AFTER: seconds the window runs before it quits; 0 when unset or invalid
// (logged).
double quitAfterSeconds() {
  const char* text = std::getenv("MALLDAY_QUIT_AFTER");
  if (!text || !text[0]) return 0;
  double seconds = 0;
  const char* end = text + std::strlen(text);
  auto r = std::from_chars(text, end, seconds);
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(seconds) || seconds <= 0) {
    log("window: MALLDAY_QUIT_AFTER=%s is not a number of seconds above 0: ignored", text);
    return 0;
  }
  return seconds;
}

bool isBackKey(SDL_Keycode k) {
  return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK;
}

// Full screen at the desktop's own size: no change of video mode, and leaving it gives back
// the window at its size. Only F11 switches; Escape stays the game's back key, so that a
// child cannot leave full screen by accident.
constexpr Uint32 kFullscreen = SDL_WINDOW_FULLSCREEN_DESKTOP;
constexpr SDL_Keycode kFullscreenKey = SDLK_F11;

bool isFullscreen(SDL_Window* window) { return (SDL_GetWindowFlags(window) & kFullscreen) != 0; }

}  // namespace

int runWindow(const Options& options, const std::function<void()>& launch) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches come as touches, not as a mouse
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // SDL queues its own state changes too; it does so by default only for a driver it
  // picked itself.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    log("window: no video: %s", SDL_GetError());
    return 1;
  }
  watchX11Connection();
  int w = options.frameW > 0 ? options.frameW : 1024;
  int h = options.frameH > 0 ? options.frameH : 768;
  SDL_Window* window =
      SDL_CreateWindow("Mall Day", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                       SDL_WINDOW_RESIZABLE | (options.fullscreen ? kFullscreen : 0));
  if (!window) {
    log("window: cannot open: %s", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    return 1;
  }
  SDL_Renderer* sdlRenderer = createRenderer(window);
  if (!sdlRenderer) {
    log("window: no renderer: %s", SDL_GetError());
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    return 1;
  }
  SDL_RendererInfo info;
  SDL_GetRendererInfo(sdlRenderer, &info);
  watchX11(window);
  int status = 0;
  {
    auto renderer = SdlRenderer::forWindow(sdlRenderer);
    {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window, &ww, &wh);
      log("window: %dx%d%s, %s renderer", ww, wh, isFullscreen(window) ? " full screen" : "",
          info.name);
    }

    const double quitAfter = quitAfterSeconds();
    const char* shotEnv = std::getenv("MALLDAY_SHOT");
    std::string shotPath = shotEnv ? shotEnv : "";

    Director& director = Director::get();
    EventDispatcher& input = director.getEventDispatcher();
    auto syncFrameSize = [&] {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window, &ww, &wh);
      director.setFrameSize(Size(static_cast<float>(ww), static_cast<float>(wh)));
    };
    syncFrameSize();
    director.setRenderer(renderer.get());
    runner::Recorder recorder(options.record);

    // What the next scenes show, and what the launch need not wait for, wait until the first
    // frame is on screen.
    holdPreloads(true);
    holdUntilFirstFrame(true);
    launch();

    const auto start = std::chrono::steady_clock::now();
    const double frameTime = 1.0 / 60.0;
    auto last = start;
    auto deadline = start;
    double gameTime = 0;  // the sum of the clamped steps the director was given
    bool firstPresented = false, quit = false, inBackground = false;
    // One finger at a time: the mouse, or the first finger on a touch screen.
    enum class Pointer { None, Mouse, Finger } pointer = Pointer::None;
    SDL_FingerID finger = 0;
    bool pendingMove = false;
    Vec2 pendingView;

    auto design = [&](Vec2 view) { return director.convertToGL(view); };
    auto sendMove = [&] {
      if (!pendingMove) return;
      pendingMove = false;
      recorder.touch("move", design(pendingView));
      input.touchMoved(0, pendingView);
    };
    auto press = [&](Vec2 view) {
      recorder.touch("down", design(view));
      input.touchBegan(0, view);
    };
    auto release = [&](Vec2 view) {
      sendMove();
      recorder.touch("up", design(view));
      input.touchEnded(0, view);
    };
    // A touch whose release will never come (the window lost focus, or a release went
    // missing) is cancelled, so that nothing stays picked up.
    auto cancel = [&] {
      if (pointer == Pointer::None) return;
      pointer = Pointer::None;
      pendingMove = false;
      recorder.line("cancel");
      input.touchCancelled(0);
    };
    auto goBackground = [&](bool background) {
      if (background) cancel();
      if (background == inBackground) return;
      inBackground = background;
      Application* app = Application::getInstance();
      recorder.line(background ? "background" : "foreground");
      if (!app) return;
      if (background)
        app->applicationDidEnterBackground();
      else
        app->applicationWillEnterForeground();
    };
    auto windowSize = [&] {
      int ww = 0, wh = 0;
      SDL_GetWindowSize(window, &ww, &wh);
      return Vec2(static_cast<float>(ww), static_cast<float>(wh));
    };
    // The window's size is kept while full screen and given back when leaving it (by hand:
    // without a window manager nobody else does).
    Vec2 windowed(static_cast<float>(w), static_cast<float>(h));
    auto switchFullscreen = [&] {
      bool full = !isFullscreen(window);
      if (full) windowed = windowSize();
      if (SDL_SetWindowFullscreen(window, full ? kFullscreen : 0) != 0) {
        log("window: cannot switch full screen: %s", SDL_GetError());
        return;
      }
      if (!full)
        SDL_SetWindowSize(window, static_cast<int>(windowed.x), static_cast<int>(windowed.y));
      syncFrameSize();
    };

    while (!quit) {
      recorder.setFrames(std::lround(gameTime * 60.0));
      SDL_Event e;
      while (SDL_PollEvent(&e)) {
        switch (e.type) {
          case SDL_QUIT:
          case SDL_APP_TERMINATING:
            quit = true;
            break;
          // A phone or tablet sends these where a desktop has focus and minimising.
          case SDL_APP_WILLENTERBACKGROUND:
            goBackground(true);
            break;
          case SDL_APP_DIDENTERFOREGROUND:
            goBackground(false);
            break;
          case SDL_WINDOWEVENT:
            switch (e.window.event) {
              case SDL_WINDOWEVENT_SIZE_CHANGED:
                syncFrameSize();
                break;
              case SDL_WINDOWEVENT_FOCUS_LOST:
              case SDL_WINDOWEVENT_MINIMIZED:
                goBackground(true);
                break;
              case SDL_WINDOWEVENT_FOCUS_GAINED:
              case SDL_WINDOWEVENT_RESTORED:
                goBackground(false);
                break;
              default:
                break;
            }
            break;
          case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                pointer == Pointer::Finger)
              break;
            cancel();  // a second press: the first one's release went missing
            pointer = Pointer::Mouse;
            press(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
          case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || pointer != Pointer::Mouse) break;
            pendingMove = true;
            pendingView = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
          case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT ||
                pointer != Pointer::Mouse)
              break;
            pointer = Pointer::None;
            release(Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
          case SDL_FINGERDOWN:
            if (pointer != Pointer::None) break;
            pointer = Pointer::Finger;
            finger = e.tfinger.fingerId;
            press(Vec2(e.tfinger.x * windowSize().x, e.tfinger.y * windowSize().y));
            break;
          case SDL_FINGERMOTION:
            if (pointer != Pointer::Finger || e.tfinger.fingerId != finger) break;
            pendingMove = true;
            pendingView = Vec2(e.tfinger.x * windowSize().x, e.tfinger.y * windowSize().y);
            break;
          case SDL_FINGERUP:
            if (pointer != Pointer::Finger || e.tfinger.fingerId != finger) break;
            pointer = Pointer::None;
            release(Vec2(e.tfinger.x * windowSize().x, e.tfinger.y * windowSize().y));
            break;
          case SDL_KEYDOWN:
            if (e.key.keysym.sym == kFullscreenKey && !e.key.repeat) switchFullscreen();
            break;
          case SDL_KEYUP:
            if (e.key.keysym.sym == kFullscreenKey) {
              // the window's own key: the game never sees it
            } else if (isBackKey(e.key.keysym.sym)) {
              recorder.line("key back");
              input.keyReleased(true);
            } else {
              input.keyReleased(false);
            }
            break;
          default:
            break;
        }
      }
      // Moves are handed over once a frame, the latest position: the same as a replay.
      sendMove();
      if (quit || windowGone() || director.hasEnded()) break;

      auto now = std::chrono::steady_clock::now();
      float dt = static_cast<float>(std::chrono::duration<double>(now - last).count());
      last = now;
      bool lastFrame = quitAfter > 0 && secondsSince(start) >= quitAfter;
      if (director.isAnimating()) {
        // The sound device opened meanwhile is taken up (the music started) once the
        // first frame is on screen.
        if (firstPresented) Audio::get().update();
        director.tick(dt);
        gameTime += std::min(dt, 1.0f / 30.0f);
        director.drawFrame();
        if (lastFrame && !shotPath.empty()) renderer->saveScreenshot(shotPath);
        renderer->present();
        if (!firstPresented) {
          firstPresented = true;
          log("window: first frame presented %.0f ms after start",
              secondsSince(kProcessStart) * 1000.0);
          holdPreloads(false);
          holdUntilFirstFrame(false);
        }
      }
      if (lastFrame || director.hasEnded()) break;

      // A steady 60 Hz: sleep to the next frame's deadline; after a stall start afresh.
      deadline += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(frameTime));
      now = std::chrono::steady_clock::now();
      if (deadline < now - std::chrono::milliseconds(100)) deadline = now;
      if (deadline > now) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
        while (std::chrono::steady_clock::now() < deadline) {
        }
      }
    }
    recorder.setFrames(std::lround(gameTime * 60.0));
    recorder.finish();
    holdUntilFirstFrame(false);  // a window closed before its first frame still does it
    flushUnsavedStore();
    if (director.getRenderer() == renderer.get()) director.setRenderer(nullptr);
    status = 0;
  }
  SDL_DestroyWindow(window);
  unwatchX11();
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
  return status;
}

}  // namespace eng::sdl
