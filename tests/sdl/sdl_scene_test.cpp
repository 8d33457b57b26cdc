// Scenes drawn by the engine through the off-screen SDL renderer: what a headless
// screenshot shows.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/node/label.h"
#include "engine/node/render_texture.h"
#include "engine/node/sprite.h"
#include "engine/platform/sdl/sdl_backends.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/render/texture_cache.h"
#include "tests/sdl/sdl_test_support.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {

// The folder is shared by all tests in this process, so a file name used twice is overwritten.
fs::path tempDir() { return sdltest::tempDir("scene"); }

std::string writePng(const std::string& name, int w, int h, Color4B c) {
  return sdltest::writePng("scene", name, w, h, c);
}

// A decoded screenshot: px holds w * h pixels row by row, top row first.
struct Picture {
  int w = 0, h = 0;
  std::vector<Color4B> px;
  // Pixel at a design point (bottom-left origin), stretched like the screen.
  Color4B design(float x, float y) const {
    // Design space is 1024 x 768 and each axis scales on its own: in a 2340 x 1080 frame, (200,
    // 600) becomes column 457 and, with y flipped, row 236. The clamp keeps the far edges in
    // range, since x = 1024 or y = 0 would land one past the last pixel. The picture must not be
    // empty.
    int px_ = std::clamp(static_cast<int>(x * w / 1024), 0, w - 1);
    int py_ = std::clamp(static_cast<int>((768 - y) * h / 768), 0, h - 1);
    return px[py_ * w + px_];
  }
  // Alpha is left out of the count. Sorting comes first because std::unique drops only
  // neighbouring duplicates.
  size_t distinctColours() const {
    std::vector<uint32_t> all;
    for (auto c : px) all.push_back(c.r << 16 | c.g << 8 | c.b);
    std::sort(all.begin(), all.end());
    return std::unique(all.begin(), all.end()) - all.begin();
  }
};

// An image that can't be loaded comes back as 0 x 0, which the callers' size checks then report.
Picture loadPng(const std::string& path) {
  Picture p;
  SDL_Surface* raw = IMG_Load(path.c_str());
  if (!raw) return p;
  // RGBA32 means the bytes r, g, b, a in memory order on any platform, which the raw copy into
  // Color4B below relies on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  p.w = s->w;
  p.h = s->h;
  p.px.resize(static_cast<size_t>(p.w) * p.h);
  // Rows are copied one at a time because a surface's pitch can be wider than w * 4 bytes.
  for (int y = 0; y < p.h; ++y)
    std::memcpy(&p.px[y * p.w], static_cast<char*>(s->pixels) + y * s->pitch, p.w * 4);
  SDL_FreeSurface(s);
  return p;
}

// Compares colour only, ignoring alpha. The tolerance is inclusive: 250 against 254 passes,
// against 255 fails.
bool near(Color4B a, Color4B b, int tol = 4) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

class SdlSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogEcho(false);
    Director::get().reset();
    // The result is dropped on purpose: it empties the log of lines left from before the test.
    takeLogLines();
  }
  void TearDown() override {
    Director::get().reset();
    // The Director was given a raw pointer, so it must let go of it before the renderer is
    // destroyed.
    Director::get().setRenderer(nullptr);
    renderer.reset();
    setLogEcho(true);
  }
  void useFrame(int w, int h) {
    renderer = sdl::makeOffscreenRenderer(w, h);
    ASSERT_TRUE(renderer);
    Director::get().setFrameSize(Size(static_cast<float>(w), static_cast<float>(h)));
    Director::get().setRenderer(renderer.get());
  }
  // Advances one 60 Hz step, draws, and reads the saved PNG back, so the checks cover the
  // screenshot file itself. The save is checked with EXPECT because ASSERT can't be used in a
  // function that returns a value.
  Picture shoot(const std::string& name) {
    Director::get().tick(1.0f / 60);
    Director::get().drawFrame();
    std::string path = (tempDir() / name).string();
    EXPECT_TRUE(renderer->saveScreenshot(path));
    return loadPng(path);
  }
  std::unique_ptr<Renderer> renderer;
};

}  // namespace

TEST_F(SdlSceneTest, ScreenshotOfAKnownSceneHasTheFrameSizeAndShowsTheScene) {
  std::string bg = writePng("bg.png", 1024, 768, {30, 60, 200, 255});
  std::string box = writePng("box.png", 200, 100, {250, 200, 0, 255});
  // The design size itself, a wide frame that stretches x more than y, and a smaller one of the
  // same shape.
  struct Case {
    int w, h;
  } frames[] = {{1024, 768}, {2340, 1080}, {800, 600}};
  for (auto f : frames) {
    SCOPED_TRACE(std::to_string(f.w) + "x" + std::to_string(f.h));
    useFrame(f.w, f.h);
    auto scene = Scene::create();
    auto back = Sprite::create(bg);
    back->setPosition(512, 384);
    scene->addChild(back);
    auto b = Sprite::create(box);
    b->setPosition(200, 600);  // covers x 100-300, y 550-650
    scene->addChild(b, 1);
    auto turned = Sprite::create(box);
    turned->setPosition(700, 200);
    turned->setRotation(90);  // now 100 wide, 200 high
    turned->setColor({255, 0, 0});
    scene->addChild(turned, 1);
    Director::get().runWithScene(scene);
    Picture p = shoot("scene.png");
    ASSERT_EQ(p.w, f.w);
    ASSERT_EQ(p.h, f.h);
    // Background, box and tinted box make three; scaling may blend in more at the edges.
    EXPECT_GE(p.distinctColours(), 3u);
    EXPECT_TRUE(near(p.design(200, 600), {250, 200, 0, 255}));
    EXPECT_TRUE(near(p.design(120, 560), {250, 200, 0, 255}));
    EXPECT_TRUE(near(p.design(200, 500), {30, 60, 200, 255}));
    // Turned, the box spans x 650-750 and y 100-300, so (700, 290) is inside; unturned it would
    // stop at y 250. The red tint keeps 250 and takes green from 200 to 0.
    EXPECT_TRUE(near(p.design(700, 290), {250, 0, 0, 255}));  // tinted and upright
    // An unturned box would reach x 800 and cover this point.
    EXPECT_TRUE(near(p.design(790, 200), {30, 60, 200, 255}));
    EXPECT_TRUE(near(p.design(900, 700), {30, 60, 200, 255}));
    // The next pass replaces the renderer, so this pass's scene is dropped first.
    Director::get().reset();
  }
}

TEST_F(SdlSceneTest, EraseOfARenderTextureLeavesTransparentPixelsUnderTheStamp) {
  // The photograph-and-rub pattern of the spa: a picture of a layer drawn into a canvas
  // that covers a mask; stamps of a square at opacity 0 with blend {One, Zero} erase the
  // picture under them so the mask shows through, and nothing else.
  std::string face = writePng("face.png", 400, 400, {240, 180, 150, 255});
  std::string mask = writePng("mask.png", 400, 400, {40, 200, 60, 255});
  std::string probe = writePng("probe.png", 40, 40, {255, 255, 255, 255});
  useFrame(1024, 768);
  auto scene = Scene::create();
  auto layer = Layer::create();
  scene->addChild(layer);
  auto character = Layer::create();
  layer->addChild(character, 2);
  auto faceSprite = Sprite::create(face);
  faceSprite->setPosition(512, 384);
  character->addChild(faceSprite);
  auto maskSprite = Sprite::create(mask);
  maskSprite->setPosition(512, 384);
  layer->addChild(maskSprite, 0);
  auto canvas = RenderTexture::create(1024, 768);
  canvas->setPosition(512, 384);
  layer->addChild(canvas, 1);
  Director::get().runWithScene(scene);
  Director::get().tick(1.0f / 60);

  canvas->begin();
  canvas->drawNode(character.get());
  canvas->end();
  canvas->flush();
  character->setVisible(false);  // the photograph stands in for it
  Picture before = shoot("before.png");
  EXPECT_TRUE(near(before.design(512, 384), {240, 180, 150, 255}));

  // drawNode gets a raw pointer; this vector keeps every stamp alive past the flush.
  std::vector<Ptr<Sprite>> stamps;
  canvas->begin();
  for (int i = 0; i < 100; ++i) {  // a stroke from (450, 384) to (550, 384)
    auto s = Sprite::create(probe);
    s->setScale(1.3f);
    // One, Zero overwrites the canvas with the stamp's transparent pixels. Ordinary blending at
    // opacity 0 would leave the picture unchanged, and so would skipping the stamp as invisible.
    s->setBlendFunc({BlendFactor::One, BlendFactor::Zero});
    s->setOpacity(0);
    // Each stamp is 40 * 1.3 = 52 wide, reaching 26 from its centre, so the stroke clears y 358 to
    // 410 and x 424 to 575.
    s->setPosition(450.f + i, 384);
    stamps.push_back(s);
    canvas->drawNode(s.get());
  }
  canvas->end();
  canvas->flush();
  Picture after = shoot("after.png");
  struct Probe {
    float x, y;
    Color4B expect;
    const char* what;
  } probes[] = {
      {450, 384, {40, 200, 60, 255}, "start of the stroke: the mask shows"},
      {550, 400, {40, 200, 60, 255}, "end of the stroke"},
      {500, 410, {40, 200, 60, 255}, "inside the stamp's 1.3 scale"},
      {500, 430, {240, 180, 150, 255}, "above the stroke: the photograph"},
      {600, 384, {240, 180, 150, 255}, "past the end"},
      {512, 250, {240, 180, 150, 255}, "below"},
      {100, 100, {0, 0, 0, 255}, "outside both: the clear colour"},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(near(after.design(p.x, p.y), p.expect));
  }
  // The canvas itself holds transparent pixels under the stamp, the picture elsewhere.
  auto* sdlRenderer = static_cast<sdl::SdlRenderer*>(renderer.get());
  auto px = sdlRenderer->readPixels(canvas->getTexture().get());
  ASSERT_EQ(px.size(), 1024u * 768u);
  // Rows run from the top, so design y 384 is row 383. The screen shows only the mask's colour
  // here; alpha 0 proves the canvas was erased rather than painted over.
  EXPECT_EQ(px[(767 - 384) * 1024 + 500].a, 0);
  EXPECT_EQ(px[(767 - 300) * 1024 + 500].a, 255);

  canvas->clear(0, 0, 0, 0);  // the finish: the whole mask shows
  // (600, 384) still showed the photograph after the stroke, so the mask there comes from the
  // clear.
  Picture cleared = shoot("cleared.png");
  EXPECT_TRUE(near(cleared.design(600, 384), {40, 200, 60, 255}));
}

TEST_F(SdlSceneTest, BrokenImageGivesThePlaceholderAndOneLogLine) {
  fs::path dir = tempDir();
  // Begins with the PNG signature but holds no valid image after it. The temporary stream closes
  // at the end of the statement, so the file is complete before it is loaded.
  std::ofstream(dir / "broken.png") << "\x89PNG\r\n\x1a\n garbage";
  useFrame(320, 240);
  struct Case {
    std::string file;
  } cases[] = {{(dir / "broken.png").string()}, {(dir / "nowhere.png").string()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Drops lines from the setup or the previous case, so the count below belongs to this file
    // alone.
    takeLogLines();
    auto scene = Scene::create();
    auto s = Sprite::create(c.file);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getContentSize(), Size(kPlaceholderSide, kPlaceholderSide));
    s->setPosition({512, 384});
    scene->addChild(s);
    Director::get().runWithScene(scene);
    Picture p = shoot("broken.png");
    EXPECT_EQ(p.w, 320);
    // Counted after creating, ticking and drawing, so a failure logged again on each draw would
    // fail here.
    EXPECT_EQ(takeLogLines().size(), 1u);
    // The placeholder shows: magenta squares in the middle of the screen.
    bool magenta = false;
    // Twelve samples from 490 to 534, columns 153 to 166 of the 320. One magenta hit is enough, as
    // others may fall between the squares.
    for (float x = 490; x < 535; x += 4) {
      Color4B c = p.design(x, 384);
      magenta = magenta || (c.r > 200 && c.g < 60 && c.b > 200);
    }
    EXPECT_TRUE(magenta);
    Director::get().reset();
  }
}
