// The page's canvas as the game's window: WebGL context, input, page events and the frame
// loop on the browser's animation frames (emscripten_set_main_loop: runMain does not come
// back, the loop runs until the page goes).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/audio/web/web_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/platform/web/web_backends.h"
#include "engine/render/texture_cache.h"
#include "engine/render/web/web_renderer.h"
#include "engine/runner/runner.h"
#include "engine/runner/script.h"
#include "engine/runner/state.h"
#include "engine/store/store.h"

// clang-format off
EM_JS(void, md_page_first_frame, (), { if (Module.onFirstFrame) Module.onFirstFrame(); });
EM_JS(void, md_page_game_ended, (), { if (Module.onGameEnded) Module.onGameEnded(); });
EM_JS(void, md_audio_page, (int visible), {
  if (visible) Module.malldayAudio.resume(); else Module.malldayAudio.suspend();
});
EM_JS(char*, md_hold_scenes, (), {
  var s = (Module.holdScenes || []).join(" ");
  var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(int, md_store_save, (const char* text), {
  try { localStorage.setItem("mallday.store", UTF8ToString(text)); return 1; }
  catch (e) { return 0; }
});
EM_JS(char*, md_store_load, (), {
  var s = null;
  try { s = localStorage.getItem("mallday.store"); } catch (e) {}
  if (s === null) return 0;
  var n = lengthBytesUTF8(s) + 1, p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
// clang-format on

namespace eng::web {

namespace {

const char* kCanvas = "#canvas";

// What the frame loop needs between the browser's callbacks.
struct Window {
  std::unique_ptr<WebRenderer> renderer;
  double last = 0;
  bool firstPresented = false, inBackground = false;
  // One finger at a time: the mouse, or the first finger down.
  enum class Pointer { None, Mouse, Finger } pointer = Pointer::None;
  long finger = 0;
  bool pendingMove = false;
  Vec2 pendingView;
  int packsPending = 0;
  std::vector<double> workMs;  // wasm work of recent frames (tick and draw), for benchmarks
  std::string holdScenes;      // " A B ": scenes that wait for the level packs
  double startMs = 0;
};
Window* win = nullptr;

// The canvas's backing store follows its CSS size times the device pixel ratio.
void syncFrameSize() {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  double dpr = emscripten_get_device_pixel_ratio();
  int w = std::max(1, static_cast<int>(std::lround(cssW * dpr)));
  int h = std::max(1, static_cast<int>(std::lround(cssH * dpr)));
  int curW = 0, curH = 0;
  emscripten_get_canvas_element_size(kCanvas, &curW, &curH);
  if (curW != w || curH != h) emscripten_set_canvas_element_size(kCanvas, w, h);
  Director::get().setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
  if (win && win->renderer) win->renderer->setOutputSize(w, h);
}

// CSS pixels of an event inside the canvas to frame (view) pixels.
Vec2 toView(long cssX, long cssY) {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
  Size frame = Director::get().getFrameSize();
  float sx = cssW > 0 ? frame.width / static_cast<float>(cssW) : 1;
  float sy = cssH > 0 ? frame.height / static_cast<float>(cssH) : 1;
  return Vec2(static_cast<float>(cssX) * sx, static_cast<float>(cssY) * sy);
}

EventDispatcher& input() { return Director::get().getEventDispatcher(); }

void sendMove() {
  if (!win->pendingMove) return;
  win->pendingMove = false;
  input().touchMoved(0, win->pendingView);
}
void press(Window::Pointer kind, Vec2 view) {
  win->pointer = kind;
  input().touchBegan(0, view);
}
void release(Vec2 view) {
  sendMove();
  win->pointer = Window::Pointer::None;
  input().touchEnded(0, view);
}
// A touch whose release will never come (the page went away) is cancelled.
void cancel() {
  if (win->pointer == Window::Pointer::None) return;
  win->pointer = Window::Pointer::None;
  win->pendingMove = false;
  input().touchCancelled(0);
}

void goBackground(bool background) {
  if (background) cancel();
  if (background == win->inBackground) return;
  win->inBackground = background;
  md_audio_page(!background);
  Application* app = Application::getInstance();
  if (!app) return;
  if (background)
    app->applicationDidEnterBackground();
  else
    app->applicationWillEnterForeground();
}

// The scenes that lead into a level (the street, the loading screen) wait while level packs
// are still downloading: their clock stands still and new touches are not taken.
bool holdingForPacks() {
  if (win->packsPending <= 0 || win->holdScenes.empty()) return false;
  std::string scene = runner::sceneClassName(Director::get().getRunningScene());
  return !scene.empty() && win->holdScenes.find(" " + scene + " ") != std::string::npos;
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void*) {
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    Vec2 view = toView(t.targetX, t.targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        if (win->pointer != Window::Pointer::None) break;  // later fingers are ignored
        if (holdingForPacks()) break;
        win->finger = t.identifier;
        press(Window::Pointer::Finger, view);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        if (win->pointer != Window::Pointer::Finger || t.identifier != win->finger) break;
        win->pendingMove = true;
        win->pendingView = view;
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        if (win->pointer != Window::Pointer::Finger || t.identifier != win->finger) break;
        release(view);
        break;
      case EMSCRIPTEN_EVENT_TOUCHCANCEL:
        if (win->pointer != Window::Pointer::Finger || t.identifier != win->finger) break;
        cancel();
        break;
    }
  }
  return EM_TRUE;  // no emulated mouse events, no scrolling or zooming
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void*) {
  if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
  Vec2 view = toView(e->targetX, e->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (win->pointer == Window::Pointer::Finger || holdingForPacks()) break;
      cancel();  // a second press: the first one's release went missing
      press(Window::Pointer::Mouse, view);
      break;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (win->pointer != Window::Pointer::Mouse) break;
      win->pendingMove = true;
      win->pendingView = view;
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if (win->pointer != Window::Pointer::Mouse) break;
      release(view);
      break;
  }
  return EM_TRUE;
}

EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void*) {
  std::string key = e->key;
  bool back = key == "Escape" || key == "Backspace" || key == "GoBack" || key == "BrowserBack";
  input().keyReleased(back);
  return back ? EM_TRUE : EM_FALSE;  // Backspace must not navigate
}

EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  goBackground(e->hidden != 0);
  return EM_FALSE;
}

EM_BOOL onResize(int, const EmscriptenUiEvent*, void*) {
  syncFrameSize();
  return EM_FALSE;
}

void frame() {
  Director& director = Director::get();
  sendMove();
  double now = emscripten_get_now();
  float dt = static_cast<float>((now - win->last) / 1000.0);
  win->last = now;
  if (director.hasEnded()) {
    // A page cannot close itself: it offers to start again.
    emscripten_cancel_main_loop();
    Audio::get().end();
    md_page_game_ended();
    return;
  }
  if (win->inBackground || !director.isAnimating()) return;
  // The loading screen waits for the level packs still downloading.
  director.tick(holdingForPacks() ? 0.0f : dt);
  director.drawFrame();
  if (win->workMs.size() < 100000) win->workMs.push_back(emscripten_get_now() - now);
  if (!win->firstPresented) {
    win->firstPresented = true;
    log("window: first frame presented %.0f ms after start", now - win->startMs);
    holdPreloads(false);
    holdUntilFirstFrame(false);
    md_page_first_frame();
  }
}

// The store file lives in the in-memory file system; its text is kept in local storage,
// written synchronously, so a flush that returned is on disk.
void restoreStore() {
  const std::string& path = Store::get().path();
  if (char* text = md_store_load()) {
    std::string dir = path.substr(0, path.find_last_of('/'));
    EM_ASM({ FS.mkdirTree(UTF8ToString($0)); }, dir.c_str());
    std::ofstream(path, std::ios::binary) << text;
    std::free(text);
  }
  Store::setFlushHook(
      [](const std::string&, const std::string& text) { return md_store_save(text.c_str()) != 0; });
}

// The canvas's WebGL 1 context, made once and current; false without WebGL.
bool useWebGl() {
  static EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl = 0;
  if (gl <= 0) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.alpha = EM_FALSE;
    attrs.depth = EM_FALSE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.premultipliedAlpha = EM_TRUE;
    attrs.preserveDrawingBuffer = EM_TRUE;  // frames are read back for screenshots
    attrs.majorVersion = 1;
    gl = emscripten_webgl_create_context(kCanvas, &attrs);
  }
  return gl > 0 && emscripten_webgl_make_context_current(gl) == EMSCRIPTEN_RESULT_SUCCESS;
}

}  // namespace

int runWindow(const Options&, const std::function<void()>& launch) {
  win = new Window();  // lives as long as the page
  win->startMs = emscripten_get_now();
  if (!useWebGl()) {
    log("window: no WebGL");
    return 1;
  }
  win->renderer = WebRenderer::create();
  if (!win->renderer) return 1;
  syncFrameSize();
  Director::get().setRenderer(win->renderer.get());
  if (char* hold = md_hold_scenes()) {
    win->holdScenes = " " + std::string(hold) + " ";
    std::free(hold);
  }
  restoreStore();

  emscripten_set_touchstart_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, EM_TRUE, onTouch);
  emscripten_set_mousedown_callback(kCanvas, nullptr, EM_TRUE, onMouse);
  emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onMouse);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onKey);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, onVisibility);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, onResize);

  // What the next scenes show, and what the launch need not wait for, wait until the first
  // frame is on screen.
  holdPreloads(true);
  holdUntilFirstFrame(true);
  launch();
  win->last = emscripten_get_now();
  emscripten_set_main_loop(frame, 0, 1);
  return 0;
}

std::unique_ptr<Renderer> makeOffscreenRenderer(int width, int height) {
  // The runner in the page draws on the page's canvas at the frame size.
  emscripten_set_canvas_element_size(kCanvas, width, height);
  if (!useWebGl()) return nullptr;
  auto r = WebRenderer::create();
  if (r) r->setOutputSize(width, height);
  return r;
}

Backends backends() {
  Backends b;
  b.runWindow = runWindow;
  b.makeOffscreenRenderer = makeOffscreenRenderer;
  b.makeAudio = [] { return std::unique_ptr<AudioEngine>(std::make_unique<WebAudio>()); };
  return b;
}

}  // namespace eng::web

extern "C" {
EMSCRIPTEN_KEEPALIVE void mallday_back() {
  eng::Director::get().getEventDispatcher().keyReleased(true);
}
// The live game's state as the runner's dump shows it (one JSON object), for tests.
EMSCRIPTEN_KEEPALIVE const char* mallday_dump() {
  static std::string text;
  text = eng::runner::stateJson(eng::runner::Events{}).str();
  return text.c_str();
}
// One runner command that acts at once (set, goto, push) on the live game, for benchmarks;
// "" when it worked, else the reason.
EMSCRIPTEN_KEEPALIVE const char* mallday_command(const char* line) {
  static std::string result;
  static std::ostringstream out, err;
  static eng::runner::Runner runner(eng::Application::getInstance(), nullptr, out, err);
  eng::runner::ParsedLine parsed = eng::runner::parseLine(line ? line : "", 1);
  const auto& c = parsed.command;
  if (!c || (c->name != "set" && c->name != "goto" && c->name != "push"))
    result = "only set, goto and push";
  else
    result = runner.execute(*c);
  return result.c_str();
}

// The wasm work of the frames since the last call, in ms a frame: "frames median p95 max".
EMSCRIPTEN_KEEPALIVE const char* mallday_frame_work() {
  static std::string text;
  std::vector<double> ms;
  if (eng::web::win) ms.swap(eng::web::win->workMs);
  std::sort(ms.begin(), ms.end());
  auto q = [&](double f) {
    return ms.empty() ? 0.0 : ms[static_cast<size_t>(f * (ms.size() - 1))];
  };
  char buf[96];
  std::snprintf(buf, sizeof buf, "%zu %.3f %.3f %.3f", ms.size(), q(0.5), q(0.95), q(1.0));
  text = buf;
  return text.c_str();
}
// The image set the game draws with (1, or 2 on a dense screen).
EMSCRIPTEN_KEEPALIVE int mallday_image_set() { return eng::imageSet(); }
// The texture cache's budget in MB (engine/render/texture_cache.h), for tests.
EMSCRIPTEN_KEEPALIVE void mallday_texture_budget(int mb) {
  if (mb > 0) eng::setTextureBudget(static_cast<size_t>(mb) << 20);
}
// The texture cache's figures (engine/render/texture_cache.h) as one JSON object, for tests.
EMSCRIPTEN_KEEPALIVE const char* mallday_texture_stats() {
  static std::string text;
  const eng::TextureCacheStats s = eng::textureCacheStats();
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"bytes\":%zu,\"peakBytes\":%zu,\"budget\":%zu,\"twoX\":%zu,\"lowered\":%zu,"
                "\"lowerings\":%lu,\"raisings\":%lu}",
                s.bytes, s.peakBytes, eng::textureBudget(), s.twoX, s.lowered, s.lowerings,
                s.raisings);
  text = buf;
  return text.c_str();
}
EMSCRIPTEN_KEEPALIVE void mallday_packs_pending(int n) {
  if (eng::web::win) eng::web::win->packsPending = n;
}
}
