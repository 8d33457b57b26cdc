// The renderer's front door fed quads, fills, clips and canvases of any numbers (NaN,
// infinities, huge, mirrored, turned), on any screen: it never crashes, what it hands the
// backend is what it counts, and it leaves nothing out with culling off.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/render/null/null_renderer.h"

namespace {

// Quads and fills share one counter, since play compares it with a single figure of the frame's
// statistics.
struct Counting : eng::NullRenderer {
  unsigned long calls = 0;
  void onDrawQuad(const eng::Texture*, const eng::Quad&, eng::BlendFunc) override { ++calls; }
  void onFillRect(const eng::Rect&, eng::Color4B) override { ++calls; }
};

// An image of any size, opaque or not, with a coverage made of the input's bits.
struct Picture : eng::SizedTexture {
  Picture(int w, int h, bool opaque, std::shared_ptr<const eng::Coverage> c) : SizedTexture(w, h) {
    opaque_ = opaque;
    coverage_ = std::move(c);
  }
};

// Reading past the end gives zeros instead of failing, so a value cut short is still complete. The
// same bytes yield the same values, which lets play repeat a sequence exactly.
class Input {
 public:
  Input(const uint8_t* d, size_t n) : d_(d), n_(n) {}
  bool more() const { return at_ < n_; }
  uint8_t byte() { return at_ < n_ ? d_[at_++] : 0; }
  // Any float, NaN and infinities included, or most often one of a sane size.
  float number() {
    // Of the 256 kinds, 0 to 31 give raw float bits, 32 to 127 a whole number and the rest a
    // number with a fraction.
    const uint8_t kind = byte();
    if (kind < 32) {
      uint32_t bits = 0;
      // The first byte is the highest: 7F 80 00 00 gives infinity and 7F C0 00 00 a NaN.
      for (int i = 0; i < 4; ++i) bits = bits << 8 | byte();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    // The remainder is 0 to 2999, so the result runs from -800 to 2199: off the 1024 by 768 screen
    // on either side as well as on it.
    const int whole = (byte() << 8 | byte()) % 3000 - 800;
    return kind < 128 ? static_cast<float>(whole) : static_cast<float>(whole) + byte() / 256.0f;
  }

 private:
  const uint8_t* d_;
  size_t n_, at_ = 0;
};

// An upright quad is a rectangle with its corners in order around it; a negative width or height
// mirrors it. Otherwise each corner is free, so the shape can be turned, twisted or flat.
eng::Quad quadOf(Input& in, bool upright) {
  eng::Quad q;
  const eng::Color4B c{255, 255, 255, in.byte() < 128 ? uint8_t(255) : in.byte()};
  if (upright) {
    const float x = in.number(), y = in.number(), w = in.number(), h = in.number();
    // Texture edges fall on quarters from 0 to 1. u0 may exceed u1, which mirrors the image, or
    // equal it.
    const float u0 = (in.byte() % 5) / 4.0f, u1 = (in.byte() % 5) / 4.0f;
    q.v[0] = {{x, y}, {u0, 1}, c};
    q.v[1] = {{x + w, y}, {u1, 1}, c};
    q.v[2] = {{x + w, y + h}, {u1, 0}, c};
    q.v[3] = {{x, y + h}, {u0, 0}, c};
  } else {
    for (auto& v : q.v) v = {{in.number(), in.number()}, {in.byte() / 255.0f, 0.5f}, c};
  }
  return q;
}

// Every choice comes from the input in a fixed order, so a changed read here gives saved inputs
// another meaning.
void play(const uint8_t* data, size_t size, bool culling) {
  Input in(data, size);
  Counting r;
  r.setCulling(culling);
  // Each axis gets its own scale of 1, 1.5, 2 or 2.5 pixels per unit.
  const float pixelsX = 1 + in.byte() % 4 / 2.0f, pixelsY = 1 + in.byte() % 4 / 2.0f;
  r.setScreen({1024, 768}, {1024 * pixelsX, 768 * pixelsY});
  auto cov = std::make_shared<eng::Coverage>(*eng::Coverage::empty(100, 70));
  // Each cell takes one byte, so an input that ends here leaves the rest at 0 and draws nothing.
  for (auto& cell : cov->cells) cell = in.byte() % 3;
  cov->someEmpty = true;
  std::vector<std::unique_ptr<eng::Texture>> textures;
  textures.push_back(std::make_unique<Picture>(64, 64, true, nullptr));
  textures.push_back(std::make_unique<Picture>(100, 70, false, cov));
  textures.push_back(std::make_unique<Picture>(1280, 768, true, nullptr));
  textures.push_back(std::make_unique<eng::SizedTexture>(50, 50));
  auto canvas = std::make_unique<eng::SizedTexture>(256, 128);
  const eng::BlendFunc blends[] = {
      eng::BlendFunc::ALPHA_PREMULTIPLIED,
      eng::BlendFunc::ADDITIVE,
      eng::BlendFunc::DISABLE,
      {eng::BlendFactor::SrcAlpha, eng::BlendFactor::OneMinusSrcAlpha}};
  r.beginFrame({0, 0, 0, 255});
  int canvases = 0;
  while (in.more()) {
    const uint8_t op = in.byte();
    // Bit 0x40 picks the canvas, else bits 4 and 5 pick a texture; the low three bits are the
    // operation. 0x21 draws the 1280 by 768 picture as a free quad.
    const eng::Texture* t = op & 0x40 ? canvas.get() : textures[(op >> 4) % 4].get();
    switch (op % 8) {
      case 0:
      case 1:
        r.drawQuad(t, quadOf(in, op % 8 == 0), blends[in.byte() % 4]);
        break;
      case 2:
        r.fillRect(eng::Rect(in.number(), in.number(), in.number(), in.number()),
                   {1, 2, 3, in.byte()});
        break;
      case 3:
        r.pushClip(eng::Rect(in.number(), in.number(), in.number(), in.number()));
        break;
      case 4:
        // Pops are not matched to pushes: one may come with no clip pushed, and clips may still be
        // open when the frame ends.
        r.popClip();
        break;
      case 5:
        // At most three canvases are open at once, all on the same texture. The count keeps
        // endCanvas paired with beginCanvas, and the loop after the input closes what is left.
        if (canvases < 3) {
          r.beginCanvas(canvas.get());
          ++canvases;
        }
        break;
      case 6:
        if (canvases > 0) {
          r.endCanvas();
          --canvases;
        }
        break;
      case 7:
        r.clearCanvas(canvas.get(), {0, 0, 0, in.byte() < 128 ? 0.0f : 1.0f});
        break;
    }
  }
  while (canvases-- > 0) r.endCanvas();
  r.endFrame();
  const eng::DrawStats& s = r.frameStats();
  if (s.quads != r.calls) std::abort();
  if (!culling && (s.culledOutside || s.culledClear || s.culledHidden || s.trimmed)) std::abort();
  // Written as a negated >= because a NaN fails every comparison: a plain "< 0" would let it pass.
  if (!(s.pixels >= 0) || !(s.visiblePixels >= 0)) std::abort();
}

}  // namespace

// The same input runs with culling and without, as the check that nothing is left out holds only
// for the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  play(data, size, true);
  play(data, size, false);
  return 0;
}
