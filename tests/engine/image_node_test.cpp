// Image sizes from file headers, sprites (missing files, texture changes, their quads),
// labels, progress bars and canvases, through the null renderer and a recording one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core_support.h"
#include "engine/base/log.h"
#include "engine/node/label.h"
#include "engine/node/progress_timer.h"
#include "engine/node/render_texture.h"
#include "engine/node/sprite.h"
#include "engine/render/image_decode.h"
#include "engine/render/null/null_renderer.h"
#include "engine/render/texture_cache.h"

namespace {

std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// The signature and IHDR chunk of a PNG: all the null renderer reads.
std::string pngHeader(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + "IHDR" + be32(w) + be32(h) +
         std::string("\x08\x06\x00\x00\x00", 5) + be32(0);
}

// A JPEG with an APP0 block before its frame header.
std::string jpegHeader(uint16_t w, uint16_t h, uint8_t sof = 0xC0) {
  std::string app0 =
      std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
  std::string sofSeg = std::string("\xFF") + char(sof) + std::string("\x00\x11\x08", 3) +
                       char(h >> 8) + char(h) + char(w >> 8) + char(w) +
                       std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return std::string("\xFF\xD8", 2) + app0 + sofSeg + std::string("\xFF\xDA", 2);
}

struct HeaderCase {
  const char* name;
  std::string bytes;
  int width, height;  // 0 x 0: unreadable
};

class ImageHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(ImageHeaderTest, SizeFromHeader) {
  const HeaderCase& c = GetParam();
  auto size = eng::readImageSize(c.bytes);
  if (c.width == 0) {
    EXPECT_FALSE(size.has_value());
    return;
  }
  ASSERT_TRUE(size.has_value());
  EXPECT_EQ(size->width, c.width);
  EXPECT_EQ(size->height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    NullRenderer, ImageHeaderTest,
    ::testing::Values(HeaderCase{"Png", pngHeader(37, 21), 37, 21},
                      HeaderCase{"PngLarge", pngHeader(4096, 2048), 4096, 2048},
                      HeaderCase{"PngTruncated", pngHeader(37, 21).substr(0, 20), 0, 0},
                      HeaderCase{"PngZeroWidth", pngHeader(0, 21), 0, 0},
                      HeaderCase{"PngHuge", pngHeader(20000, 20000), 20000, 20000},
                      HeaderCase{"PngPastItsBound", pngHeader(0x80000000u, 5), 0, 0},
                      HeaderCase{"PngWithoutIhdr", pngHeader(3, 3).replace(12, 4, "IDAT"), 0, 0},
                      HeaderCase{"JpegBaseline", jpegHeader(640, 480), 640, 480},
                      HeaderCase{"JpegProgressive", jpegHeader(100, 50, 0xC2), 100, 50},
                      HeaderCase{"JpegTruncated", jpegHeader(640, 480).substr(0, 26), 0, 0},
                      HeaderCase{"JpegWithoutFrame", std::string("\xFF\xD8\xFF\xD9", 4), 0, 0},
                      HeaderCase{"Text", "hello, this is no image at all", 0, 0},
                      HeaderCase{"Empty", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NullRendererText, SizeGrowsWithLengthSizeAndLines) {
  auto one = eng::estimateTextSize("100%", 40);
  auto longer = eng::estimateTextSize("100% done", 40);
  auto bigger = eng::estimateTextSize("100%", 80);
  auto twoLines = eng::estimateTextSize("100%\nnext", 40);
  EXPECT_GT(one.width, 0);
  EXPECT_GT(longer.width, one.width);
  EXPECT_GT(bigger.width, one.width);
  EXPECT_GT(bigger.height, one.height);
  EXPECT_EQ(twoLines.width, one.width);
  EXPECT_GT(twoLines.height, one.height);
  EXPECT_EQ(eng::estimateTextSize("\xC3\xA9t\xC3\xA9", 40).width,
            eng::estimateTextSize("ete", 40).width);
}

// ---------------------------------------------------------------- nodes with a renderer

// Records every quad drawn, with the canvas it went to (null: the screen).
class QuadRecorder : public eng::NullRenderer {
 public:
  struct Drawn {
    const eng::Texture* texture;
    eng::Quad quad;
    eng::BlendFunc blend;
    eng::Texture* canvas;
  };
  void onDrawQuad(const eng::Texture* t, const eng::Quad& q, eng::BlendFunc b) override {
    drawn.push_back({t, q, b, canvas_});
  }
  void onBeginCanvas(eng::Texture* c) override {
    canvas_ = c;
    ops.push_back("begin");
  }
  void onEndCanvas() override {
    canvas_ = nullptr;
    ops.push_back("end");
  }
  void onClearCanvas(eng::Texture*, eng::Color4F c) override {
    ops.push_back("clear " + std::to_string(c.a));
  }
  std::vector<Drawn> drawn;
  std::vector<std::string> ops;

 private:
  eng::Texture* canvas_ = nullptr;
};

class ImageNodeTest : public coretest::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    eng::setLogEcho(false);
    eng::takeLogLines();
    eng::clearTextureCache();
    dir_ = coretest::freshAssetFolder("mallday_images");
    writeFile("ball.png", pngHeader(40, 20));
    writeFile("wide.png", pngHeader(200, 10));
    director().setAssetRoot(dir_.string());
    director().setRenderer(&renderer_);
  }
  void TearDown() override {
    director().setRenderer(nullptr);
    director().setAssetRoot("");
    eng::clearTextureCache();
    eng::takeLogLines();
    std::filesystem::remove_all(dir_);
    CoreTest::TearDown();
  }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  void draw(eng::Node& node) { node.visit(renderer_, eng::Affine{}, 255); }

  std::filesystem::path dir_;
  QuadRecorder renderer_;
};

TEST_F(ImageNodeTest, SpriteTakesTheImageSize) {
  auto s = eng::Sprite::create("ball.png");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->getContentSize(), eng::Size(40, 20));
  EXPECT_EQ(s->getImageFile(), "ball.png");
  EXPECT_EQ(s->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));
  s->setTexture("wide.png");
  EXPECT_EQ(s->getContentSize(), eng::Size(200, 10));
  EXPECT_EQ(s->getImageFile(), "wide.png");
  EXPECT_TRUE(eng::takeLogLines().empty());
}

// A missing image gives the placeholder, so that a button made of it keeps a size to see and
// to tap; the failure is logged once and remembered (the file is not read again) until the
// cache is cleared.
TEST_F(ImageNodeTest, MissingImageGivesAPlaceholderAndOneLogLinePerFile) {
  std::vector<eng::Ptr<eng::Sprite>> sprites;
  for (int i = 0; i < 3; ++i) sprites.push_back(eng::Sprite::create("nowhere.png"));
  sprites.push_back(eng::Sprite::create("elsewhere.png"));
  sprites[0]->setTexture("nowhere.png");
  for (auto& s : sprites) {
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTexture(), eng::placeholderTexture());
    EXPECT_EQ(s->getContentSize(), eng::Size(eng::kPlaceholderSide, eng::kPlaceholderSide));
    EXPECT_EQ(s->getImageFile(), s == sprites.back() ? "elsewhere.png" : "nowhere.png");
  }
  auto lines = eng::takeLogLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("nowhere.png"), std::string::npos);
  EXPECT_NE(lines[1].find("elsewhere.png"), std::string::npos);
  EXPECT_FALSE(eng::loadTexture("nowhere.png"));  // only sprites take the placeholder
  // The placeholder is drawn; a real image replaces it.
  draw(*sprites[0]);
  ASSERT_EQ(renderer_.drawn.size(), 1u);
  EXPECT_EQ(renderer_.drawn[0].texture, eng::placeholderTexture().get());
  sprites[0]->setTexture("ball.png");
  EXPECT_EQ(sprites[0]->getContentSize(), eng::Size(40, 20));
  // Remembered for the launch: a file that turns up later is read after a clear only.
  writeFile("nowhere.png", pngHeader(8, 8));
  EXPECT_FALSE(eng::loadTexture("nowhere.png"));
  EXPECT_TRUE(eng::takeLogLines().empty());
  eng::clearTextureCache();
  ASSERT_TRUE(eng::loadTexture("nowhere.png"));
}

// Images whose header says more than 8192 pixels a side or 64 MB of pixels are refused
// before anything is decoded, each with one line saying why, by the headless reader and by
// the decoder every drawing backend shares.
TEST_F(ImageNodeTest, ImagesOverTheSizeLimitsAreRefusedWithOneLineEach) {
  struct Case {
    uint32_t w, h;
    bool refused;
  } cases[] = {{8192, 2048, false}, {4096, 4096, false}, {8193, 1, true},
               {4097, 4096, true},  {8192, 8192, true},  {20000, 20000, true}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.w) + "x" + std::to_string(c.h) + ".png";
    SCOPED_TRACE(name);
    writeFile(name, pngHeader(c.w, c.h));
    eng::takeLogLines();
    for (int i = 0; i < 3; ++i) {
      auto t = eng::loadTexture(name);
      EXPECT_EQ(!t, c.refused);
    }
    auto lines = eng::takeLogLines();
    if (!c.refused) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    // The reason, then the missing image: once for the file, however often it is asked for.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(std::to_string(c.w) + " x " + std::to_string(c.h)), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("Missing image: " + name), std::string::npos) << lines[1];

    // The decoder every drawing backend shares reads the header and decodes nothing.
    writeFile("decoded_" + name, pngHeader(c.w, c.h));
    EXPECT_FALSE(eng::decodeImageFile((dir_ / ("decoded_" + name)).string()));
    lines = eng::takeLogLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("more than the 8192 a side"), std::string::npos) << lines.back();
  }
}

// The 2x set: twice the pixels, the same design size; a name the set lacks comes from the 1x
// set; each set has its own cache, so that a launch with the other set gets its own images.
TEST_F(ImageNodeTest, TheTwoTimesSetKeepsDesignSizesAndFallsBackToTheOneTimesImage) {
  std::filesystem::create_directories(dir_ / "2x");
  writeFile("2x/ball.png", pngHeader(80, 40));
  writeFile("odd.png", pngHeader(33, 7));
  writeFile("2x/odd.png", pngHeader(66, 14));
  struct Case {
    int set;
    const char* file;
    int w, h, pixelW, pixelH;
    float scale;
  } cases[] = {
      {1, "ball.png", 40, 20, 40, 20, 1},   {2, "ball.png", 40, 20, 80, 40, 2},
      {2, "wide.png", 200, 10, 200, 10, 1},  // not in the 2x set
      {2, "odd.png", 33, 7, 66, 14, 2},     {1, "ball.png", 40, 20, 40, 20, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " in set " + std::to_string(c.set));
    eng::setImageSet(c.set);
    auto tex = eng::loadTexture(c.file);
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->size(), eng::Size(static_cast<float>(c.w), static_cast<float>(c.h)));
    EXPECT_EQ(tex->pixelWidth(), c.pixelW);
    EXPECT_EQ(tex->pixelHeight(), c.pixelH);
    EXPECT_FLOAT_EQ(tex->contentScale(), c.scale);
    auto sprite = eng::Sprite::create(c.file);
    EXPECT_EQ(sprite->getContentSize(), tex->size());
  }
  eng::setImageSet(1);
  EXPECT_TRUE(eng::takeLogLines().empty());
}

// A backend that sets only the size it decoded still gets the design size right in the 2x set.
TEST(TextureScale, PixelsStayAndTheDesignSizeFollowsTheScale) {
  struct OldStyle : eng::Texture {
    OldStyle(int w, int h) {
      width_ = w;
      height_ = h;
    }
  } tex(81, 40);
  EXPECT_EQ(tex.pixelWidth(), 81);
  tex.setContentScale(2);
  EXPECT_EQ(tex.size(), eng::Size(41, 20));  // an odd side rounds to the nearest unit
  EXPECT_EQ(tex.pixelWidth(), 81);
  EXPECT_EQ(tex.pixelHeight(), 40);
  tex.setContentScale(0);  // nonsense is ignored
  EXPECT_FLOAT_EQ(tex.contentScale(), 2);
  tex.setContentScale(1);
  EXPECT_EQ(tex.size(), eng::Size(81, 40));
}

TEST(ImageSetChoice, TwoTimesAboveOneAndAHalfPixelsAUnitAlongEitherAxis) {
  const eng::Size design{1024, 768};
  struct Case {
    eng::Size frame;
    int set;
  } cases[] = {{{1024, 768}, 1},  {{1536, 1152}, 1}, {{1366, 1024}, 1}, {{1600, 1200}, 2},
               {{2048, 1536}, 2}, {{2340, 1080}, 2}, {{1280, 720}, 1},  {{1920, 1080}, 2},
               {{2048, 2732}, 2}, {{0, 0}, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(eng::imageSetFor(c.frame, design), c.set) << c.frame.width << "x" << c.frame.height;
  eng::forceImageSet(1);
  EXPECT_EQ(eng::imageSetFor({2048, 1536}, design), 1);
  eng::forceImageSet(2);
  EXPECT_EQ(eng::imageSetFor({1024, 768}, design), 2);
  eng::forceImageSet(0);
  EXPECT_EQ(eng::imageSetFor({1024, 768}, design), 1);
}

TEST_F(ImageNodeTest, UnreadableImageCountsAsMissing) {
  for (const char* bytes : {"not a png", ""}) {
    writeFile("broken.png", bytes);
    eng::clearTextureCache();
    eng::takeLogLines();
    auto s = eng::Sprite::create("broken.png");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTexture(), eng::placeholderTexture());
    EXPECT_EQ(eng::takeLogLines().size(), 1u);
  }
}

TEST_F(ImageNodeTest, SpriteQuadHasItsPlaceTintFlipAndBlend) {
  auto s = eng::Sprite::create("ball.png");
  s->setPosition({100, 50});
  s->setColor({255, 0, 128});
  s->setOpacity(128);
  s->setFlippedX(true);
  s->setBlendFunc(eng::BlendFunc::ADDITIVE);
  draw(*s);
  ASSERT_EQ(renderer_.drawn.size(), 1u);
  const auto& d = renderer_.drawn[0];
  EXPECT_EQ(d.texture, s->getTexture().get());
  EXPECT_EQ(d.blend, eng::BlendFunc::ADDITIVE);
  // Bottom-left, bottom-right, top-right, top-left, centred on (100, 50).
  EXPECT_EQ(d.quad.v[0].pos, eng::Vec2(80, 40));
  EXPECT_EQ(d.quad.v[2].pos, eng::Vec2(120, 60));
  // Flipped: the left edge shows the right edge of the picture; v runs top to bottom.
  EXPECT_EQ(d.quad.v[0].uv, eng::Vec2(1, 1));
  EXPECT_EQ(d.quad.v[2].uv, eng::Vec2(0, 0));
  EXPECT_EQ(d.quad.v[1].color, (eng::Color4B{255, 0, 128, 128}));
}

TEST_F(ImageNodeTest, SpriteTextureRectShowsPartOfTheImage) {
  auto s = eng::Sprite::create("ball.png");
  s->setAnchorPoint({0, 0});
  s->setTextureRect(eng::Rect(10, 5, 20, 10));
  EXPECT_EQ(s->getContentSize(), eng::Size(20, 10));
  draw(*s);
  ASSERT_EQ(renderer_.drawn.size(), 1u);
  const auto& q = renderer_.drawn[0].quad;
  EXPECT_EQ(q.v[2].pos, eng::Vec2(20, 10));
  EXPECT_FLOAT_EQ(q.v[3].uv.x, 0.25f);  // top-left: x 10 of 40
  EXPECT_FLOAT_EQ(q.v[3].uv.y, 0.25f);  // y 5 of 20 from the top
  EXPECT_FLOAT_EQ(q.v[1].uv.x, 0.75f);
  EXPECT_FLOAT_EQ(q.v[1].uv.y, 0.75f);
}

struct BarCase {
  const char* name;
  eng::Vec2 midpoint, rate;
  float percent;
  eng::Rect shown;  // in the bar's own space (the image is 200 x 10)
};

class ProgressBarTest : public ImageNodeTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBarTest, ShowsThePartOfTheBar) {
  const BarCase& c = GetParam();
  auto bar = eng::ProgressTimer::create(eng::Sprite::create("wide.png"));
  bar->setAnchorPoint({0, 0});
  bar->setMidpoint(c.midpoint);
  bar->setBarChangeRate(c.rate);
  bar->setPercentage(c.percent);
  draw(*bar);
  if (c.shown.size.width == 0) {
    EXPECT_TRUE(renderer_.drawn.empty());
    return;
  }
  ASSERT_EQ(renderer_.drawn.size(), 1u);
  const auto& q = renderer_.drawn[0].quad;
  EXPECT_NEAR(q.v[0].pos.x, c.shown.minX(), 1e-3f);
  EXPECT_NEAR(q.v[0].pos.y, c.shown.minY(), 1e-3f);
  EXPECT_NEAR(q.v[2].pos.x, c.shown.maxX(), 1e-3f);
  EXPECT_NEAR(q.v[2].pos.y, c.shown.maxY(), 1e-3f);
  // The picture is cropped, not squeezed: texture coordinates follow the positions.
  EXPECT_NEAR(q.v[0].uv.x, c.shown.minX() / 200, 1e-4f);
  EXPECT_NEAR(q.v[2].uv.x, c.shown.maxX() / 200, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, ProgressBarTest,
    ::testing::Values(BarCase{"FromLeft", {0, 1}, {1, 0}, 40, eng::Rect(0, 0, 80, 10)},
                      BarCase{"FromRight", {1, 0}, {1, 0}, 25, eng::Rect(150, 0, 50, 10)},
                      BarCase{"FromMiddle", {0.5f, 0.5f}, {1, 0}, 50, eng::Rect(50, 0, 100, 10)},
                      BarCase{"Vertical", {0, 0}, {0, 1}, 50, eng::Rect(0, 0, 200, 5)},
                      BarCase{"Full", {0, 1}, {1, 0}, 100, eng::Rect(0, 0, 200, 10)},
                      BarCase{"Empty", {0, 1}, {1, 0}, 0, eng::Rect()},
                      BarCase{"AboveHundredIsFull", {0, 1}, {1, 0}, 250, eng::Rect(0, 0, 200, 10)},
                      BarCase{"BelowZeroIsEmpty", {0, 1}, {1, 0}, -5, eng::Rect()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ImageNodeTest, PercentageIsClamped) {
  auto bar = eng::ProgressTimer::create(eng::Sprite::create("wide.png"));
  EXPECT_EQ(bar->getContentSize(), eng::Size(200, 10));
  for (auto [in, out] : {std::pair{-20.0f, 0.0f},
                         {42.5f, 42.5f},
                         {101.0f, 100.0f},
                         {std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    bar->setPercentage(in);
    EXPECT_EQ(bar->getPercentage(), out) << in;
  }
}

TEST_F(ImageNodeTest, LabelSizesFromTheRenderedTextAndDrawsItsShadowFirst) {
  auto label = eng::Label::create("0%", "fonts/Marker Felt.ttf", 40);
  ASSERT_TRUE(label);
  const eng::Size small = label->getContentSize();
  EXPECT_GT(small.width, 0);
  label->setString(" 42%");
  EXPECT_GT(label->getContentSize().width, small.width);
  EXPECT_EQ(label->getString(), " 42%");
  label->setTextColor({255, 200, 0, 255});
  label->enableShadow({0, 0, 0, 128}, eng::Size(2, -2));
  label->setAnchorPoint({0, 0});
  draw(*label);
  ASSERT_EQ(renderer_.drawn.size(), 2u);
  EXPECT_EQ(renderer_.drawn[0].quad.v[0].pos, eng::Vec2(2, -2));
  EXPECT_EQ(renderer_.drawn[0].quad.v[0].color, (eng::Color4B{0, 0, 0, 128}));
  EXPECT_EQ(renderer_.drawn[1].quad.v[0].pos, eng::Vec2(0, 0));
  EXPECT_EQ(renderer_.drawn[1].quad.v[0].color, (eng::Color4B{255, 200, 0, 255}));
}

// A node drawn into a canvas lands where it stands in its parent's space, whatever moves or
// scales the layer above it; the canvas itself is drawn as one picture.
TEST_F(ImageNodeTest, CanvasDrawsANodeAndItsChildrenInTheirParentSpace) {
  auto* layer = runNewScene();
  layer->setScale(0.8f, 0.5f);
  auto canvas = eng::RenderTexture::create(1024, 768);
  ASSERT_TRUE(canvas);
  EXPECT_EQ(canvas->getTexture()->size(), eng::Size(1024, 768));
  canvas->setPosition({512, 384});
  layer->addChild(canvas);
  auto* photo = layer->addChild(eng::Node::create());
  photo->setPosition({100, 200});
  auto* ball = photo->addChild(eng::Sprite::create("ball.png"));
  ball->setPosition({10, 10});

  canvas->clear(0, 0, 0, 0);
  canvas->begin();
  canvas->drawNode(photo);
  canvas->end();
  canvas->flush();
  ASSERT_EQ(renderer_.drawn.size(), 1u);
  EXPECT_EQ(renderer_.drawn[0].canvas, canvas->getTexture().get());
  EXPECT_EQ(renderer_.drawn[0].quad.v[0].pos, eng::Vec2(90, 200));  // 110 - 20, 210 - 10
  EXPECT_EQ(renderer_.drawn[0].quad.v[2].pos, eng::Vec2(130, 220));
  EXPECT_EQ(renderer_.ops, (std::vector<std::string>{"clear 0.000000", "begin", "end"}));

  // Without begin, drawNode opens and closes the canvas itself.
  canvas->drawNode(ball);
  EXPECT_EQ(renderer_.ops.size(), 5u);

  // On the screen, texel for pixel, only the tiles drawn into since the clear are drawn:
  // those around the ball's two pictures.
  renderer_.drawn.clear();
  draw(*canvas);
  ASSERT_FALSE(renderer_.drawn.empty());
  eng::Rect seen(1e9f, 1e9f, 0, 0);
  float x1 = -1e9f, y1 = -1e9f;
  for (const auto& d : renderer_.drawn) {
    EXPECT_EQ(d.texture, canvas->getTexture().get());
    EXPECT_EQ(d.canvas, nullptr);
    seen.origin = {std::min(seen.origin.x, d.quad.v[0].pos.x),
                   std::min(seen.origin.y, d.quad.v[0].pos.y)};
    x1 = std::max(x1, d.quad.v[2].pos.x);
    y1 = std::max(y1, d.quad.v[2].pos.y);
  }
  EXPECT_TRUE(seen.origin.x <= 90 && seen.origin.y <= 200 && x1 >= 130 && y1 >= 220);
  EXPECT_LT((x1 - seen.origin.x) * (y1 - seen.origin.y), 1024 * 768 / 16);  // a few tiles
  // Cleared again, nothing of it shows.
  canvas->clear(0, 0, 0, 0);
  renderer_.drawn.clear();
  draw(*canvas);
  EXPECT_TRUE(renderer_.drawn.empty());
}

}  // namespace
