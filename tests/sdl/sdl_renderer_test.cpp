// The SDL renderer off-screen: real pixels without a display.
#include "engine/render/sdl/sdl_renderer.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/log.h"
#include "engine/render/texture_cache.h"
#include "tests/sdl/sdl_test_support.h"

namespace fs = std::filesystem;
using eng::BlendFactor;
using eng::BlendFunc;
using eng::Color4B;
using eng::Quad;
using eng::Rect;
using eng::Vec2;
using eng::sdl::SdlRenderer;

namespace {

fs::path tempDir() { return sdltest::tempDir("sdl"); }

std::string writePng(const std::string& name, int w, int h, Color4B c) {
  return sdltest::writePng("sdl", name, w, h, c);
}

// The quad of a w x h texture with its bottom-left corner at (x, y), in design units.
using sdltest::quadAt;

// Pixel (px, py) of a top-row-first buffer of width w.
Color4B at(const std::vector<Color4B>& px, int w, int x, int y) { return px[y * w + x]; }

bool near(Color4B a, Color4B b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol &&
         std::abs(a.a - b.a) <= tol;
}

::testing::AssertionResult sameColor(Color4B a, Color4B b) {
  if (near(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << +a.r << "," << +a.g << "," << +a.b << "," << +a.a << ") vs (" << +b.r << ","
         << +b.g << "," << +b.b << "," << +b.a << ")";
}

class SdlRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    eng::takeLogLines();
  }
  void TearDown() override { eng::setLogEcho(true); }
};

}  // namespace

TEST_F(SdlRendererTest, DesignSpaceIsStretchedToTheFrameWithYUp) {
  // Exact fit at several frame sizes: a quad in the bottom-left design quarter lands in the
  // bottom-left quarter of the picture, whatever the frame's shape.
  std::string red = writePng("red.png", 8, 8, {255, 0, 0, 255});
  struct Case {
    int w, h;
  } cases[] = {{1024, 768}, {2048, 768}, {512, 768}, {333, 250}};
  for (auto c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    auto r = SdlRenderer::offscreen(c.w, c.h);
    ASSERT_TRUE(r);
    auto tex = r->loadImage(red);
    ASSERT_TRUE(tex);
    r->beginFrame({0, 0, 255, 255});
    r->drawQuad(tex.get(), quadAt(0, 0, 512, 384), BlendFunc::ALPHA_PREMULTIPLIED);
    r->endFrame();
    auto px = r->readPixels(nullptr);
    ASSERT_EQ(px.size(), size_t(c.w) * c.h);
    EXPECT_TRUE(sameColor(at(px, c.w, c.w / 4, c.h * 3 / 4), {255, 0, 0, 255}));  // bottom left
    EXPECT_TRUE(sameColor(at(px, c.w, c.w / 4, c.h / 4), {0, 0, 255, 255}));      // top left
    EXPECT_TRUE(sameColor(at(px, c.w, c.w * 3 / 4, c.h * 3 / 4), {0, 0, 255, 255}));
  }
}

TEST_F(SdlRendererTest, OpacityTintAndAdditiveBlend) {
  std::string white = writePng("white.png", 4, 4, {255, 255, 255, 255});
  std::string halfRed = writePng("halfred.png", 4, 4, {255, 0, 0, 128});
  auto r = SdlRenderer::offscreen(64, 48);
  auto w = r->loadImage(white);
  auto hr = r->loadImage(halfRed);
  ASSERT_TRUE(w && hr);
  struct Case {
    const char* what;
    eng::Texture* tex;
    Color4B vertex;
    BlendFunc blend;
    Color4B expect;  // over a black frame
  } cases[] = {
      {"opaque white",
       w.get(),
       {255, 255, 255, 255},
       BlendFunc::ALPHA_PREMULTIPLIED,
       {255, 255, 255, 255}},
      {"tinted green", w.get(), {0, 255, 0, 255}, BlendFunc::ALPHA_PREMULTIPLIED, {0, 255, 0, 255}},
      {"opacity half",
       w.get(),
       {255, 255, 255, 128},
       BlendFunc::ALPHA_PREMULTIPLIED,
       {128, 128, 128, 255}},
      {"texel alpha half",
       hr.get(),
       {255, 255, 255, 255},
       BlendFunc::ALPHA_PREMULTIPLIED,
       {128, 0, 0, 255}},
      {"opacity 0", w.get(), {255, 255, 255, 0}, BlendFunc::ALPHA_PREMULTIPLIED, {0, 0, 0, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    r->beginFrame({0, 0, 0, 255});
    r->drawQuad(c.tex, quadAt(0, 0, 1024, 768, c.vertex), c.blend);
    r->endFrame();
    auto px = r->readPixels(nullptr);
    EXPECT_TRUE(sameColor(at(px, 64, 32, 24), c.expect));
  }
  // Additive: two half-grey quads add up to (almost) white.
  r->beginFrame({0, 0, 0, 255});
  r->drawQuad(w.get(), quadAt(0, 0, 1024, 768, {128, 128, 128, 255}), BlendFunc::ADDITIVE);
  r->drawQuad(w.get(), quadAt(0, 0, 1024, 768, {128, 128, 128, 255}), BlendFunc::ADDITIVE);
  r->endFrame();
  EXPECT_TRUE(sameColor(at(r->readPixels(nullptr), 64, 10, 10), {255, 255, 255, 255}));
}

TEST_F(SdlRendererTest, ConsecutiveQuadsOfOneTextureAndBlendAreOneCall) {
  std::string a = writePng("a.png", 4, 4, {255, 0, 0, 255});
  std::string b = writePng("b.png", 4, 4, {0, 255, 0, 255});
  auto r = SdlRenderer::offscreen(128, 96);
  auto ta = r->loadImage(a), tb = r->loadImage(b);
  r->beginFrame({0, 0, 0, 255});
  unsigned long before = r->geometryCalls();
  for (int i = 0; i < 10; ++i) r->drawQuad(ta.get(), quadAt(i * 10.f, 0, 8, 8), {});
  for (int i = 0; i < 10; ++i) r->drawQuad(tb.get(), quadAt(i * 10.f, 100, 8, 8), {});
  r->drawQuad(tb.get(), quadAt(0, 200, 8, 8), BlendFunc::ADDITIVE);  // new blend: new call
  r->endFrame();
  EXPECT_EQ(r->geometryCalls() - before, 3u);
  // The same texture loaded twice is one texture (batches across sprites of one image).
  EXPECT_EQ(r->loadImage(a).get(), ta.get());
}

TEST_F(SdlRendererTest, NestedClipsIntersect) {
  std::string white = writePng("white2.png", 4, 4, {255, 255, 255, 255});
  auto r = SdlRenderer::offscreen(1024, 768);
  auto w = r->loadImage(white);
  r->beginFrame({0, 0, 0, 255});
  r->pushClip(Rect(100, 100, 400, 400));
  r->pushClip(Rect(300, 0, 400, 300));  // together: x 300-500, y 100-300
  r->drawQuad(w.get(), quadAt(0, 0, 1024, 768), {});
  r->popClip();
  r->popClip();
  r->drawQuad(w.get(), quadAt(900, 700, 50, 50), {});  // unclipped again
  r->endFrame();
  auto px = r->readPixels(nullptr);
  auto design = [&](int x, int y) { return at(px, 1024, x, 767 - y); };
  EXPECT_TRUE(sameColor(design(400, 200), {255, 255, 255, 255}));
  EXPECT_TRUE(sameColor(design(250, 200), {0, 0, 0, 255}));  // in the outer clip only
  EXPECT_TRUE(sameColor(design(400, 350), {0, 0, 0, 255}));  // in the outer clip only
  EXPECT_TRUE(sameColor(design(600, 200), {0, 0, 0, 255}));  // in the inner clip only
  EXPECT_TRUE(sameColor(design(920, 720), {255, 255, 255, 255}));
}

TEST_F(SdlRendererTest, EraseStampLeavesTransparentPixelsUnderItAndNothingElse) {
  // The photograph-and-rub pattern: an opaque picture drawn into a canvas, then stamps of
  // a square at opacity 0 with blend {One, Zero} drawn into it along a stroke.
  std::string photo = writePng("photo.png", 16, 16, {200, 120, 40, 255});
  std::string stamp = writePng("stamp.png", 40, 40, {255, 255, 255, 255});
  auto r = SdlRenderer::offscreen(1024, 768);
  auto canvas = r->createCanvas(1024, 768);
  auto ph = r->loadImage(photo), st = r->loadImage(stamp);
  ASSERT_TRUE(canvas && ph && st);
  EXPECT_TRUE(sameColor(r->readPixels(canvas.get())[0], {0, 0, 0, 0}));  // starts clear

  r->beginCanvas(canvas.get());
  r->drawQuad(ph.get(), quadAt(200, 200, 600, 400), BlendFunc::ALPHA_PREMULTIPLIED);
  r->endCanvas();
  const BlendFunc erase{BlendFactor::One, BlendFactor::Zero};
  r->beginCanvas(canvas.get());
  for (int i = 0; i < 100; ++i)  // a stroke from (300, 300) to (400, 300), one unit apart
    r->drawQuad(st.get(), quadAt(300.f + i - 20, 300 - 20, 40, 40, {255, 255, 255, 0}), erase);
  r->endCanvas();

  auto px = r->readPixels(canvas.get());
  ASSERT_EQ(px.size(), 1024u * 768u);
  auto design = [&](int x, int y) { return at(px, 1024, x, 767 - y); };
  struct Probe {
    int x, y;
    Color4B expect;
    const char* what;
  } probes[] = {
      {300, 300, {0, 0, 0, 0}, "start of the stroke"},
      {350, 310, {0, 0, 0, 0}, "middle of the stroke"},
      {418, 282, {0, 0, 0, 0}, "corner of the last stamp"},
      {421, 300, {200, 120, 40, 255}, "just past the last stamp"},
      {350, 330, {200, 120, 40, 255}, "just above the stroke"},
      {500, 500, {200, 120, 40, 255}, "far from the stroke"},
      {100, 100, {0, 0, 0, 0}, "outside the photograph"},
  };
  for (const auto& p : probes) {
    SCOPED_TRACE(p.what);
    EXPECT_TRUE(sameColor(design(p.x, p.y), p.expect));
  }

  // Shown over a green layer, the erased stroke lets the green through.
  r->beginFrame({0, 200, 0, 255});
  r->drawQuad(canvas.get(), quadAt(0, 0, 1024, 768), BlendFunc::ALPHA_PREMULTIPLIED);
  r->endFrame();
  auto screen = r->readPixels(nullptr);
  EXPECT_TRUE(sameColor(at(screen, 1024, 350, 767 - 300), {0, 200, 0, 255}));
  EXPECT_TRUE(sameColor(at(screen, 1024, 500, 767 - 500), {200, 120, 40, 255}));

  // Half-covered canvas pixels blend like any half-transparent image: over green, half of
  // the photograph's colour and half green (the canvas holds premultiplied colour).
  r->beginCanvas(canvas.get());
  r->drawQuad(ph.get(), quadAt(0, 0, 100, 100, {255, 255, 255, 128}),
              BlendFunc::ALPHA_PREMULTIPLIED);
  r->endCanvas();
  r->beginFrame({0, 200, 0, 255});
  r->drawQuad(canvas.get(), quadAt(0, 0, 1024, 768), BlendFunc::ALPHA_PREMULTIPLIED);
  r->drawQuad(canvas.get(), quadAt(0, 0, 1024, 768, {255, 255, 255, 0}),
              BlendFunc::ALPHA_PREMULTIPLIED);  // at opacity 0: nothing
  r->endFrame();
  screen = r->readPixels(nullptr);
  EXPECT_TRUE(sameColor(at(screen, 1024, 50, 767 - 50), {100, 160, 20, 255}));
  EXPECT_TRUE(sameColor(at(screen, 1024, 500, 767 - 500), {200, 120, 40, 255}));

  // Clearing to transparent wipes the rest.
  r->clearCanvas(canvas.get(), {0, 0, 0, 0});
  EXPECT_TRUE(sameColor(r->readPixels(canvas.get())[500 * 1024 + 500], {0, 0, 0, 0}));
}

TEST_F(SdlRendererTest, CanvasDrawnMidFrameKeepsTheFrameAndItsClip) {
  std::string white = writePng("white3.png", 4, 4, {255, 255, 255, 255});
  auto r = SdlRenderer::offscreen(256, 192);
  auto w = r->loadImage(white);
  auto canvas = r->createCanvas(32, 32);
  r->beginFrame({0, 0, 0, 255});
  r->pushClip(Rect(0, 0, 512, 768));  // left half
  r->beginCanvas(canvas.get());
  r->drawQuad(w.get(), quadAt(0, 0, 16, 32), {});  // canvas: 1 pixel per unit, no clip
  r->endCanvas();
  r->drawQuad(w.get(), quadAt(0, 0, 1024, 768), {});  // still clipped to the left half
  r->popClip();
  r->endFrame();
  auto px = r->readPixels(nullptr);
  EXPECT_TRUE(sameColor(at(px, 256, 60, 96), {255, 255, 255, 255}));
  EXPECT_TRUE(sameColor(at(px, 256, 200, 96), {0, 0, 0, 255}));
  auto cv = r->readPixels(canvas.get());
  EXPECT_TRUE(sameColor(at(cv, 32, 8, 16), {255, 255, 255, 255}));
  EXPECT_TRUE(sameColor(at(cv, 32, 24, 16), {0, 0, 0, 0}));
}

TEST_F(SdlRendererTest, BrokenImagesFontsAndTextGiveNothingAndNeverCrash) {
  fs::path dir = tempDir();
  std::ofstream(dir / "corrupt.png") << "\x89PNG\r\n\x1a\n this is not an image";
  std::ofstream(dir / "empty.png");
  auto r = SdlRenderer::offscreen(64, 48);
  EXPECT_FALSE(r->loadImage((dir / "corrupt.png").string()));
  EXPECT_FALSE(r->loadImage((dir / "empty.png").string()));
  EXPECT_FALSE(r->loadImage((dir / "missing.png").string()));
  EXPECT_FALSE(r->loadImageData("garbage"));
  EXPECT_FALSE(r->loadImageData(""));
  EXPECT_FALSE(r->renderText("Hello", (dir / "missing.ttf").string(), 24, {}));
  EXPECT_FALSE(r->renderText("Hello", (dir / "corrupt.png").string(), 24, {}));
  // The caller logs the failure once; the renderer adds nothing of its own.
  EXPECT_TRUE(eng::takeLogLines().empty());
  // Drawing with no texture or a foreign one, and unbalanced calls, are harmless.
  r->beginFrame({0, 0, 0, 255});
  r->popClip();
  r->endCanvas();
  r->drawQuad(nullptr, quadAt(0, 0, 10, 10), {});
  r->endFrame();
  EXPECT_TRUE(r->saveScreenshot((dir / "shot.png").string()));
  EXPECT_FALSE(r->saveScreenshot((dir / "no-such-dir" / "shot.png").string()));
}

TEST_F(SdlRendererTest, TextAndEmbeddedImageData) {
  auto r = SdlRenderer::offscreen(64, 48);
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu font";
  auto t = r->renderText("Mall", font, 32, {255, 255, 0, 255});
  ASSERT_TRUE(t);
  EXPECT_GT(t->width(), 40);
  EXPECT_GE(t->height(), 30);
  auto two = r->renderText("Mall\nDay", font, 32, {255, 255, 0, 255});
  ASSERT_TRUE(two);
  EXPECT_GT(two->height(), t->height() * 3 / 2);  // a newline is a second line

  std::string png = writePng("data.png", 5, 3, {1, 2, 3, 255});
  std::ifstream in(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto d = r->loadImageData(bytes);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->width(), 5);
  EXPECT_EQ(d->height(), 3);
}

// With the 2x images, text has twice the pixels in the box it takes with the 1x images, and
// a 2x image draws all its pixels: each of its four columns shows on a frame of 2 pixels a
// design unit, two of them inside one design unit.
TEST_F(SdlRendererTest, TheTwoTimesSetDrawsTextAndImagesWithTwiceThePixels) {
  auto r = SdlRenderer::offscreen(2048, 1536);
  const char* font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(font)) GTEST_SKIP() << "no DejaVu font";
  auto one = r->renderText("Mall\nDay", font, 30, {255, 255, 255, 255});
  eng::setImageSet(2);
  auto two = r->renderText("Mall\nDay", font, 30, {255, 255, 255, 255});
  eng::setImageSet(1);
  ASSERT_TRUE(one && two);
  EXPECT_EQ(two->size(), one->size());
  EXPECT_NEAR(two->pixelWidth(), 2 * one->width(), 4);
  EXPECT_NEAR(two->pixelHeight(), 2 * one->height(), 4);

  // A 2 x 1 design-unit image of the 2x set: columns red, green, blue, white.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
  auto* px = static_cast<Uint32*>(s->pixels);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      px[y * s->pitch / 4 + x] =
          SDL_MapRGBA(s->format, x == 0 || x == 3 ? 255 : 0, x == 1 || x == 3 ? 255 : 0,
                      x == 2 || x == 3 ? 255 : 0, 255);
  const std::string file = (tempDir() / "two.png").string();
  IMG_SavePNG(s, file.c_str());
  SDL_FreeSurface(s);
  auto tex = r->loadImage(file);
  ASSERT_TRUE(tex);
  tex->setContentScale(2);
  EXPECT_EQ(tex->size(), eng::Size(2, 1));
  r->beginFrame({0, 0, 0, 255});
  eng::Quad q;
  const eng::Vec2 at[4] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  const eng::Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int i = 0; i < 4; ++i) q.v[i] = {at[i], uv[i], {255, 255, 255, 255}};
  r->drawQuad(tex.get(), q, {eng::BlendFactor::One, eng::BlendFactor::OneMinusSrcAlpha});
  r->endFrame();
  auto frame = r->readPixels(nullptr);
  ASSERT_FALSE(frame.empty());
  // The bottom row of the frame, one pixel a texel.
  const size_t row = 1535 * 2048;
  const Color4B want[4] = {
      {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(frame[row + x].r, want[x].r, 40);
    EXPECT_NEAR(frame[row + x].g, want[x].g, 40);
    EXPECT_NEAR(frame[row + x].b, want[x].b, 40);
  }

  // A canvas made with the 2x images has their pixels too: the image drawn into it keeps
  // its four columns.
  eng::setImageSet(2);
  auto canvas = r->createCanvas(2, 1);
  eng::setImageSet(1);
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->size(), eng::Size(2, 1));
  EXPECT_EQ(canvas->pixelWidth(), 4);
  r->beginCanvas(canvas.get());
  r->drawQuad(tex.get(), q, {eng::BlendFactor::One, eng::BlendFactor::OneMinusSrcAlpha});
  r->endCanvas();
  auto inside = r->readPixels(canvas.get());
  ASSERT_EQ(inside.size(), 8u);
  for (int x = 0; x < 4; ++x) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(inside[4 + x].r, want[x].r, 40);
    EXPECT_NEAR(inside[4 + x].g, want[x].g, 40);
    EXPECT_NEAR(inside[4 + x].b, want[x].b, 40);
  }
}

// What the texture cache does to keep 2x images in its budget: a texture shows the pixels of
// its 1x image in place, at the same size and place, and the 2x pixels it gave away go with
// the other texture.
TEST_F(SdlRendererTest, ExchangedPixelsAreDrawnInTheSamePlace) {
  auto r = SdlRenderer::offscreen(2048, 1536);
  // One row of pixels, a colour each.
  auto image = [&](const char* name, std::initializer_list<Color4B> row) {
    eng::ImagePixels p;
    p.width = static_cast<int>(row.size());
    p.height = 1;
    p.rgba.resize(row.size() * 4);
    size_t at = 0;
    for (Color4B c : row)
      for (uint8_t channel : {c.r, c.g, c.b, c.a}) p.rgba[at++] = channel;
    p.opaque = true;
    return r->upload(p, name);
  };
  const Color4B red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  auto two = image("two", {red, red, blue, blue});  // 2 x 0.5 design units at 2x
  auto one = image("one", {green, blue});
  ASSERT_TRUE(two && one);
  two->setContentScale(2);
  one->setContentScale(1);
  const eng::Size size = two->size();
  ASSERT_TRUE(r->exchangePixels(*two, *one));
  EXPECT_EQ(two->size(), size);
  EXPECT_EQ(two->pixelWidth(), 2);
  EXPECT_FLOAT_EQ(two->contentScale(), 1);
  EXPECT_EQ(one->pixelWidth(), 4);
  EXPECT_FLOAT_EQ(one->contentScale(), 2);
  one.reset();  // the 2x pixels go; the 1x ones stay drawable
  r->beginFrame({0, 0, 0, 255});
  r->drawQuad(two.get(), quadAt(0, 0, 2, 0.5f), BlendFunc::ALPHA_PREMULTIPLIED);
  r->endFrame();
  auto frame = r->readPixels(nullptr);
  ASSERT_FALSE(frame.empty());
  EXPECT_TRUE(sameColor(at(frame, 2048, 0, 1535), green));
  EXPECT_TRUE(sameColor(at(frame, 2048, 3, 1535), blue));
  EXPECT_TRUE(sameColor(at(frame, 2048, 4, 1535), {0, 0, 0, 255}));  // nothing past its size
}

TEST_F(SdlRendererTest, PixelsKeptForTheirFirstDrawShowAsUploadedOnes) {
  // Soft alpha, and a picture without alpha (packed as RGB in software): each handed over for
  // its first draw and uploaded at once, drawn side by side and after a swap of pixels.
  auto r = SdlRenderer::offscreen(1024, 768);
  auto picture = [](int w, int h, bool alpha) {
    eng::ImagePixels p;
    p.width = w;
    p.height = h;
    p.alphaChannel = alpha;
    p.opaque = !alpha;
    for (int i = 0; i < w * h; ++i)
      for (int c : {i * 7, 255 - i, i * 13 + 1, alpha ? i * 3 : 255})
        p.rgba.push_back(static_cast<uint8_t>(c));
    if (alpha) p.coverage = eng::coverageOf(p.rgba.data(), w, h);
    return p;
  };
  const eng::ImagePixels soft = picture(37, 29, true), solid = picture(41, 23, false);
  auto now = r->upload(soft, "soft"), nowSolid = r->upload(solid, "solid");
  auto later = r->uploadWhenDrawn(eng::ImagePixels(soft), "soft");
  auto laterSolid = r->uploadWhenDrawn(eng::ImagePixels(solid), "solid");
  ASSERT_TRUE(now && nowSolid && later && laterSolid);
  auto waits = [](const eng::Ptr<eng::Texture>& t) {
    return static_cast<eng::sdl::SdlTexture*>(t.get())->waitsForUpload();
  };
  EXPECT_TRUE(waits(later) && waits(laterSolid));
  EXPECT_EQ(later->size(), now->size());
  EXPECT_EQ(laterSolid->opaque(), nowSolid->opaque());
  EXPECT_EQ(later->coverage(), soft.coverage.get());
  EXPECT_EQ(later->file(), "soft");

  auto frame = [&](const eng::Ptr<eng::Texture>& a, const eng::Ptr<eng::Texture>& b) {
    r->beginFrame({30, 60, 90, 255});
    r->drawQuad(a.get(), quadAt(0, 0, 37, 29), BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(a.get(), quadAt(50, 0, 74, 58, {255, 200, 100, 160}),
                BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(b.get(), quadAt(200, 0, 41, 23), BlendFunc::ALPHA_PREMULTIPLIED);
    r->endFrame();
    return r->readPixels(nullptr);
  };
  const auto expected = frame(now, nowSolid);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(frame(later, laterSolid), expected);
  EXPECT_FALSE(waits(later) || waits(laterSolid));

  // Swapped before their first draw: the kept pixels go with the swap.
  auto kept = r->uploadWhenDrawn(eng::ImagePixels(soft), "soft");
  auto other = r->upload(solid, "solid");
  ASSERT_TRUE(r->exchangePixels(*kept, *other));
  EXPECT_TRUE(waits(other) && !waits(kept));
  EXPECT_EQ(frame(other, kept), expected);

  // Never drawn, and outliving the renderer: nothing is uploaded, nothing freed twice.
  auto orphan = r->uploadWhenDrawn(eng::ImagePixels(soft), "soft");
  r.reset();
  EXPECT_EQ(static_cast<eng::sdl::SdlTexture*>(orphan.get())->sdl(), nullptr);
}

TEST_F(SdlRendererTest, TexturesOutlivingTheirRendererAreSafe) {
  std::string white = writePng("white4.png", 4, 4, {255, 255, 255, 255});
  eng::Ptr<eng::Texture> kept;
  {
    auto r = SdlRenderer::offscreen(32, 32);
    kept = r->loadImage(white);
    ASSERT_TRUE(kept);
  }
  EXPECT_EQ(kept->width(), 4);
  kept.reset();  // no use of the freed SDL renderer (ASan would say)
}

TEST_F(SdlRendererTest, TurnedLargeSpritesDrawWholeWithoutSeams) {
  // A big image drawn turned goes through SDL's triangle filler, which fails on large
  // triangles; the renderer cuts such quads into pieces that must meet without gaps or
  // double-blended seams.
  std::string big = writePng("big.png", 1024, 768, {255, 255, 255, 255});
  auto r = SdlRenderer::offscreen(1024, 768);
  auto tex = r->loadImage(big);
  ASSERT_TRUE(tex);
  for (float degrees : {0.05f, 10.0f, 45.0f, 90.0f, 180.0f}) {
    SCOPED_TRACE(degrees);
    float a = degrees * 3.14159265f / 180, c = std::cos(a), s = std::sin(a);
    Quad q = quadAt(0, 0, 0, 0, {255, 255, 255, 128});
    Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {  // 1.5 times the screen, turned clockwise about the centre
      float x = corners[i].x * 768, y = corners[i].y * 576;
      q.v[i].pos = {512 + x * c + y * s, 384 - x * s + y * c};
    }
    r->beginFrame({0, 0, 0, 255});
    r->drawQuad(tex.get(), q, BlendFunc::ALPHA_PREMULTIPLIED);
    r->endFrame();
    auto px = r->readPixels(nullptr);
    int off = 0;
    for (int y = 184; y < 584; y += 3)
      for (int x = 312; x < 712; ++x)
        if (!near(at(px, 1024, x, y), {128, 128, 128, 255}, 4)) ++off;
    EXPECT_EQ(off, 0);
  }
}

TEST_F(SdlRendererTest, OpaqueImagesCopiedGiveTheSamePixelsAsBlended) {
  // A picture without a transparent pixel is copied instead of blended, a picture with
  // empty tiles is drawn around them where its texels land one a pixel, and images wholly
  // off screen are left out: none of it may change a pixel, whether upright, scaled,
  // mirrored, turned, tinted or into a canvas.
  // With holes: a ring and a dot, the rest transparent, and soft edges.
  auto picture = [&](const char* name, int w, int h, bool holes) {
    return sdltest::writePicture("sdl", name, w, h, [&](int x, int y) {
      const float d = std::hypot(x - w / 2.0f, y - h / 2.0f);
      const Uint8 a = !holes ? 255
                      : d < 6 || (d > 30 && d < 40)
                          ? Uint8(std::min(255.0f, 40 * std::fabs(d - 35)))
                          : 0;
      return Color4B{Uint8(x * 4), Uint8(y * 5), 90, a};
    });
  };
  const std::string stripes = picture("stripes.png", 64, 48, false);
  const std::string rings = picture("rings.png", 100, 90, true);
  auto draw = [&](bool culling) {
    auto r = SdlRenderer::offscreen(1024, 768);
    r->setCulling(culling);
    auto tex = r->loadImage(stripes), ring = r->loadImage(rings);
    EXPECT_TRUE(tex && tex->opaque() && !tex->coverage());
    EXPECT_TRUE(ring && !ring->opaque() && ring->coverage());
    auto canvas = r->createCanvas(128, 128);
    r->beginCanvas(canvas.get());
    r->drawQuad(tex.get(), quadAt(10, 10, 100, 70), BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(ring.get(), quadAt(20, 20, 100, 90), BlendFunc::ALPHA_PREMULTIPLIED);
    r->endCanvas();
    r->beginFrame({30, 60, 90, 255});
    r->drawQuad(tex.get(), quadAt(0, 0, 64, 48), BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(tex.get(), quadAt(100, 100, 300, 200, {200, 255, 120, 255}),
                BlendFunc::ALPHA_PREMULTIPLIED);
    Quad turned = quadAt(0, 0, 0, 0);
    const Vec2 corners[4] = {{600, 300}, {800, 400}, {700, 600}, {500, 500}};
    for (int i = 0; i < 4; ++i) turned.v[i].pos = corners[i];
    r->drawQuad(tex.get(), turned, BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(tex.get(), quadAt(-300, 100, 200, 200), BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(canvas.get(), quadAt(700, 20, 256, 256), BlendFunc::ALPHA_PREMULTIPLIED);
    // The rings one texel a pixel: upright, faded, half off screen, and mirrored and
    // scaled (drawn whole).
    r->drawQuad(ring.get(), quadAt(40, 400, 100, 90), BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(ring.get(), quadAt(160, 400, 100, 90, {255, 128, 0, 160}),
                BlendFunc::ALPHA_PREMULTIPLIED);
    Quad mirrored = quadAt(280, 400, 100, 90);
    for (auto& v : mirrored.v) v.uv = {1 - v.uv.x, 1 - v.uv.y};
    r->drawQuad(ring.get(), mirrored, BlendFunc::ALPHA_PREMULTIPLIED);
    r->drawQuad(ring.get(), quadAt(-50, 600, 100, 90), BlendFunc::ADDITIVE);
    r->drawQuad(ring.get(), quadAt(400, 400, 150, 135), BlendFunc::ALPHA_PREMULTIPLIED);
    r->endFrame();
    // The upright stripes go in the draw list as tiles, as two rows of them.
    EXPECT_EQ(r->frameStats().unblended, culling ? 4u : 0u);
    EXPECT_EQ(r->frameStats().trimmed, culling ? 4u : 0u);
    return r->readPixels(nullptr);
  };
  auto quick = draw(true), whole = draw(false);
  ASSERT_EQ(quick.size(), whole.size());
  size_t differ = 0;
  for (size_t i = 0; i < quick.size(); ++i) {
    differ += !(quick[i] == whole[i]);
  }
  EXPECT_EQ(differ, 0u);
}

TEST_F(SdlRendererTest, PicturesWithoutAlphaGiveTheTexturesSdlMakesOfRgb) {
  // Packed by the renderer instead of converted by SDL: the same texture format and texels,
  // in every band of rows it is packed in.
  const int rows = static_cast<int>(2 * SdlRenderer::kUploadBandBytes / (37 * 4) + 5);
  auto r = SdlRenderer::offscreen(37, 2 * rows);
  const auto up = sdltest::uploadRgbBothWays(*r, rows);
  EXPECT_EQ(up.format, up.sdlFormat);
  ASSERT_FALSE(up.shown.empty());
  EXPECT_EQ(up.shown, up.sdlShown);
}

TEST_F(SdlRendererTest, WhatLaterOpaquePixelsCoverIsLeftOutWithoutChangingAPixel) {
  auto [quick, stats] = sdltest::drawLayers(*SdlRenderer::offscreen(1024, 768), "sdl", true);
  auto [whole, all] = sdltest::drawLayers(*SdlRenderer::offscreen(1024, 768), "sdl", false);
  ASSERT_EQ(quick.size(), whole.size());
  size_t differ = 0;
  for (size_t i = 0; i < quick.size(); ++i) differ += !(quick[i] == whole[i]);
  EXPECT_EQ(differ, 0u);
  EXPECT_GT(stats.culledHidden, 0u);
  EXPECT_EQ(all.culledHidden, 0u);
  EXPECT_LT(stats.pixels, all.pixels - 200 * 200);  // the hidden scaled dot, at least
}

TEST_F(SdlRendererTest, WhatIsKeptUnderADimGivesThePixelsOfDrawingItAll) {
  auto kept = sdltest::drawDimmedRoom(*SdlRenderer::offscreen(1024, 768), "sdl", true);
  auto all = sdltest::drawDimmedRoom(*SdlRenderer::offscreen(1024, 768), "sdl", false);
  ASSERT_EQ(kept.pixels.size(), all.pixels.size());
  for (size_t f = 0; f < kept.pixels.size(); ++f) {
    size_t differ = 0;
    for (size_t i = 0; i < kept.pixels[f].size(); ++i)
      differ += !(kept.pixels[f][i] == all.pixels[f][i]);
    EXPECT_EQ(differ, 0u) << "frame " << f;
  }
  EXPECT_GT(kept.total.layered, 10u);
  EXPECT_GT(kept.total.baked, 0u);
  EXPECT_EQ(all.total.layered, 0u);
  EXPECT_LT(kept.total.pixels, all.total.pixels * 0.8);
}

TEST_F(SdlRendererTest, ImagesBetweenWholePixelsLandWhereSdlsOwnCopyPutsThem) {
  // The software renderer places an image drawn one texel a pixel on whole pixels of its
  // own; the renderer moves such a quad there first (so the draw list can cut it into
  // tiles). Against SDL given the very same vertices: the same pixels, whatever side of
  // zero the corner is on. Corners in quarters of a pixel keep SDL's sizes exact.
  const std::string wall = sdltest::writePicture("sdl", "grid.png", 300, 200, [](int x, int y) {
    return Color4B{Uint8(x * 7), Uint8(y * 3), Uint8(x ^ y), 255};
  });
  // A see-through layer of one colour is placed and cut however it is scaled: stretched
  // over the wall at sizes in thirds and tenths of a pixel, it too lands where SDL puts it.
  const std::string dim = sdltest::writePicture("sdl", "dim.png", 160, 96, [](int, int) {
    return Color4B{20, 0, 40, 115};
  });
  const Vec2 corners[] = {
      {-60.75f, 420.25f}, {640.5f, 540.75f}, {839.25f, -19.5f}, {100.75f, 100.25f}, {-0.25f, 0.5f}};
  for (const Vec2 c : corners) {
    auto draw = [&](bool own) {
      auto r = SdlRenderer::offscreen(1024, 768);
      auto tex = r->loadImage(wall), shade = r->loadImage(dim);
      r->beginFrame({0, 0, 0, 255});
      const Quad q = quadAt(c.x, c.y, 300, 200);
      const Quad scaled = quadAt(c.x * 0.9f - 3.3f, c.y * 0.8f + 1.1f, 313.33f, 190.7f);
      if (own) {
        r->drawQuad(tex.get(), q, BlendFunc::DISABLE);
        r->drawQuad(shade.get(), scaled, BlendFunc::ALPHA_PREMULTIPLIED);
      } else {
        auto sdlDraw = [&](const eng::Texture& t, const Quad& at, SDL_BlendMode mode) {
          auto* sdlTex = dynamic_cast<const eng::sdl::SdlTexture&>(t).sdl();
          SDL_Vertex v[4];
          for (int i = 0; i < 4; ++i)
            v[i] = SDL_Vertex{{at.v[i].pos.x, 768 - at.v[i].pos.y},
                              {255, 255, 255, 255},
                              {at.v[i].uv.x, at.v[i].uv.y}};
          const int order[] = {1, 2, 3, 1, 3, 0};
          SDL_SetTextureBlendMode(sdlTex, mode);
          SDL_RenderGeometry(r->sdl(), sdlTex, v, 4, order, 6);
        };
        sdlDraw(*tex, q, SDL_BLENDMODE_NONE);
        sdlDraw(*shade, scaled, SDL_BLENDMODE_BLEND);
      }
      r->endFrame();
      return r->readPixels(nullptr);
    };
    const auto ours = draw(true), sdls = draw(false);
    ASSERT_EQ(ours.size(), sdls.size());
    size_t differ = 0;
    for (size_t i = 0; i < ours.size(); ++i) differ += !(ours[i] == sdls[i]);
    EXPECT_EQ(differ, 0u) << "corner at " << c.x << ", " << c.y;
  }
}
