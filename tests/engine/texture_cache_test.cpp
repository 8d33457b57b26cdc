// The texture cache: its memory budget with least-recently-used eviction of textures no node
// holds, and images decoded ahead on worker threads.
#include "engine/render/texture_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_support.h"
#include "engine/base/log.h"
#include "engine/node/render_texture.h"
#include "engine/render/null/null_renderer.h"

namespace {

namespace fs = std::filesystem;

// Draws "pixels": images are really decoded, and their textures say whether they are opaque.
struct PixelRenderer : eng::NullRenderer {
  struct Made : eng::SizedTexture {
    Made(const eng::ImagePixels& p, const std::string& f) : SizedTexture(p.width, p.height, f) {
      opaque_ = p.opaque;
    }
  };
  bool drawsPixels() const override { return true; }
  eng::Ptr<eng::Texture> loadImage(const std::string& path) override {
    ++plainLoads;
    return Renderer::loadImage(path);
  }
  eng::Ptr<eng::Texture> uploadImage(const eng::ImagePixels& p, const std::string& f) override {
    ++uploads;
    return std::make_shared<Made>(p, f);
  }
  // Pixels handed over to go up at their first draw.
  eng::Ptr<eng::Texture> keepImage(eng::ImagePixels&& p, const std::string& f) override {
    ++kept;
    return std::make_shared<Made>(p, f);
  }
  int plainLoads = 0, uploads = 0, kept = 0;
};

class TextureCacheTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    eng::setLogEcho(false);
    eng::takeLogLines();
    eng::clearTextureCache();
    dir_ = coretest::freshAssetFolder("mallday_cache");
    director().setAssetRoot(dir_.string());
  }
  void TearDown() override {
    director().setRenderer(nullptr);
    eng::setTextureBudget(size_t(128) << 20);
    eng::setDecodeBound(eng::kDecodeBound);
    eng::clearTextureCache();
    fs::remove_all(dir_);
    eng::setLogEcho(true);
    CoreTest::TearDown();
  }
  // A w x h image: opaque, or with one see-through pixel.
  void write(const std::string& name, int w, int h, bool opaque = true) {
    std::vector<uint8_t> px(size_t(w) * h * 4, 200);
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    if (!opaque) px[3] = 0;
    std::ofstream(dir_ / name, std::ios::binary) << coretest::encodePng(w, h, 4, px);
  }
  // The 1x and the 2x image of each name: w x h and twice that a side.
  void writeBothSets(std::initializer_list<const char*> names, int w, int h) {
    fs::create_directories(dir_ / "2x");
    for (const char* n : names) {
      write(n, w, h);
      write(std::string("2x/") + n, 2 * w, 2 * h);
    }
  }
  // A frame as the director runs it: the cache counts it (and raises what it can), then
  // these textures are drawn.
  static void frame(eng::Renderer& r, std::initializer_list<const eng::Ptr<eng::Texture>*> drawn) {
    eng::pumpTextureUploads(1000);
    r.beginFrame({0, 0, 0, 255});
    for (const auto* t : drawn) {
      eng::Quad q;
      const eng::Vec2 at[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
      for (int i = 0; i < 4; ++i) q.v[i] = {at[i], {0, 0}, {255, 255, 255, 255}};
      r.drawQuad(t->get(), q, eng::BlendFunc::ALPHA_PREMULTIPLIED);
    }
    r.endFrame();
  }
  fs::path dir_;
};

constexpr size_t k1x = size_t(256) * 256 * 4, k2x = 4 * k1x;  // a 256-unit square image

TEST_F(TextureCacheTest, BudgetLetsGoOfTheLeastRecentlyUsedTexturesNobodyHolds) {
  for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"}) write(f, 512, 512);  // 1 MB
  eng::setTextureBudget(3u << 20);
  auto held = eng::loadTexture("a.png");  // the oldest, but a node keeps it
  eng::loadTexture("b.png");
  eng::loadTexture("c.png");
  EXPECT_EQ(eng::textureCacheStats().bytes, 3u << 20);
  eng::loadTexture("d.png");  // over: b goes, the oldest nobody holds
  eng::loadTexture("c.png");  // c is used again
  eng::loadTexture("e.png");  // over: d goes, c was used after it
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.evicted, 2u);
  EXPECT_EQ(s.textures, 3u);
  EXPECT_EQ(s.bytes, 3u << 20);
  EXPECT_EQ(s.peakBytes, 3u << 20);
  EXPECT_EQ(s.created, 5u);
  // Those kept are hits; those let go are made again.
  for (const char* kept : {"a.png", "c.png", "e.png"}) eng::loadTexture(kept);
  EXPECT_EQ(eng::textureCacheStats().created, 5u);
  EXPECT_EQ(eng::loadTexture("a.png"), held);
  eng::loadTexture("b.png");
  EXPECT_EQ(eng::textureCacheStats().created, 6u);

  // Textures in use stay whatever they cost.
  std::vector<eng::Ptr<eng::Texture>> all;
  for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"})
    all.push_back(eng::loadTexture(f));
  eng::setTextureBudget(1u << 20);
  EXPECT_EQ(eng::textureCacheStats().textures, 5u);
  all.clear();
  held.reset();
  eng::setTextureBudget(1u << 20);
  EXPECT_EQ(eng::textureCacheStats().textures, 1u);
  EXPECT_EQ(eng::textureCacheStats().bytes, 1u << 20);
}

TEST_F(TextureCacheTest, ImagesDecodedAheadGiveTheSameTexturesAsLoadingThemThen) {
  PixelRenderer r;
  director().setRenderer(&r);
  write("bg.png", 64, 48);
  write("star.png", 16, 16, false);
  write("late.png", 8, 8);
  eng::preloadTextures({"bg.png", "star.png", "missing.png", "bg.png"});
  EXPECT_EQ(eng::texturesOnTheirWay(), 2u);  // asked twice, decoded once; no file, no decoding
  eng::waitForPreloads();
  EXPECT_TRUE(eng::takeLogLines().empty());  // a missing file is told when it is asked for
  eng::pumpTextureUploads(1000);
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
  EXPECT_EQ(r.uploads, 2);

  auto bg = eng::loadTexture("bg.png"), star = eng::loadTexture("star.png");
  ASSERT_TRUE(bg && star);
  EXPECT_EQ(bg->width(), 64);
  EXPECT_TRUE(bg->opaque());
  EXPECT_FALSE(star->opaque());
  EXPECT_EQ(r.plainLoads, 0);
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.preloaded, 2u);
  EXPECT_EQ(s.decodedOnLoad + s.waitedOnLoad + s.uploadedOnLoad, 0u);  // all ready in time

  // Asked for before it was uploaded: the decoded pixels are awaited or decoded at once.
  eng::preloadTextures({"late.png"});
  auto late = eng::loadTexture("late.png");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->height(), 8);
  EXPECT_EQ(r.plainLoads, 0);
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
  eng::pumpTextureUploads(1000);  // nothing left to do
  EXPECT_EQ(r.uploads, 3);
  s = eng::textureCacheStats();
  const unsigned long late1 = s.decodedOnLoad + s.waitedOnLoad;
  EXPECT_LE(late1, 1u);  // decoded at once, awaited, or (a quick worker) neither
  EXPECT_EQ(s.uploadedOnLoad, 1u);

  EXPECT_FALSE(eng::loadTexture("missing.png"));
  EXPECT_EQ(eng::takeLogLines().size(), 1u);
  EXPECT_EQ(eng::loadTexture("fresh.png"), nullptr);  // never asked for ahead
  write("never_ahead.png", 4, 4);
  eng::loadTexture("never_ahead.png");
  s = eng::textureCacheStats();
  EXPECT_EQ(s.decodedOnLoad, late1 - s.waitedOnLoad + 3);  // missing, fresh, never_ahead
  eng::takeLogLines();

  // Without pixels (headless) nothing is decoded ahead.
  director().setRenderer(nullptr);
  eng::preloadTextures({"late.png", "bg.png"});
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
}

TEST_F(TextureCacheTest, ImagesDecodedAheadFitTheBudgetBesideTheCachedOnes) {
  PixelRenderer r;
  director().setRenderer(&r);
  for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"}) write(f, 512, 512);  // 1 MB
  eng::setTextureBudget(3u << 20);
  auto held = eng::loadTexture("a.png");
  eng::loadTexture("b.png");  // idle: let go to make room
  eng::preloadTextures({"c.png", "d.png", "e.png"});
  EXPECT_EQ(eng::texturesOnTheirWay(), 2u);  // a (held), c and d fill it; e waits until asked
  EXPECT_EQ(eng::textureCacheStats().evicted, 1u);
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);
  EXPECT_EQ(eng::textureCacheStats().bytes, 3u << 20);
  EXPECT_TRUE(eng::loadTexture("e.png"));
}

// Canvases and text are not cached, but what the backend holds of them while they live takes
// its part of the budget: idle textures and images on their way make room for them.
TEST_F(TextureCacheTest, CanvasesTakeTheirPartOfTheBudgetWhileTheyLive) {
  struct CanvasRenderer : PixelRenderer {
    // A backend that keeps a second copy of a canvas's pixels (as the software one does).
    struct Canvas : eng::SizedTexture {
      using SizedTexture::SizedTexture;
      size_t heldBytes() const override { return 2 * byteSize(); }
    };
    eng::Ptr<eng::Texture> createCanvas(int w, int h) override {
      return std::make_shared<Canvas>(w, h);
    }
  } r;
  director().setRenderer(&r);
  for (const char* f : {"a.png", "b.png", "c.png", "d.png", "e.png"}) write(f, 512, 512);  // 1 MB
  eng::setTextureBudget(4u << 20);
  auto held = eng::loadTexture("a.png");
  eng::loadTexture("b.png");
  eng::preloadTextures({"c.png", "d.png"});
  EXPECT_EQ(eng::textureCacheStats().aheadBytes, 2u << 20);

  auto canvas = eng::RenderTexture::create(256, 512);  // half a megabyte, held twice
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.outsideBytes, 1u << 20);
  EXPECT_EQ(s.evicted, 1u);  // b, idle
  EXPECT_EQ(s.bytes, 1u << 20);
  EXPECT_EQ(s.aheadBytes, 2u << 20);

  auto another = eng::RenderTexture::create(512, 256);  // as much again: d, asked for last, goes
  s = eng::textureCacheStats();
  EXPECT_EQ(s.outsideBytes, 2u << 20);
  EXPECT_EQ(s.droppedAhead, 1u);
  EXPECT_EQ(s.aheadBytes, 1u << 20);
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);

  // Gone, they leave their room: loading the rest lets go of nothing.
  canvas.reset();
  another.reset();
  EXPECT_EQ(eng::textureCacheStats().outsideBytes, 0u);
  for (const char* f : {"d.png", "e.png"}) eng::loadTexture(f);
  s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, 4u << 20);
  EXPECT_EQ(s.evicted, 1u);
}

// Pixels decoded ahead wait only in what the budget leaves beside the cached textures: a
// scene that loads more than was asked for ahead lets go of the images asked for last (the
// next scenes'), and so does a smaller budget; those load as usual when asked for.
TEST_F(TextureCacheTest, ImagesDecodedAheadGiveWayToTheTexturesLoaded) {
  PixelRenderer r;
  director().setRenderer(&r);
  for (const char* f : {"s1.png", "s2.png", "s3.png", "n1.png", "n2.png", "n3.png", "n4.png"})
    write(f, 512, 512);  // 1 MB each
  eng::setTextureBudget(4u << 20);
  eng::preloadTextures({"n1.png", "n2.png", "n3.png"});
  std::vector<eng::Ptr<eng::Texture>> held;
  struct Step {
    const char* load;
    size_t bytes, ahead;
    unsigned long dropped;
  };
  for (const Step& step : {Step{"s1.png", 1u << 20, 3u << 20, 0},   // all fit
                           Step{"s2.png", 2u << 20, 2u << 20, 1},   // n3 goes
                           Step{"s3.png", 3u << 20, 1u << 20, 2}})  // then n2
  {
    SCOPED_TRACE(step.load);
    held.push_back(eng::loadTexture(step.load));
    const auto s = eng::textureCacheStats();
    EXPECT_EQ(s.bytes, step.bytes);
    EXPECT_EQ(s.aheadBytes, step.ahead);
    EXPECT_EQ(s.droppedAhead, step.dropped);
    EXPECT_EQ(s.peakWithAhead, 4u << 20);
  }
  EXPECT_EQ(eng::texturesOnTheirWay(), 1u);
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);
  EXPECT_EQ(r.uploads, 4);  // n1; the others were not decoded for nothing, or not uploaded
  auto n3 = eng::loadTexture("n3.png");
  ASSERT_TRUE(n3);
  EXPECT_EQ(n3->width(), 512);
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.preloaded, 1u);
  EXPECT_EQ(s.peakWithAhead, 4u << 20);

  // A smaller budget: what was on its way goes before any texture in use.
  held.push_back(n3);
  held.push_back(eng::loadTexture("n1.png"));
  eng::setTextureBudget(8u << 20);
  eng::preloadTextures({"n2.png", "n4.png"});
  EXPECT_EQ(eng::textureCacheStats().aheadBytes, 2u << 20);
  eng::setTextureBudget(6u << 20);
  s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, 5u << 20);
  EXPECT_EQ(s.aheadBytes, 1u << 20);
  EXPECT_EQ(eng::texturesOnTheirWay(), 1u);
  eng::waitForPreloads();
}

TEST_F(TextureCacheTest, SceneListsNameTheImagesOfEachScene) {
  std::ofstream(dir_ / "preload.txt")
      << "# comment\nSpa\ta.png\tb.png\nStreet\t1 Bg.png\tc.png\r\n\nEmpty\n";
  EXPECT_EQ(eng::sceneImages("Spa"), (std::vector<std::string>{"a.png", "b.png"}));
  EXPECT_EQ(eng::sceneImages("Street"), (std::vector<std::string>{"1 Bg.png", "c.png"}));
  EXPECT_TRUE(eng::sceneImages("Empty").empty());
  EXPECT_TRUE(eng::sceneImages("Unknown").empty());
  PixelRenderer r;
  director().setRenderer(&r);
  write("a.png", 4, 4);
  eng::preloadScene("Spa");
  EXPECT_EQ(eng::texturesOnTheirWay(), 1u);  // b.png is not there
  eng::clearTextureCache();                  // drops them
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
}

// The first screen's images decode before the window has a renderer, and the renderer that
// comes takes them.
TEST_F(TextureCacheTest, LaunchImagesDecodeBeforeAnyRendererIsThere) {
  std::ofstream(dir_ / "preload.txt") << "@launch\tfirst.png\nMain\tother.png\n";
  write("first.png", 32, 16);
  write("other.png", 8, 8);
  eng::preloadLaunchImages();
  EXPECT_EQ(eng::texturesOnTheirWay(), 1u);
  eng::waitForPreloads();
  PixelRenderer r;
  director().setRenderer(&r);
  auto first = eng::loadTexture("first.png");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width(), 32);
  EXPECT_EQ(r.plainLoads, 0);
  const auto s = eng::textureCacheStats();
  EXPECT_EQ(s.decodedOnLoad + s.waitedOnLoad, 0u);
  EXPECT_EQ(s.uploadedOnLoad, 1u);
}

// Held preloads wait for the hold to be lifted; those asked for before it go on, and one
// asked for meanwhile is decoded at once, the same image as ever, its pixels kept for its
// first draw (the first frame, which the hold waits for, need not upload what it does not
// show), as are those of one never asked for ahead.
TEST_F(TextureCacheTest, HeldPreloadsWaitUntilTheHoldIsLifted) {
  PixelRenderer r;
  director().setRenderer(&r);
  for (const char* f : {"first.png", "next.png", "asked.png"}) write(f, 16, 8);
  eng::preloadTextures({"first.png"});
  eng::holdPreloads(true);
  eng::preloadTextures({"next.png", "asked.png"});
  EXPECT_EQ(eng::texturesOnTheirWay(), 3u);
  eng::waitForPreloads();  // only the one before the hold
  eng::pumpTextureUploads(1000);
  EXPECT_EQ(r.uploads, 1);
  EXPECT_EQ(eng::texturesOnTheirWay(), 2u);

  auto asked = eng::loadTexture("asked.png");
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->width(), 16);
  EXPECT_EQ(eng::textureCacheStats().decodedOnLoad, 1u);
  EXPECT_EQ(r.plainLoads, 0);
  EXPECT_EQ(r.uploads, 1);
  EXPECT_EQ(r.kept, 1);
  // So is one nobody asked for ahead (a browser, which decodes nothing ahead, loads them so).
  write("unlisted.png", 8, 8);
  ASSERT_TRUE(eng::loadTexture("unlisted.png"));
  EXPECT_EQ(r.plainLoads, 0);
  EXPECT_EQ(r.kept, 2);

  eng::holdPreloads(false);
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
  EXPECT_EQ(r.uploads, 2);
  EXPECT_EQ(r.kept, 2);
  EXPECT_EQ(eng::textureCacheStats().preloaded, 3u);
  EXPECT_EQ(eng::loadTexture("asked.png"), asked);
  write("after.png", 8, 8);  // the hold lifted: uploaded at once
  ASSERT_TRUE(eng::loadTexture("after.png"));
  EXPECT_EQ(r.plainLoads, 1);
  EXPECT_EQ(r.kept, 2);

  // Cleared while held: nothing is left waiting for the hold.
  eng::holdPreloads(true);
  write("late.png", 4, 4);
  eng::preloadTextures({"late.png"});
  eng::clearTextureCache();
  eng::holdPreloads(false);
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
}

// The 2x set: preloaded and budgeted by its own pixels (a 2x image costs four times its 1x
// original), with the design size of the 1x image.
TEST_F(TextureCacheTest, TheTwoTimesSetIsPreloadedAndBudgetedByItsPixels) {
  PixelRenderer r;
  director().setRenderer(&r);
  fs::create_directories(dir_ / "2x");
  write("bg.png", 256, 256);
  write("2x/bg.png", 512, 512);
  write("only1x.png", 32, 32);
  eng::setImageSet(2);
  eng::preloadTextures({"bg.png", "only1x.png"});
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);
  auto bg = eng::loadTexture("bg.png"), one = eng::loadTexture("only1x.png");
  eng::setImageSet(1);
  ASSERT_TRUE(bg && one);
  EXPECT_EQ(r.plainLoads, 0);
  EXPECT_EQ(bg->size(), eng::Size(256, 256));
  EXPECT_EQ(bg->pixelWidth(), 512);
  EXPECT_FLOAT_EQ(bg->contentScale(), 2);
  EXPECT_EQ(bg->byteSize(), size_t(512) * 512 * 4);
  EXPECT_EQ(one->size(), eng::Size(32, 32));
  EXPECT_EQ(eng::textureCacheStats().bytes, size_t(512) * 512 * 4 + size_t(32) * 32 * 4);
  // The 1x set has its own textures.
  auto bg1 = eng::loadTexture("bg.png");
  ASSERT_TRUE(bg1);
  EXPECT_NE(bg1, bg);
  EXPECT_EQ(bg1->pixelWidth(), 256);
}

// With the 2x set, the textures in use are kept in the budget by showing the images drawn
// longest ago with their 1x pixels, in place: a node's texture keeps its design size.
TEST_F(TextureCacheTest, HeldTwoTimesImagesShowTheir1xPixelsHiddenOnesFirst) {
  PixelRenderer r;
  director().setRenderer(&r);
  writeBothSets({"a.png", "b.png", "c.png", "d.png"}, 256, 256);
  eng::setImageSet(2);
  eng::setTextureBudget(3 * k2x);
  frame(r, {});
  auto a = eng::loadTexture("a.png"), b = eng::loadTexture("b.png"), c = eng::loadTexture("c.png");
  frame(r, {&b, &c});
  frame(r, {});
  // a, not drawn in the last frame, goes down; b and c still show: d comes with 1x pixels.
  auto d = eng::loadTexture("d.png");
  ASSERT_TRUE(a && b && c && d);
  struct Want {
    const eng::Ptr<eng::Texture>& texture;
    int pixels;
    float scale;
  };
  auto check = [&](std::initializer_list<Want> wants) {
    for (const Want& w : wants) {
      SCOPED_TRACE(w.texture->file());
      EXPECT_EQ(w.texture->size(), eng::Size(256, 256));
      EXPECT_EQ(w.texture->pixelWidth(), w.pixels);
      EXPECT_FLOAT_EQ(w.texture->contentScale(), w.scale);
    }
  };
  check({{a, 256, 1}, {b, 512, 2}, {c, 512, 2}, {d, 256, 1}});
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, 2 * k1x + 2 * k2x);
  EXPECT_EQ(s.peakBytes, 3 * k2x);
  EXPECT_EQ(s.twoX, 2u);
  EXPECT_EQ(s.lowered, 2u);
  EXPECT_EQ(s.lowerings, 2u);
  EXPECT_EQ(r.uploads, 5);                  // three 2x images, two 1x ones
  EXPECT_EQ(eng::loadTexture("a.png"), a);  // the same texture all along

  // Drawn, d would not fit with room to spare: it stays down, frame after frame.
  for (int i = 0; i < 3; ++i) {
    frame(r, {&b, &c, &d});
    eng::waitForPreloads();
  }
  check({{d, 256, 1}});
  // b let go: d, drawn lately, gets its 2x pixels back (decoded on a worker); a, not drawn,
  // does not.
  b.reset();
  frame(r, {&c, &d});
  eng::waitForPreloads();
  frame(r, {&c, &d});
  check({{a, 256, 1}, {c, 512, 2}, {d, 512, 2}});
  s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, k1x + 2 * k2x);
  EXPECT_EQ(s.evicted, 1u);
  EXPECT_EQ(s.raisings, 1u);
  EXPECT_EQ(s.lowered, 1u);

  // Now drawn, a would not fit with room to spare either, and nothing else goes down.
  for (int i = 0; i < 5; ++i) {
    frame(r, {&a, &c, &d});
    eng::waitForPreloads();
  }
  check({{a, 256, 1}});
  s = eng::textureCacheStats();
  EXPECT_EQ(s.lowerings, 2u);
  EXPECT_EQ(s.raisings, 1u);
  EXPECT_EQ(s.bytes, k1x + 2 * k2x);

  // Over it with all in use (a smaller budget): the least recently drawn go down first.
  frame(r, {&d});
  eng::setTextureBudget(2 * k2x);
  check({{c, 256, 1}, {d, 512, 2}});
  EXPECT_EQ(eng::textureCacheStats().bytes, 2 * k1x + k2x);
}

// Headless (sizes only): a 2x image that finds nothing to lower comes with its 1x pixels,
// goes up once there is room, and down again when the budget shrinks.
TEST_F(TextureCacheTest, WithoutRoomATwoTimesImageComesWithIts1xPixels) {
  eng::NullRenderer r;
  director().setRenderer(&r);
  writeBothSets({"a.png", "b.png"}, 256, 256);
  write("2x/only2x.png", 512, 512);
  eng::setImageSet(2);
  eng::setTextureBudget(k2x + k2x / 2);
  frame(r, {});
  auto a = eng::loadTexture("a.png");
  auto b = eng::loadTexture("b.png");  // a was loaded in this very frame: it stays
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->pixelWidth(), 512);
  EXPECT_EQ(b->pixelWidth(), 256);
  EXPECT_EQ(b->size(), eng::Size(256, 256));
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, k2x + k1x);
  EXPECT_EQ(s.lowered, 1u);
  EXPECT_EQ(s.lowerings, 1u);

  a.reset();
  frame(r, {&b});  // a, idle, makes room
  EXPECT_EQ(b->pixelWidth(), 512);
  EXPECT_FLOAT_EQ(b->contentScale(), 2);
  EXPECT_EQ(b->size(), eng::Size(256, 256));
  s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes, k2x);
  EXPECT_EQ(s.raisings, 1u);
  EXPECT_EQ(s.twoX, 1u);

  eng::setTextureBudget(k2x / 2);
  EXPECT_EQ(b->pixelWidth(), 256);
  EXPECT_EQ(eng::textureCacheStats().bytes, k1x);
  // An image with no 1x file has nothing else to show.
  auto only = eng::loadTexture("only2x.png");
  frame(r, {});
  eng::setTextureBudget(k1x);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->pixelWidth(), 512);
  EXPECT_EQ(eng::textureCacheStats().lowered, 1u);
}

// ---------------------------------------------------------------- the decoders' memory

const size_t kCost = k1x;  // what decoding a 256 x 256 image makes

// Images asked for ahead decode within the bound, however many workers there are: with room
// for one at a time they go one after the other, and one larger than the bound still decodes
// (alone).
TEST_F(TextureCacheTest, DecodesAheadStayWithinTheBoundOfBytesInFlight) {
  PixelRenderer r;
  director().setRenderer(&r);
  std::vector<std::string> files;
  for (int i = 0; i < 8; ++i) {
    files.push_back("i" + std::to_string(i) + ".png");
    write(files.back(), 256, 256);
  }
  for (size_t bound : {kCost + kCost / 2, kCost - 1}) {
    SCOPED_TRACE(bound);
    eng::clearTextureCache();
    eng::setDecodeBound(bound);
    eng::preloadTextures(files);
    eng::waitForPreloads();
    eng::pumpTextureUploads(1000);
    const auto s = eng::textureCacheStats();
    EXPECT_EQ(s.preloaded, files.size());
    EXPECT_EQ(s.peakDecodeBytes, kCost);
    EXPECT_EQ(s.decodeBytes, 0u);
  }
}

// Draws pixels, and holds the main thread's decode of "slow.png" until released: meanwhile
// its bytes are in flight.
struct HoldingRenderer : PixelRenderer {
  eng::Ptr<eng::Texture> loadImage(const std::string& path) override {
    if (path.ends_with("slow.png")) {
      std::unique_lock<std::mutex> lock(m);
      inside = true;
      changed.notify_all();
      changed.wait(lock, [&] { return released; });
    }
    return PixelRenderer::loadImage(path);
  }
  void waitInside() {
    std::unique_lock<std::mutex> lock(m);
    changed.wait(lock, [&] { return inside; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m);
    released = true;
    changed.notify_all();
  }
  std::mutex m;
  std::condition_variable changed;
  bool inside = false, released = false;
};

template <class Pred>
bool within5s(Pred pred) {
  for (int i = 0; i < 500 && !pred(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pred();
}

// A decode the frame needs counts while it runs and never waits for room; an image asked for
// ahead waits for room, and begins as soon as the decode in the way is done.
TEST_F(TextureCacheTest, ALoadNeededNowNeverWaitsForRoomAndAWaitingDecodeBeginsWhenThereIsSome) {
  HoldingRenderer r;
  director().setRenderer(&r);
  for (const char* f : {"slow.png", "ahead.png", "now.png", "later.png"}) write(f, 256, 256);
  eng::setDecodeBound(kCost);
  // A load (the loader's own thread stands for the main thread here) held in its decode.
  eng::Ptr<eng::Texture> slow;
  std::thread loading([&] { slow = eng::loadTexture("slow.png"); });
  r.waitInside();
  EXPECT_EQ(eng::textureCacheStats().decodeBytes, kCost);

  // No room beside it: what is asked for ahead waits, not begun.
  eng::preloadTextures({"ahead.png", "later.png"});
  EXPECT_TRUE(within5s([] { return eng::textureCacheStats().decodeWaits > 0; }));
  EXPECT_EQ(eng::textureCacheStats().decodeBytes, kCost);

  // Loads needed now decode at once, over the bound: one asked for ahead and still waiting,
  // and one never asked for.
  for (const char* now : {"ahead.png", "now.png"}) {
    SCOPED_TRACE(now);
    auto t = eng::loadTexture(now);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->width(), 256);
  }
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.waitedOnLoad, 0u);
  EXPECT_EQ(s.decodedOnLoad, 3u);  // with slow.png
  EXPECT_EQ(s.peakDecodeBytes, 2 * kCost);
  EXPECT_EQ(eng::texturesOnTheirWay(), 1u);  // later.png, still waiting

  // The held decode ends: the waiting one begins.
  r.release();
  loading.join();
  ASSERT_TRUE(slow);
  eng::waitForPreloads();
  eng::pumpTextureUploads(1000);
  s = eng::textureCacheStats();
  EXPECT_EQ(eng::texturesOnTheirWay(), 0u);
  EXPECT_EQ(s.preloaded, 2u);  // ahead.png, decoded on load, and later.png by a worker
  EXPECT_EQ(s.decodedOnLoad, 3u);
  EXPECT_EQ(s.decodeBytes, 0u);
  EXPECT_EQ(s.peakDecodeBytes, 2 * kCost);
}

// A load decoded on the main thread counts in the budget from before its decode: images
// waiting ahead make room for it then, not after it is there.
TEST_F(TextureCacheTest, ALoadDecodedNowTakesItsRoomFromTheImagesAheadBeforeItsDecode) {
  HoldingRenderer r;
  director().setRenderer(&r);
  for (const char* f : {"slow.png", "n1.png", "n2.png"}) write(f, 256, 256);
  eng::setTextureBudget(2 * k1x);
  eng::preloadTextures({"n1.png", "n2.png"});
  eng::waitForPreloads();
  std::thread loading([&] { eng::loadTexture("slow.png"); });
  r.waitInside();
  auto s = eng::textureCacheStats();
  EXPECT_EQ(s.aheadBytes, k1x);  // n2 went before the decode began
  EXPECT_EQ(s.droppedAhead, 1u);
  r.release();
  loading.join();
  s = eng::textureCacheStats();
  EXPECT_EQ(s.bytes + s.aheadBytes, 2 * k1x);
  EXPECT_EQ(s.peakWithAhead, 2 * k1x);
}

}  // namespace
