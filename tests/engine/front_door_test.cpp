// The renderer's front door (what it drops, what it counts, which images it copies instead
// of blending) and the backend-neutral image decoder.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core_support.h"
#include "engine/render/image_decode.h"
#include "engine/render/null/null_renderer.h"

namespace {

using eng::BlendFactor;
using eng::BlendFunc;
using eng::Color4B;
using eng::Quad;
using eng::Rect;
using eng::Vec2;

// Records what reaches the backend.
struct Hooks : eng::NullRenderer {
  struct Drawn {
    const eng::Texture* texture;
    BlendFunc blend;
  };
  std::vector<Drawn> drawn;
  std::vector<Quad> quads;
  int fills = 0;
  void onDrawQuad(const eng::Texture* t, const Quad& q, BlendFunc b) override {
    drawn.push_back({t, b});
    quads.push_back(q);
  }
  void onFillRect(const Rect&, Color4B) override { ++fills; }
};

struct OpaqueTexture : eng::SizedTexture {
  OpaqueTexture() : SizedTexture(64, 64) { opaque_ = true; }
};

Quad box(float x, float y, float w, float h, uint8_t alpha = 255) {
  Quad q;
  Color4B c{255, 255, 255, alpha};
  q.v[0] = {{x, y}, {0, 1}, c};
  q.v[1] = {{x + w, y}, {1, 1}, c};
  q.v[2] = {{x + w, y + h}, {1, 0}, c};
  q.v[3] = {{x, y + h}, {0, 0}, c};
  return q;
}

struct CullCase {
  const char* name;
  Quad quad;
  BlendFunc blend;
  bool drawn;
};

TEST(FrontDoor, DropsOnlyQuadsThatCannotShow) {
  const BlendFunc over = BlendFunc::ALPHA_PREMULTIPLIED, add = BlendFunc::ADDITIVE;
  const BlendFunc erase{BlendFactor::One, BlendFactor::Zero};
  const BlendFunc multiply{BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha};
  Quad oneCornerSeen = box(100, 100, 50, 50, 0);
  oneCornerSeen.v[2].color.a = 1;
  // A diamond whose box reaches into the screen from the left while the diamond itself is
  // outside: kept (only the box is tested, never more than that).
  Quad diamond;
  diamond.v[0].pos = {-60, 0};
  diamond.v[1].pos = {-30, -30};
  diamond.v[2].pos = {0, 0};
  diamond.v[3].pos = {-30, 30};
  const CullCase cases[] = {
      {"inside", box(100, 100, 50, 50), over, true},
      {"straddling the left edge", box(-40, 100, 50, 50), over, true},
      {"left of the screen", box(-60, 100, 50, 50), over, false},
      {"above the screen", box(100, 800, 50, 50), over, false},
      {"a pixel clear of the edge: kept", box(1025, 100, 50, 50), over, true},
      {"three pixels clear of the edge", box(1027, 100, 50, 50), over, false},
      {"NaN corners go to the backend", box(NAN, NAN, 50, 50), over, true},
      {"diamond touching the corner", diamond, over, true},
      {"clear, over", box(100, 100, 50, 50, 0), over, false},
      {"clear, additive", box(100, 100, 50, 50, 0), add, false},
      {"clear with one corner seen", oneCornerSeen, over, true},
      {"clear stamp that erases", box(100, 100, 50, 50, 0), erase, true},
      {"clear, multiplied", box(100, 100, 50, 50, 0), multiply, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hooks r;
    r.beginFrame({});
    r.drawQuad(nullptr, c.quad, c.blend);
    r.endFrame();
    EXPECT_EQ(r.drawn.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(r.frameStats().quads, c.drawn ? 1u : 0u);
    EXPECT_EQ(r.frameStats().quads + r.frameStats().culledOutside + r.frameStats().culledClear, 1u);
    // With culling off everything goes through.
    Hooks all;
    all.setCulling(false);
    all.drawQuad(nullptr, c.quad, c.blend);
    EXPECT_EQ(all.drawn.size(), 1u);
  }
}

TEST(FrontDoor, ClipsAndCanvasesAreTheTargetThatCounts) {
  Hooks r;
  r.beginFrame({});
  r.pushClip(Rect(0, 0, 512, 768));
  r.drawQuad(nullptr, box(600, 100, 50, 50), {});  // right of the clip
  r.pushClip(Rect(256, 0, 512, 768));              // together: 256..512
  r.drawQuad(nullptr, box(100, 100, 50, 50), {});  // left of both
  r.drawQuad(nullptr, box(300, 100, 50, 50), {});  // inside both
  eng::SizedTexture canvas(2048, 64);
  r.beginCanvas(&canvas);  // a canvas has its own bounds and no clip
  r.drawQuad(nullptr, box(1500, 10, 50, 50), {});
  r.drawQuad(nullptr, box(1500, 100, 50, 50), {});  // above the canvas
  r.endCanvas();
  r.drawQuad(nullptr, box(100, 100, 50, 50), {});  // the clips hold again
  r.popClip();
  r.popClip();
  r.drawQuad(nullptr, box(600, 100, 50, 50), {});
  r.fillRect(Rect(0, 0, 1024, 768), {0, 0, 0, 0});  // a fade at its start: nothing
  r.fillRect(Rect(0, 0, 1024, 768), {0, 0, 0, 10});
  r.endFrame();
  EXPECT_EQ(r.drawn.size(), 3u);
  EXPECT_EQ(r.fills, 1);
  EXPECT_EQ(r.frameStats().culledOutside, 4u);
  EXPECT_EQ(r.frameStats().culledClear, 1u);
  EXPECT_EQ(r.frameStats().quads, 4u);
}

TEST(FrontDoor, CountsPixelsOfTheFrameAndWhatShowsOfThem) {
  Hooks r;
  r.setScreen({1024, 768}, {2048, 1536});  // four pixels a design unit
  r.beginFrame({});
  r.drawQuad(nullptr, box(0, 0, 1024, 768), {});   // a whole screen
  r.drawQuad(nullptr, box(-50, 0, 100, 100), {});  // half of it off screen
  Quad turned;                                     // a square of side 100 on its corner
  const float h = 70.710678f;
  turned.v[0].pos = {500, 400 - h};
  turned.v[1].pos = {500 + h, 400};
  turned.v[2].pos = {500, 400 + h};
  turned.v[3].pos = {500 - h, 400};
  r.drawQuad(nullptr, turned, {});
  eng::SizedTexture canvas(100, 100);
  r.beginCanvas(&canvas);
  r.drawQuad(nullptr, box(50, 0, 100, 100), {});  // one pixel a unit, half inside
  r.endCanvas();
  r.endFrame();
  const double px = 4;
  EXPECT_NEAR(r.frameStats().pixels, (1024.0 * 768 + 10000 + 10000) * px + 10000, 1);
  EXPECT_NEAR(r.frameStats().visiblePixels, (1024.0 * 768 + 5000 + 10000) * px + 5000, 1);
  // A new frame starts its own count; the total keeps every frame.
  r.beginFrame({});
  r.drawQuad(nullptr, box(0, 0, 10, 10), {});
  r.endFrame();
  EXPECT_NEAR(r.frameStats().pixels, 400, 0.01);
  EXPECT_EQ(r.totalStats().quads, 5u);
}

TEST(FrontDoor, OpaqueImagesAtFullOpacityAreCopiedNotBlended) {
  OpaqueTexture solid;
  eng::SizedTexture seeThrough(64, 64);
  struct Case {
    const char* name;
    const eng::Texture* texture;
    uint8_t alpha;
    BlendFunc blend;
    bool copied;
  } cases[] = {
      {"opaque, over", &solid, 255, BlendFunc::ALPHA_PREMULTIPLIED, true},
      {"opaque, straight over",
       &solid,
       255,
       {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
       true},
      {"opaque, faded", &solid, 254, BlendFunc::ALPHA_PREMULTIPLIED, false},
      {"opaque, additive", &solid, 255, BlendFunc::ADDITIVE, false},
      {"with transparent pixels", &seeThrough, 255, BlendFunc::ALPHA_PREMULTIPLIED, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hooks r;
    r.drawQuad(c.texture, box(0, 0, 64, 64, c.alpha), c.blend);
    ASSERT_EQ(r.drawn.size(), 1u);
    EXPECT_EQ(r.drawn[0].blend == BlendFunc::DISABLE, c.copied);
    EXPECT_EQ(r.frameStats().unblended, c.copied ? 1u : 0u);
  }
}

// An image of 4 x 4 tiles (128 texels a side) whose cells are given row by row: '.' empty,
// 's' something shows, 'o' opaque; `alike`: every texel the same colour.
struct TiledTexture : eng::SizedTexture {
  TiledTexture(const char* cells, bool alike = false) : SizedTexture(128, 128) {
    auto c = std::make_shared<eng::Coverage>();
    c->width = c->height = 128;
    c->cols = c->rows = 4;
    for (const char* p = cells; *p; ++p) c->cells.push_back(*p == 'o' ? 2 : *p == 's' ? 1 : 0);
    c->uniform = alike;
    coverage_ = c;
  }
};

TEST(FrontDoor, LeavesOutWhatOpaquePixelsDrawnLaterCoverWhole) {
  // A 64-texel opaque image drawn at 100 units a side (scaled: never cut into tiles) covers
  // what lies inside it two pixels in from its edges, with two pixels to spare: either may
  // be rounded or filtered a little past its edges.
  OpaqueTexture solid;
  eng::SizedTexture seeThrough(64, 64);
  // A framed picture popping in at 1.5 times: its opaque middle (2 x 2 tiles, texels 32 to
  // 96, design 148 to 244 from a corner at 100) hides what lies under it, but for a rim of
  // two texels (3 units) and two pixels where the frame's see-through tiles begin: 153 to
  // 239, for a quad that may itself reach two pixels past its edges.
  TiledTexture framed(
      "ssss"
      "soos"
      "soos"
      "ssss");
  Quad mirrored = box(100, 100, 192, 192);
  std::swap(mirrored.v[0].uv, mirrored.v[1].uv);
  std::swap(mirrored.v[2].uv, mirrored.v[3].uv);
  const BlendFunc over = BlendFunc::ALPHA_PREMULTIPLIED;
  struct Case {
    const char* name;
    Quad below;
    Quad cover;
    const eng::Texture* coverTexture;
    BlendFunc coverBlend;
    Rect clip;  // of the cover; empty: none
    bool hidden;
  } cases[] = {
      {"wholly under", box(110, 110, 50, 50), box(100, 100, 100, 100), &solid, over, {}, true},
      {"four pixels in", box(104, 104, 92, 92), box(100, 100, 100, 100), &solid, over, {}, true},
      {"three pixels in", box(103, 104, 92, 92), box(100, 100, 100, 100), &solid, over, {}, false},
      {"a pixel past the edge",
       box(101, 110, 50, 50),
       box(100, 100, 100, 100),
       &solid,
       over,
       {},
       false},
      {"cover faded", box(110, 110, 50, 50), box(100, 100, 100, 100, 254), &solid, over, {}, false},
      {"cover see-through",
       box(110, 110, 50, 50),
       box(100, 100, 100, 100),
       &seeThrough,
       over,
       {},
       false},
      {"cover added",
       box(110, 110, 50, 50),
       box(100, 100, 100, 100),
       &solid,
       BlendFunc::ADDITIVE,
       {},
       false},
      {"cover clipped short", box(110, 110, 50, 50), box(100, 100, 100, 100), &solid, over,
       Rect(0, 0, 1024, 130), false},
      {"cover clipped around it", box(110, 110, 50, 50), box(100, 100, 100, 100), &solid, over,
       Rect(105, 105, 60, 60), true},
      {"below has NaN corners",
       box(NAN, 110, 50, 50),
       box(100, 100, 100, 100),
       &solid,
       over,
       {},
       false},
      {"under a scaled frame's middle",
       box(160, 160, 70, 70),
       box(100, 100, 192, 192),
       &framed,
       over,
       {},
       true},
      {"just inside its rim",
       box(155, 155, 82, 82),
       box(100, 100, 192, 192),
       &framed,
       over,
       {},
       true},
      {"into its rim", box(154, 155, 82, 82), box(100, 100, 192, 192), &framed, over, {}, false},
      {"under its faded middle",
       box(160, 160, 70, 70),
       box(100, 100, 192, 192, 254),
       &framed,
       over,
       {},
       false},
      {"under its mirrored middle", box(160, 160, 70, 70), mirrored, &framed, over, {}, false},
      {"under its middle clipped between pixels", box(160, 160, 70, 67.6f), box(100, 100, 192, 192),
       &framed, over, Rect(0, 0, 1024, 229.5f), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Hooks r;
    r.beginFrame({});
    r.drawQuad(&seeThrough, c.below, over);
    if (c.clip.size.width > 0) r.pushClip(c.clip);
    r.drawQuad(c.coverTexture, c.cover, c.coverBlend);
    if (c.clip.size.width > 0) r.popClip();
    EXPECT_TRUE(r.drawn.empty());  // nothing before the frame ends
    r.endFrame();
    ASSERT_EQ(r.drawn.size(), c.hidden ? 1u : 2u);
    EXPECT_EQ(r.drawn.back().texture, c.coverTexture);
    EXPECT_EQ(r.frameStats().culledHidden, c.hidden ? 1u : 0u);
    EXPECT_EQ(r.frameStats().quads, r.drawn.size());
  }
  // The cover drawn first hides nothing; nor does anything with culling off.
  Hooks first;
  first.beginFrame({});
  first.drawQuad(&solid, box(100, 100, 100, 100), over);
  first.drawQuad(&seeThrough, box(110, 110, 50, 50), over);
  first.endFrame();
  EXPECT_EQ(first.drawn.size(), 2u);
  Hooks off;
  off.setCulling(false);
  off.beginFrame({});
  off.drawQuad(&seeThrough, box(110, 110, 50, 50), over);
  off.drawQuad(&solid, box(100, 100, 100, 100), over);
  off.endFrame();
  EXPECT_EQ(off.drawn.size(), 2u);
}

TEST(FrontDoor, ImagesShownTexelForPixelGoAsTheirTilesThatStillShow) {
  // An opaque 128 x 64 image one texel a pixel: 4 x 2 tiles, drawn as its two rows. Under a
  // later opaque copy that covers its left half the left tiles are left out, and each row
  // reaches the backend as one quad of the two tiles that show.
  struct Wide : eng::SizedTexture {
    Wide() : SizedTexture(128, 64) { opaque_ = true; }
  } wide;
  OpaqueTexture solid;
  const BlendFunc over = BlendFunc::ALPHA_PREMULTIPLIED;
  Hooks r;
  r.beginFrame({});
  r.drawQuad(&wide, box(0, 0, 128, 64), over);
  r.drawQuad(&solid, box(0, 0, 64, 64), over);
  r.endFrame();
  ASSERT_EQ(r.quads.size(), 4u);  // two rows of the wide one, two of the small one
  for (int row = 0; row < 2; ++row) {
    const Quad& q = r.quads[row];
    EXPECT_EQ(q.v[0].pos.x, 64);
    EXPECT_EQ(q.v[1].pos.x, 128);
    EXPECT_FLOAT_EQ(q.v[0].uv.x, 0.5f);
    EXPECT_FLOAT_EQ(q.v[1].uv.x, 1.0f);
  }
  EXPECT_EQ(r.frameStats().culledHidden, 4u);  // the left two tiles of each row
  EXPECT_NEAR(r.frameStats().pixels, 64 * 64 + 64 * 64, 0.01);
}

TEST(FrontDoor, LayersOfOneColourAreCutIntoPiecesHoweverTheyAreScaled) {
  // A see-through layer of one colour, stretched 1.5 times over (0, 0)-(192, 192): cut on
  // whole pixels into pieces of 32 a side at most, each showing the whole layer's texels
  // (stretched as the whole is), joined again along a row. A later opaque copy hides the
  // pieces under it: the rows go on either side of it.
  TiledTexture dim(
      "ssss"
      "ssss"
      "ssss"
      "ssss",
      true);
  OpaqueTexture solid;
  const BlendFunc over = BlendFunc::ALPHA_PREMULTIPLIED;
  Hooks r;
  r.beginFrame({});
  r.drawQuad(&dim, box(0, 0, 192, 192), over);
  r.drawQuad(&solid, box(62, 62, 68, 68), over);  // hides the pieces of (64, 64)-(128, 128)
  r.endFrame();
  EXPECT_EQ(r.frameStats().trimmed, 1u);
  EXPECT_EQ(r.frameStats().culledHidden, 4u);
  // Rows of pieces: 6 rows, of which the two middle ones are cut in two.
  ASSERT_EQ(r.quads.size(), 8u + 1u);
  for (size_t i = 0; i + 1 < r.quads.size(); ++i) {
    const Quad& q = r.quads[i];
    EXPECT_EQ(r.drawn[i].texture, &dim);
    EXPECT_EQ(q.v[3].pos.y - q.v[0].pos.y, 32);
    EXPECT_EQ(q.v[0].uv.x, 0);
    EXPECT_EQ(q.v[1].uv.x, 1);
  }
  EXPECT_NEAR(r.frameStats().pixels, 192 * 192 - 64 * 64 + 68 * 68, 0.01);

  // Where a backend fills the pixels whose centres a quad covers (a GPU), corners between
  // whole pixels are cut too: the pieces keep the layer's own edges, and meet on whole
  // pixels.
  struct Gpu : Hooks {
    bool fillsPixelCentres() const override { return true; }
  } gpu;
  gpu.beginFrame({});
  gpu.drawQuad(&dim, box(0.5f, 10.25f, 100, 100), over);
  gpu.endFrame();
  ASSERT_EQ(gpu.quads.size(), 4u);  // rows 10.25-32, 32-64, 64-96, 96-110.25
  EXPECT_EQ(gpu.quads[0].v[0].pos.y, 10.25f);
  EXPECT_EQ(gpu.quads[0].v[3].pos.y, 32);
  EXPECT_EQ(gpu.quads[3].v[3].pos.y, 110.25f);
  for (const Quad& q : gpu.quads) {
    EXPECT_EQ(q.v[0].pos.x, 0.5f);
    EXPECT_EQ(q.v[1].pos.x, 100.5f);
  }

  // Not cut: corners between whole pixels, or about one texel a pixel (a backend may copy
  // that instead of stretching it).
  for (const Quad& q : {box(0.5f, 0, 192, 192), box(0, 0, 128.5f, 128)}) {
    Hooks whole;
    whole.beginFrame({});
    whole.drawQuad(&dim, q, over);
    whole.endFrame();
    EXPECT_EQ(whole.quads.size(), 1u);
  }
}

// A frame of a popup over a dim: two see-through pictures over the whole screen (shown one
// texel a pixel: cut into tiles), a small toy on them, the dim (of one colour, stretched over
// the whole screen) and the popup over it.
struct DimmedRoom {
  struct Picture : eng::SizedTexture {
    Picture() : SizedTexture(1024, 768) {
      auto c = std::make_shared<eng::Coverage>();
      c->width = 1024;
      c->height = 768;
      c->cols = 32;
      c->rows = 24;
      c->cells.assign(32 * 24, 1);
      coverage_ = c;
    }
  };
  Picture wall, floor;
  eng::SizedTexture toy{64, 64}, popup{64, 64};
  TiledTexture dim{"ssssssssssssssss", true};
  float toyX = 100;
  uint8_t floorAlpha = 200;
  bool dimmed = true;
  void frame(eng::Renderer& r) {
    const BlendFunc over = BlendFunc::ALPHA_PREMULTIPLIED;
    r.beginFrame({10, 20, 30, 255});
    r.drawQuad(&wall, box(0, 0, 1024, 768, 200), over);
    r.drawQuad(&floor, box(0, 0, 1024, 768, floorAlpha), over);
    r.drawQuad(&toy, box(toyX, 100, 64, 64), over);  // scaled: never cut
    if (dimmed) r.drawQuad(&dim, box(0, 0, 1024, 768, 128), over);
    r.drawQuad(&popup, box(300, 200, 400, 300), over);
    r.endFrame();
  }
};

TEST(FrontDoor, WhatLiesUnderADimIsKeptAndCopiedWhileItStandsStill) {
  struct Canvases : Hooks {
    std::vector<std::weak_ptr<eng::Texture>> made;
    int intoCanvas = 0;  // quads drawn into a canvas
    bool inCanvas = false;
    eng::Ptr<eng::Texture> createCanvas(int w, int h) override {
      auto c = NullRenderer::createCanvas(w, h);
      made.push_back(c);
      return c;
    }
    void onBeginCanvas(eng::Texture*) override { inCanvas = true; }
    void onEndCanvas() override { inCanvas = false; }
    void onDrawQuad(const eng::Texture* t, const Quad& q, BlendFunc b) override {
      if (inCanvas) ++intoCanvas;
      Hooks::onDrawQuad(t, q, b);
    }
  } r;
  const double screen = 1024.0 * 768.0;
  r.setPixelBudget(4);  // drawn whole the frame takes 3.2 screens: room for bands of rows
  DimmedRoom room;
  int firstLayered = -1;
  for (int f = 0; f < 12; ++f) {
    r.intoCanvas = 0;
    room.frame(r);
    EXPECT_LE(r.frameStats().pixels, 4 * screen) << "frame " << f;
    if (firstLayered < 0 && r.frameStats().layered) firstLayered = f;
  }
  // Made in bands of rows over a few frames, then a copy of the screen and the popup.
  ASSERT_GT(firstLayered, 1);
  EXPECT_LT(firstLayered, 8);
  ASSERT_EQ(r.made.size(), 1u);
  EXPECT_EQ(r.frameStats().layered, 1u);
  EXPECT_EQ(r.frameStats().baked, 0u);
  EXPECT_EQ(r.intoCanvas, 0);
  EXPECT_NEAR(r.frameStats().pixels, screen + 400 * 300, 1);

  // The toy moves: only its rows are drawn into the layer again, within the frame.
  for (int f = 0; f < 3; ++f) {
    room.toyX += 30;
    r.intoCanvas = 0;
    room.frame(r);
    EXPECT_EQ(r.frameStats().layered, 1u);
    EXPECT_GT(r.intoCanvas, 0);
    EXPECT_LT(r.frameStats().pixels, 2 * screen);
  }
  // Everything under the dim changes: drawn whole until the layer is made again.
  room.floorAlpha = 100;
  room.frame(r);
  EXPECT_EQ(r.frameStats().layered, 0u);
  EXPECT_LE(r.frameStats().pixels, 4 * screen);
  for (int f = 0; f < 8; ++f) room.frame(r);
  EXPECT_EQ(r.frameStats().layered, 1u);
  EXPECT_EQ(r.made.size(), 1u);  // the same canvas, made again

  // The screen changes to one no canvas of this backend fits texel for pixel, and back.
  r.setScreen({1024, 768}, {2048, 1536});
  for (int f = 0; f < 3; ++f) {
    room.frame(r);
    EXPECT_EQ(r.frameStats().layered, 0u);
  }
  r.setScreen({1024, 768}, {1024, 768});
  for (int f = 0; f < 10; ++f) room.frame(r);
  EXPECT_EQ(r.frameStats().layered, 1u);

  // The dim and the floor go (the wall alone, though see-through over the whole screen,
  // is no more than a copy of it): so does the layer.
  room.dimmed = false;
  room.floorAlpha = 0;
  room.frame(r);
  EXPECT_EQ(r.frameStats().layered, 0u);
  for (const auto& made : r.made) EXPECT_TRUE(made.expired());
}

TEST(FrontDoor, NoLayerIsKeptWhereItCannotBeCopiedTexelForPixel) {
  struct Case {
    const char* name;
    eng::Size pixels;
    bool culling;
  };
  const Case cases[] = {
      {"culling off", {1024, 768}, false},
      {"1.5 pixels a unit", {1536, 1152}, true},
      {"a canvas of 1 pixel a unit at 2", {2048, 1536}, true},
  };
  for (const Case& c : cases) {
    Hooks r;
    r.setPixelBudget(20);
    r.setScreen({1024, 768}, c.pixels);
    r.setCulling(c.culling);
    DimmedRoom room;
    unsigned long layered = 0;
    for (int f = 0; f < 10; ++f) {
      room.frame(r);
      layered += r.frameStats().layered;
    }
    EXPECT_EQ(layered, 0u) << c.name;
  }
}

// ---------------------------------------------------------------- decoding

TEST(ImageDecode, PixelsAndWhetherAnyIsTransparent) {
  std::vector<uint8_t> rgba(3 * 2 * 4, 255);
  rgba[0] = 10;  // red of the first pixel
  auto solid = eng::decodeImage(coretest::encodePng(3, 2, 4, rgba));
  ASSERT_TRUE(solid);
  EXPECT_EQ(solid->width, 3);
  EXPECT_EQ(solid->height, 2);
  EXPECT_EQ(solid->rgba, rgba);
  EXPECT_TRUE(solid->opaque);
  EXPECT_TRUE(solid->alphaChannel);

  rgba[5 * 4 + 3] = 254;  // the last pixel, barely see-through
  auto almost = eng::decodeImage(coretest::encodePng(3, 2, 4, rgba));
  ASSERT_TRUE(almost);
  EXPECT_FALSE(almost->opaque);

  auto rgb = eng::decodeImage(coretest::encodePng(2, 2, 3, std::vector<uint8_t>(12, 7)));
  ASSERT_TRUE(rgb);
  EXPECT_TRUE(rgb->opaque);
  EXPECT_FALSE(rgb->alphaChannel);
  EXPECT_EQ(rgb->rgba,
            (std::vector<uint8_t>{7, 7, 7, 255, 7, 7, 7, 255, 7, 7, 7, 255, 7, 7, 7, 255}));

  const std::string good = coretest::encodePng(3, 2, 4, rgba);
  for (const std::string& bad : {std::string(), std::string("not an image"), good.substr(0, 40)})
    EXPECT_FALSE(eng::decodeImage(bad));
  EXPECT_FALSE(eng::decodeImageFile("/no/such/file.png"));

  // The alpha check looks at every pixel, also past its blocks of eight.
  std::vector<uint8_t> many(17 * 4, 255);
  EXPECT_TRUE(eng::allOpaque(many.data(), 17));
  for (size_t at : {0u, 7u, 8u, 16u}) {
    many[at * 4 + 3] = 0;
    EXPECT_FALSE(eng::allOpaque(many.data(), 17)) << at;
    many[at * 4 + 3] = 255;
  }
}

std::string pngChunk(const std::string& type, const std::string& data) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return be32(uint32_t(data.size())) + body + be32(uint32_t(crc));
}

// A PNG of 8-bit RGB or RGBA rows already filtered (a filter byte first each), its compressed
// data cut into `parts` IDAT chunks, with `extra` chunks after the header.
std::string pngOf(int w, int h, int channels, const std::string& rows, int parts = 1,
                  const std::string& extra = "") {
  uLongf size = compressBound(uLong(rows.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
  packed.resize(size);
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string out =
      std::string("\x89PNG\r\n\x1a\n", 8) +
      pngChunk("IHDR", be32(w) + be32(h) + std::string{8, char(channels == 4 ? 6 : 2), 0, 0, 0}) +
      extra;
  const size_t piece = (packed.size() + parts - 1) / parts;
  for (size_t at = 0; at < packed.size(); at += piece)
    out += pngChunk("IDAT", packed.substr(at, piece));
  return out + pngChunk("IEND", "");
}

// The rows of the pixels, each with the filters in turn: none, sub, up, average, Paeth.
std::string filteredRows(int w, int h, int channels, const std::vector<uint8_t>& px) {
  const size_t stride = size_t(w) * channels, n = size_t(channels);
  std::string rows;
  for (int y = 0; y < h; ++y) {
    const int filter = y % 5;
    rows += char(filter);
    for (size_t i = 0; i < stride; ++i) {
      const uint8_t* row = &px[y * stride];
      const int a = i >= n ? row[i - n] : 0, b = y ? row[i - stride] : 0,
                c = y && i >= n ? row[i - stride - n] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predicted[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      rows += char(uint8_t(row[i] - predicted[filter]));
    }
  }
  return rows;
}

// Every filter, RGB and RGBA, in one IDAT or several, odd sizes: the pixels as they were
// encoded. Damaged files are refused, and a file with a transparent colour is read with it.
TEST(ImageDecode, FilteredRowsReadBackExactly) {
  for (int channels : {3, 4})
    for (auto [w, h, parts] : {std::tuple{1, 1, 1}, {7, 11, 1}, {33, 10, 4}, {64, 5, 3}}) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << w << " x " << h);
      std::vector<uint8_t> px(size_t(w) * h * channels);
      for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t((i * 37 + i / 7 * 11) ^ (i >> 3));
      auto image = eng::decodeImage(pngOf(w, h, channels, filteredRows(w, h, channels, px), parts));
      ASSERT_TRUE(image);
      std::vector<uint8_t> want;
      for (size_t i = 0; i < px.size(); i += channels) {
        want.insert(want.end(), px.begin() + i, px.begin() + i + 3);
        want.push_back(channels == 4 ? px[i + 3] : 255);
      }
      EXPECT_EQ(image->rgba, want);
      EXPECT_EQ(image->alphaChannel, channels == 4);
    }

  const std::vector<uint8_t> grey(4 * 3 * 3, 90);
  const std::string rows = filteredRows(4, 3, 3, grey), good = pngOf(4, 3, 3, rows);
  std::string badFilter = rows;
  badFilter[0] = 5;
  for (const std::string& bad : {good.substr(0, good.size() - 20),  // IDAT cut short
                                 good.substr(0, 33),                // nothing after the header
                                 pngOf(4, 3, 3, badFilter), pngOf(4, 3, 3, rows.substr(0, 20))})
    EXPECT_FALSE(eng::decodeImage(bad));
  auto keyed =
      eng::decodeImage(pngOf(4, 3, 3, rows, 1, pngChunk("tRNS", std::string{0, 90, 0, 90, 0, 90})));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->rgba[3], 0);  // the colour of every pixel here
}

}  // namespace
