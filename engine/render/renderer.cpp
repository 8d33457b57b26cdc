#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

// A quad is dropped only when it lies this many target pixels clear of what shows: backends
// round edges and clips to whole pixels, and a dropped quad must never have touched one.
constexpr float kMarginPx = 2;

// Area of a convex polygon (shoelace).
float area(const Vec2* p, int n) {
  float twice = 0;
  for (int i = 0; i < n; ++i) {
    const Vec2& a = p[i];
    const Vec2& b = p[(i + 1) % n];
    twice += a.x * b.y - b.x * a.y;
  }
  return std::fabs(twice) / 2;
}

// The part of a convex polygon inside a rectangle (Sutherland-Hodgman, one edge at a time).
float areaInside(const Vec2 (&quad)[4], const Rect& r) {
  Vec2 a[8 + 4], b[8 + 4];
  int n = 4;
  std::copy(quad, quad + 4, a);
  auto clipEdge = [&](auto inside, auto cross) {
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const Vec2& p = a[i];
      const Vec2& q = a[(i + 1) % n];
      const bool pin = inside(p), qin = inside(q);
      if (pin) b[m++] = p;
      if (pin != qin) b[m++] = cross(p, q);
    }
    n = m;
    std::copy(b, b + m, a);
  };
  auto atX = [](Vec2 p, Vec2 q, float x) {
    const float t = (x - p.x) / (q.x - p.x);
    return Vec2{x, p.y + (q.y - p.y) * t};
  };
  auto atY = [](Vec2 p, Vec2 q, float y) {
    const float t = (y - p.y) / (q.y - p.y);
    return Vec2{p.x + (q.x - p.x) * t, y};
  };
  const float x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
  clipEdge([&](Vec2 p) { return p.x >= x0; }, [&](Vec2 p, Vec2 q) { return atX(p, q, x0); });
  clipEdge([&](Vec2 p) { return p.x <= x1; }, [&](Vec2 p, Vec2 q) { return atX(p, q, x1); });
  clipEdge([&](Vec2 p) { return p.y >= y0; }, [&](Vec2 p, Vec2 q) { return atY(p, q, y0); });
  clipEdge([&](Vec2 p) { return p.y <= y1; }, [&](Vec2 p, Vec2 q) { return atY(p, q, y1); });
  return n >= 3 ? area(a, n) : 0;
}

Rect intersection(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Blends under which a source of alpha 0 leaves the destination as it is: "over" and
// additive. Others (overwrite, erase, multiply) change it even through a clear quad.
bool clearLeavesDestination(BlendFunc b) {
  using F = BlendFactor;
  return (b.src == F::One || b.src == F::SrcAlpha) &&
         (b.dst == F::OneMinusSrcAlpha || b.dst == F::One);
}

bool isOver(BlendFunc b) {
  using F = BlendFactor;
  return (b.src == F::One || b.src == F::SrcAlpha) && b.dst == F::OneMinusSrcAlpha;
}

}  // namespace

void DrawStats::add(const DrawStats& o) {
  quads += o.quads;
  culledOutside += o.culledOutside;
  culledClear += o.culledClear;
  unblended += o.unblended;
  pixels += o.pixels;
  visiblePixels += o.visiblePixels;
}

Ptr<Texture> Renderer::loadImage(const std::string& path) {
  auto image = decodeImageFile(path);
  return image ? uploadImage(*image, path) : nullptr;
}

Ptr<Texture> Renderer::loadImageData(const std::string& bytes) {
  auto image = decodeImage(bytes);
  return image ? uploadImage(*image, "") : nullptr;
}

void Renderer::setScreen(Size design, Size pixels) {
  if (design.width > 0 && design.height > 0) design_ = design;
  if (pixels.width > 0 && pixels.height > 0) pixels_ = pixels;
}

Renderer::Target& Renderer::target() {
  if (targets_.empty())
    targets_.push_back(Target{Rect(0, 0, design_.width, design_.height),
                              pixels_.width / design_.width,
                              pixels_.height / design_.height,
                              {}});
  return targets_.back();
}

Rect Renderer::visibleRect() {
  Target& t = target();
  return t.clips.empty() ? t.bounds : t.clips.back();
}

bool Renderer::outside(const Vec2 (&c)[4]) {
  const Target& t = target();
  const Rect v = visibleRect();
  const float mx = kMarginPx / t.pxX, my = kMarginPx / t.pxY;
  const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  const float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  const float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  // Written so that a NaN corner never counts as outside: the backend decides about it.
  return x1 < v.minX() - mx || x0 > v.maxX() + mx || y1 < v.minY() - my || y0 > v.maxY() + my;
}

void Renderer::count(const Vec2 (&c)[4]) {
  const Target& t = target();
  const float px = t.pxX * t.pxY;
  DrawStats s;
  s.quads = 1;
  s.pixels = area(c, 4) * px;
  s.visiblePixels = areaInside(c, visibleRect()) * px;
  if (!std::isfinite(s.pixels) || !std::isfinite(s.visiblePixels)) s.pixels = s.visiblePixels = 0;
  frame_.add(s);
  total_.add(s);
}

void Renderer::beginFrame(Color4B clearColor) {
  targets_.clear();
  target();
  frame_ = DrawStats{};
  onBeginFrame(clearColor);
}

void Renderer::drawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) {
  const Vec2 c[4] = {quad.v[0].pos, quad.v[1].pos, quad.v[2].pos, quad.v[3].pos};
  const bool clear = quad.v[0].color.a == 0 && quad.v[1].color.a == 0 && quad.v[2].color.a == 0 &&
                     quad.v[3].color.a == 0;
  if (culling_ && clear && clearLeavesDestination(blend)) {
    ++frame_.culledClear;
    ++total_.culledClear;
    return;
  }
  if (culling_ && outside(c)) {
    ++frame_.culledOutside;
    ++total_.culledOutside;
    return;
  }
  count(c);
  // An image without a transparent pixel, drawn over at full opacity, covers what is below
  // whole: copying it gives the same pixels as blending, for less work.
  const bool solid = quad.v[0].color.a == 255 && quad.v[1].color.a == 255 &&
                     quad.v[2].color.a == 255 && quad.v[3].color.a == 255;
  if (culling_ && texture && texture->opaque() && solid && isOver(blend)) {
    ++frame_.unblended;
    ++total_.unblended;
    blend = BlendFunc::DISABLE;
  }
  onDrawQuad(texture, quad, blend);
}

void Renderer::fillRect(const Rect& rect, Color4B color) {
  if (culling_ && color.a == 0) {
    ++frame_.culledClear;
    ++total_.culledClear;
    return;
  }
  const Vec2 c[4] = {{rect.minX(), rect.minY()},
                     {rect.maxX(), rect.minY()},
                     {rect.maxX(), rect.maxY()},
                     {rect.minX(), rect.maxY()}};
  if (culling_ && outside(c)) {
    ++frame_.culledOutside;
    ++total_.culledOutside;
    return;
  }
  count(c);
  onFillRect(rect, color);
}

void Renderer::pushClip(const Rect& rect) {
  Target& t = target();
  t.clips.push_back(intersection(rect, t.clips.empty() ? t.bounds : t.clips.back()));
  onPushClip(rect);
}

void Renderer::popClip() {
  Target& t = target();
  if (!t.clips.empty()) t.clips.pop_back();
  onPopClip();
}

void Renderer::endFrame() {
  onEndFrame();
  targets_.resize(std::min<size_t>(targets_.size(), 1));
  if (!targets_.empty()) targets_.back().clips.clear();
}

void Renderer::beginCanvas(Texture* canvas) {
  target();
  const float w = canvas ? static_cast<float>(canvas->width()) : 0;
  const float h = canvas ? static_cast<float>(canvas->height()) : 0;
  targets_.push_back(Target{Rect(0, 0, w, h), 1, 1, {}});
  onBeginCanvas(canvas);
}

void Renderer::clearCanvas(Texture* canvas, Color4F color) { onClearCanvas(canvas, color); }

void Renderer::endCanvas() {
  if (targets_.size() > 1) targets_.pop_back();
  onEndCanvas();
}

}  // namespace eng
