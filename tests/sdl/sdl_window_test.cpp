// The window build under Xvfb: input reaches the scene in design coordinates and is
// recorded as a replayable script, focus changes call the application hooks, the loop
// quits cleanly, and the game binary itself starts and quits.
//
// Under ctest there is no display: the launcher test runs this binary again under
// xvfb-run, where the tests of SdlWindowInXvfb do the work.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/node/sprite.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "tests/sdl/sdl_test_support.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

fs::path tempDir() { return sdltest::tempDir("window"); }

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool haveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// Runs `command` under a fresh Xvfb; its exit status. Each process starts looking for a
// free display at a number of its own, so that tests run in parallel do not race for one.
// Under the sanitizers LeakSanitizer watches the window processes too, with the system
// libraries that keep allocations for the life of a process skipped (tests/sdl/lsan.supp).
// There the window draws with SDL's software renderer: the unwinder cannot follow a stack
// through Mesa's GL driver, which is unloaded before the leak check, so its allocations
// could not be told from the game's own.
int underXvfb(const std::string& env, const std::string& command, const fs::path& log) {
  std::string lsan = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
  std::string sanitizer;
#if defined(__SANITIZE_ADDRESS__)
  sanitizer = "SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 LSAN_OPTIONS='" + lsan +
              (lsan.empty() ? "" : ":") + "suppressions=" + MALLDAY_LSAN_SUPPRESSIONS + "' ";
#endif
  std::string cmd = sanitizer + env + " xvfb-run -a -n " + std::to_string(100 + getpid() % 800) +
                    " -s '-screen 0 1280x1024x24' " + command + " >'" + log.string() + "' 2>&1";
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class CountingApp : public Application {
 public:
  bool applicationDidFinishLaunching() override { return true; }
  void applicationDidEnterBackground() override { ++background; }
  void applicationWillEnterForeground() override { ++foreground; }
  int background = 0, foreground = 0;
};

class KeyLayer : public Layer {
 public:
  void onKeyReleased(KeyCode code, Event*) override { (code == KeyCode::Back ? back : other)++; }
  int back = 0, other = 0;
};

void pushMouse(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.windowID = 1;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.windowID = 1;
  }
  SDL_PushEvent(&e);
}

void pushFinger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key, Uint32 type = SDL_KEYUP) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = key;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// A key pressed and let go.
void pushKeyStroke(SDL_Keycode key) {
  pushKey(key, SDL_KEYDOWN);
  pushKey(key, SDL_KEYUP);
}

void pushWindow(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  SDL_PushEvent(&e);
}

// A hidden window of w x h pixels and its renderer (OpenGL where the driver has it) for
// `body`, both let go after it.
template <class F>
void onWindowRenderer(int w, int h, F body) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, w, h, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window);
  SDL_Renderer* sr = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  ASSERT_TRUE(sr);
  body(sr);
  SDL_DestroyRenderer(sr);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

TEST(SdlWindow, RunsUnderXvfb) {
  if (std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "already inside";
  if (!haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  fs::path log = tempDir() / "inner.log";
  int rc = underXvfb(
      "MALLDAY_IN_XVFB=1",
      "'" + fs::read_symlink("/proc/self/exe").string() + "' --gtest_filter='SdlWindowInXvfb.*'",
      log);
  std::string out = readFile(log);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("[  PASSED  ]"), std::string::npos) << out;
  EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
}

#ifdef MALLDAY_BINARY
TEST(SdlWindow, GameStartsAndQuitsCleanly) {
  if (!haveXvfb()) GTEST_SKIP() << "no xvfb-run";
  fs::path shot = tempDir() / "game.png", log = tempDir() / "game.log";
  fs::remove(tempDir() / "store.txt");  // a first launch
  std::string env = "MALLDAY_QUIT_AFTER=3 MALLDAY_SHOT='" + shot.string() +
                    "' SDL_AUDIODRIVER=dummy HOME='" + tempDir().string() + "'";
  int rc =
      underXvfb(env,
                std::string("'") + MALLDAY_BINARY + "' --frame 800x600" + " --store '" +
                    (tempDir() / "store.txt").string() + "'" + " --assets '" + MALLDAY_ASSETS + "'",
                log);
  std::string out = readFile(log);
  EXPECT_EQ(rc, 0) << out;
  EXPECT_NE(out.find("first frame presented"), std::string::npos) << out;
  // The first launch's store, written once the first frame was on screen.
  EXPECT_NE(readFile(tempDir() / "store.txt").find("FIRST_TIME=true"), std::string::npos);
  SDL_Surface* s = IMG_Load(shot.c_str());
  ASSERT_TRUE(s) << out;
  EXPECT_EQ(s->w, 800);
  EXPECT_EQ(s->h, 600);
  SDL_FreeSurface(s);
}
#endif

TEST(SdlWindowInXvfb, InputFocusAndRecording) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  setLogEcho(false);
  Director& d = Director::get();
  d.reset();
  CountingApp app;
  fs::path record = tempDir() / "record.txt", shot = tempDir() / "window.png";
  setenv("MALLDAY_QUIT_AFTER", "1.8", 1);
  setenv("MALLDAY_SHOT", shot.c_str(), 1);

  struct Seen {
    const char* what;
    Vec2 at;
  };
  std::vector<Seen> seen;
  KeyLayer* keys = nullptr;
  Options o;
  o.frameW = 800;
  o.frameH = 600;
  o.record = record.string();
  int rc = sdl::runWindow(o, [&] {
    auto scene = Scene::create();
    auto layer = std::make_shared<KeyLayer>();
    keys = scene->addChild(layer);
    layer->setKeyboardEnabled(true);
    auto l = TouchListener::create();
    l->onTouchBegan = [&](Touch* t, Event*) {
      seen.push_back({"began", t->getLocation()});
      return true;
    };
    l->onTouchMoved = [&](Touch* t, Event*) { seen.push_back({"moved", t->getLocation()}); };
    l->onTouchEnded = [&](Touch* t, Event*) { seen.push_back({"ended", t->getLocation()}); };
    layer->addTouchListener(l);
    auto white = Sprite::create();
    layer->addChild(white);
    d.runWithScene(scene);
    // Input arrives over several frames, as a child's would.
    layer->scheduleOnce(
        "down", [] { pushMouse(SDL_MOUSEBUTTONDOWN, 400, 300); }, 0.2f);
    layer->scheduleOnce(
        "move",
        [] {
          pushMouse(SDL_MOUSEMOTION, 500, 250);
          pushMouse(SDL_MOUSEMOTION, 600, 150);  // one frame: only the latest counts
        },
        0.4f);
    layer->scheduleOnce(
        "up", [] { pushMouse(SDL_MOUSEBUTTONUP, 600, 150); }, 0.6f);
    layer->scheduleOnce(
        "keys",
        [] {
          pushKey(SDLK_ESCAPE);
          pushKey(SDLK_AC_BACK);
          pushKey(SDLK_a);
        },
        0.7f);
    layer->scheduleOnce(
        "away", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_LOST); }, 0.8f);
    layer->scheduleOnce(
        "back", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED); }, 0.9f);
    // A smaller window, then a finger on a touch screen: a mouse click meanwhile is ignored.
    layer->scheduleOnce(
        "resize", [] { SDL_SetWindowSize(SDL_GetWindowFromID(1), 640, 480); }, 1.0f);
    layer->scheduleOnce(
        "finger down", [] { pushFinger(SDL_FINGERDOWN, 7, 0.25f, 0.75f); }, 1.2f);
    layer->scheduleOnce(
        "finger move",
        [] {
          pushFinger(SDL_FINGERMOTION, 7, 0.5f, 0.5f);
          pushFinger(SDL_FINGERDOWN, 8, 0.9f, 0.9f);  // a second finger: ignored
          pushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
          pushMouse(SDL_MOUSEBUTTONUP, 10, 10);
        },
        1.3f);
    layer->scheduleOnce(
        "finger up", [] { pushFinger(SDL_FINGERUP, 7, 0.5f, 0.5f); }, 1.4f);
  });
  unsetenv("MALLDAY_QUIT_AFTER");
  unsetenv("MALLDAY_SHOT");
  EXPECT_EQ(rc, 0);

  // 800 x 600 pixels, top-left origin -> 1024 x 768 design, bottom-left origin.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_STREQ(seen[0].what, "began");
  EXPECT_NEAR(seen[0].at.x, 512, 0.5);
  EXPECT_NEAR(seen[0].at.y, 384, 0.5);
  EXPECT_STREQ(seen[1].what, "moved");
  EXPECT_NEAR(seen[1].at.x, 768, 0.5);
  EXPECT_NEAR(seen[1].at.y, 576, 0.5);
  EXPECT_STREQ(seen[2].what, "ended");
  // 640 x 480 after the resize; the finger's position is a fraction of the window.
  EXPECT_STREQ(seen[3].what, "began");
  EXPECT_NEAR(seen[3].at.x, 256, 0.5);
  EXPECT_NEAR(seen[3].at.y, 192, 0.5);
  EXPECT_STREQ(seen[4].what, "moved");
  EXPECT_NEAR(seen[4].at.x, 512, 0.5);
  EXPECT_NEAR(seen[4].at.y, 384, 0.5);
  EXPECT_STREQ(seen[5].what, "ended");
  ASSERT_TRUE(keys);
  EXPECT_EQ(keys->back, 2);
  EXPECT_EQ(keys->other, 1);
  EXPECT_EQ(app.background, 1);
  EXPECT_EQ(app.foreground, 1);

  // The recording replays the same input at the same game times.
  std::string script = readFile(record);
  std::vector<std::string> commands;
  std::istringstream lines(script);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') commands.push_back(line.substr(0, line.find(' ')));
  std::vector<std::string> expect = {
      "wait",       "down", "wait",       "move", "wait", "up",   "wait", "key",  "key", "wait",
      "background", "wait", "foreground", "wait", "down", "wait", "move", "wait", "up",  "wait"};
  EXPECT_EQ(commands, expect) << script;
  EXPECT_NE(script.find("down 512.0 384.0"), std::string::npos) << script;
  EXPECT_NE(script.find("move 768.0 576.0"), std::string::npos) << script;
  EXPECT_NE(script.find("up 768.0 576.0"), std::string::npos) << script;
  // About 0.2 s of game time to the press: 12 frames, written a hair under.
  double firstWait = std::atof(script.substr(script.find("wait ") + 5).c_str());
  EXPECT_NEAR(firstWait * 60, 12, 2.5) << script;

#ifdef MALLDAY_BINARY
  // The headless runner plays the recording as it stands.
  std::string replay = std::string("'") + MALLDAY_BINARY + "' --headless --script '" +
                       record.string() + "' --assets '" + MALLDAY_ASSETS + "' >'" +
                       (tempDir() / "replay.log").string() + "' 2>&1";
  EXPECT_EQ(std::system(replay.c_str()), 0) << readFile(tempDir() / "replay.log");
#endif

  SDL_Surface* s = IMG_Load(shot.c_str());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->w, 640);
  EXPECT_EQ(s->h, 480);
  SDL_FreeSurface(s);
  d.reset();
  setLogEcho(true);
}

TEST(SdlWindowInXvfb, WhatTheDrawingLeavesOutChangesNoPixelOfTheWindowRenderer) {
  // The window's driver draws the tiles of images shown texel for pixel, and leaves out what
  // opaque pixels drawn later cover, without a pixel changing, as the software one does.
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  onWindowRenderer(1024, 768, [&](SDL_Renderer* sr) {
    auto r = sdl::SdlRenderer::forWindow(sr);
    auto [quick, stats] = sdltest::drawLayers(*r, "window", true);
    auto [whole, all] = sdltest::drawLayers(*r, "window", false);
    ASSERT_EQ(quick.size(), 1024u * 768u);
    ASSERT_EQ(quick.size(), whole.size());
    size_t differ = 0;
    for (size_t i = 0; i < quick.size(); ++i) differ += !(quick[i] == whole[i]);
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(stats.culledHidden, 0u);
  });
}

TEST(SdlWindowInXvfb, WhatIsKeptUnderADimGivesThePixelsOfDrawingItAllOnTheWindowRenderer) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  onWindowRenderer(1024, 768, [&](SDL_Renderer* sr) {
    auto r = sdl::SdlRenderer::forWindow(sr);
    auto kept = sdltest::drawDimmedRoom(*r, "window", true, 16);
    auto all = sdltest::drawDimmedRoom(*r, "window", false, 16);
    ASSERT_EQ(kept.pixels.size(), all.pixels.size());
    size_t differ = 0;
    for (size_t f = 0; f < kept.pixels.size(); ++f)
      for (size_t i = 0; i < kept.pixels[f].size(); ++i)
        differ += !(kept.pixels[f][i] == all.pixels[f][i]);
    EXPECT_EQ(differ, 0u);
    EXPECT_GT(kept.total.layered, 0u);
  });
}

TEST(SdlWindowInXvfb, PicturesWithoutAlphaShowAsSdlsOwnRgbTexturesOnTheWindowRenderer) {
  // The window's driver takes the RGBA bytes of a picture without alpha as they are: another
  // texture format than SDL makes of RGB, and not a pixel shown otherwise, whole or faded.
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  onWindowRenderer(64, 64, [&](SDL_Renderer* sr) {
    auto r = sdl::SdlRenderer::forWindow(sr);
    const auto up = sdltest::uploadRgbBothWays(*r);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(sr, &info), 0);
    // (The sanitizer builds draw the window in software, which keeps SDL's RGB format.)
    EXPECT_EQ(up.format,
              (info.flags & SDL_RENDERER_SOFTWARE) ? up.sdlFormat : "SDL_PIXELFORMAT_ABGR8888");
    ASSERT_FALSE(up.shown.empty());
    EXPECT_EQ(up.shown, up.sdlShown);
  });
}

TEST(SdlWindowInXvfb, CanvasEraseAndBlendOnTheWindowRenderer) {
  // The window's driver (OpenGL where there is one, custom blend modes) and the software
  // one (two built-in passes) must agree on the erase and on half-covered canvas pixels.
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  onWindowRenderer(256, 192, [&](SDL_Renderer* sr) {
    auto r = sdl::SdlRenderer::forWindow(sr);
    fs::path png = tempDir() / "white.png";
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 255, 255, 255, 255));
    IMG_SavePNG(s, png.c_str());
    SDL_FreeSurface(s);
    auto tex = r->loadImage(png.string());
    auto canvas = r->createCanvas(1024, 768);
    ASSERT_TRUE(tex && canvas);
    auto quad = [](float x, float y, float qw, float qh, Color4B c) {
      Quad q;
      q.v[0] = {{x, y}, {0, 1}, c};
      q.v[1] = {{x + qw, y}, {1, 1}, c};
      q.v[2] = {{x + qw, y + qh}, {1, 0}, c};
      q.v[3] = {{x, y + qh}, {0, 0}, c};
      return q;
    };
    r->beginCanvas(canvas.get());
    r->drawQuad(tex.get(), quad(0, 0, 512, 768, {255, 0, 0, 255}), {});    // opaque red
    r->drawQuad(tex.get(), quad(512, 0, 512, 768, {255, 0, 0, 128}), {});  // half red
    r->drawQuad(tex.get(), quad(0, 0, 256, 384, {255, 255, 255, 0}),
                {BlendFactor::One, BlendFactor::Zero});  // erased
    r->endCanvas();
    r->beginFrame({0, 0, 255, 255});
    r->drawQuad(canvas.get(), quad(0, 0, 1024, 768, {255, 255, 255, 255}), {});
    r->endFrame();
    auto px = r->readPixels(nullptr);
    ASSERT_EQ(px.size(), 256u * 192u);
    auto design = [&](float x, float y) {
      return px[static_cast<int>((768 - y) / 4) * 256 + static_cast<int>(x / 4)];
    };
    auto near = [](Color4B a, Color4B b) {
      return std::abs(a.r - b.r) <= 6 && std::abs(a.g - b.g) <= 6 && std::abs(a.b - b.b) <= 6;
    };
    Color4B opaque = design(400, 600), half = design(800, 400), erased = design(100, 100);
    EXPECT_TRUE(near(opaque, {255, 0, 0, 255})) << +opaque.r << "," << +opaque.b;
    EXPECT_TRUE(near(half, {128, 0, 127, 255})) << +half.r << "," << +half.b;
    EXPECT_TRUE(near(erased, {0, 0, 255, 255})) << +erased.r << "," << +erased.b;
  });
}

TEST(SdlWindowInXvfb, AHeldTouchIsCancelledWhenTheWindowLosesFocus) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  setLogEcho(false);
  Director& d = Director::get();
  d.reset();
  setenv("MALLDAY_QUIT_AFTER", "1.0", 1);
  std::vector<std::string> seen;
  fs::path record = tempDir() / "cancel.txt";
  Options o;
  o.record = record.string();
  int rc = sdl::runWindow(o, [&] {
    auto scene = Scene::create();
    auto layer = Layer::create();
    scene->addChild(layer);
    auto l = TouchListener::create();
    l->onTouchBegan = [&](Touch*, Event*) {
      seen.push_back("began");
      return true;
    };
    l->onTouchEnded = [&](Touch*, Event*) { seen.push_back("ended"); };
    l->onTouchCancelled = [&](Touch*, Event*) { seen.push_back("cancelled"); };
    layer->addTouchListener(l);
    d.runWithScene(scene);
    layer->scheduleOnce(
        "down", [] { pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100); }, 0.1f);
    layer->scheduleOnce(
        "away", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_LOST); }, 0.2f);
    layer->scheduleOnce(
        "back", [] { pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED); }, 0.3f);
    layer->scheduleOnce(
        "lost up",
        [] {
          pushMouse(SDL_MOUSEBUTTONUP, 100, 100);  // belongs to nothing now: ignored
          pushMouse(SDL_MOUSEBUTTONDOWN, 200, 200);
        },
        0.4f);
    layer->scheduleOnce(
        "again", [] { pushMouse(SDL_MOUSEBUTTONDOWN, 300, 300); }, 0.5f);  // up went missing
    layer->scheduleOnce(
        "up", [] { pushMouse(SDL_MOUSEBUTTONUP, 300, 300); }, 0.6f);
  });
  unsetenv("MALLDAY_QUIT_AFTER");
  EXPECT_EQ(rc, 0);
  std::vector<std::string> expect = {"began", "cancelled", "began", "cancelled", "began", "ended"};
  EXPECT_EQ(seen, expect);
  std::string script = readFile(record);
  EXPECT_NE(script.find("down 100.0 668.0\nwait"), std::string::npos) << script;
  EXPECT_NE(script.find("cancel\nbackground"), std::string::npos) << script;
  d.reset();
  setLogEcho(true);
}

// Started full screen, the game fills the screen (the Xvfb screen is 1280x1024); Escape is
// the back key and leaves full screen alone; F11 gives the window back at its size and
// goes full screen again. The game never sees F11.
TEST(SdlWindowInXvfb, FullScreenOnlyF11Switches) {
  if (!std::getenv("MALLDAY_IN_XVFB")) GTEST_SKIP() << "runs under xvfb-run only";
  setLogEcho(false);
  Director& d = Director::get();
  d.reset();
  setenv("MALLDAY_QUIT_AFTER", "2.5", 1);
  std::vector<Size> sizes;
  KeyLayer* keys = nullptr;
  int backAfterEscape = -1;
  Options o;
  o.frameW = 800;
  o.frameH = 600;
  o.fullscreen = true;
  int rc = sdl::runWindow(o, [&] {
    auto scene = Scene::create();
    keys = scene->addChild(std::make_shared<KeyLayer>());
    keys->setKeyboardEnabled(true);
    d.runWithScene(scene);
    auto size = [&] { sizes.push_back(d.getFrameSize()); };
    keys->scheduleOnce("started", size, 0.2f);
    keys->scheduleOnce(
        "escape", [] { pushKeyStroke(SDLK_ESCAPE); }, 0.3f);
    keys->scheduleOnce(
        "after escape",
        [&, size] {
          size();
          backAfterEscape = keys->back;
        },
        0.5f);
    keys->scheduleOnce(
        "leave", [] { pushKeyStroke(SDLK_F11); }, 0.6f);
    keys->scheduleOnce("windowed", size, 0.9f);
    keys->scheduleOnce(
        "again", [] { pushKeyStroke(SDLK_F11); }, 1.0f);
    keys->scheduleOnce("full again", size, 1.3f);
  });
  unsetenv("MALLDAY_QUIT_AFTER");
  EXPECT_EQ(rc, 0);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_EQ(sizes[0], Size(1280, 1024));
  EXPECT_EQ(sizes[1], Size(1280, 1024));
  EXPECT_EQ(backAfterEscape, 1);
  EXPECT_EQ(sizes[2], Size(800, 600));
  EXPECT_EQ(sizes[3], Size(1280, 1024));
  EXPECT_EQ(keys->other, 0);
  d.reset();
  setLogEcho(true);
}
