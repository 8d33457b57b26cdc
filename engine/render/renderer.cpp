#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture_cache.h"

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

// An upright quad over x0..x1, y0..y1 showing a whole image in its own orientation.
Quad uprightQuad(float x0, float y0, float x1, float y1, Color4B color) {
  Quad q;
  q.v[0] = {{x0, y0}, {0, 1}, color};
  q.v[1] = {{x1, y0}, {1, 1}, color};
  q.v[2] = {{x1, y1}, {1, 0}, color};
  q.v[3] = {{x0, y1}, {0, 0}, color};
  return q;
}

// The part of the rows of `box` that lies in rows y0 <= y < y1 (0 for an empty box).
double rowsShare(const PixelBox& box, int y0, int y1) {
  const int a = std::max(y0, box.y0), b = std::min(y1, box.y1);
  return box.empty() || b <= a ? 0 : static_cast<double>(b - a) / (box.y1 - box.y0);
}

}  // namespace

bool isPlainRectangle(const Quad& q) {
  const Vertex &bl = q.v[0], &br = q.v[1], &tr = q.v[2], &tl = q.v[3];
  return bl.pos.y == br.pos.y && tl.pos.y == tr.pos.y && bl.pos.x == tl.pos.x &&
         br.pos.x == tr.pos.x && bl.uv.y == br.uv.y && tl.uv.y == tr.uv.y && bl.uv.x == tl.uv.x &&
         br.uv.x == tr.uv.x && bl.color == br.color && bl.color == tr.color && bl.color == tl.color;
}

void DrawStats::add(const DrawStats& o) {
  quads += o.quads;
  culledOutside += o.culledOutside;
  culledClear += o.culledClear;
  culledHidden += o.culledHidden;
  unblended += o.unblended;
  trimmed += o.trimmed;
  baked += o.baked;
  layered += o.layered;
  pixels += o.pixels;
  visiblePixels += o.visiblePixels;
}

Ptr<Texture> Renderer::upload(const ImagePixels& image, const std::string& file) {
  Ptr<Texture> texture = uploadImage(image, file);
  if (texture) {
    texture->opaque_ = image.opaque;
    texture->coverage_ = image.coverage;
  }
  return texture;
}

Ptr<Texture> Renderer::uploadWhenDrawn(ImagePixels&& image, const std::string& file) {
  const bool opaque = image.opaque;
  std::shared_ptr<const Coverage> coverage = image.coverage;
  Ptr<Texture> texture = keepImage(std::move(image), file);
  if (texture) {
    texture->opaque_ = opaque;
    texture->coverage_ = std::move(coverage);
  }
  return texture;
}

bool Renderer::exchangePixels(Texture& texture, Texture& other) {
  if (&texture == &other || !swapImagePixels(texture, other)) return false;
  for (Texture* t : {&texture, &other}) {  // pixel sizes written out before they move
    t->pixelWidth_ = t->pixelWidth();
    t->pixelHeight_ = t->pixelHeight();
  }
  std::swap(texture.pixelWidth_, other.pixelWidth_);
  std::swap(texture.pixelHeight_, other.pixelHeight_);
  std::swap(texture.scale_, other.scale_);
  std::swap(texture.opaque_, other.opaque_);
  std::swap(texture.coverage_, other.coverage_);
  ++texture.version_;
  ++other.version_;
  return true;
}

Ptr<Texture> Renderer::loadImage(const std::string& path) {
  auto image = decodeImageFile(path);
  return image ? upload(*image, path) : nullptr;
}

Ptr<Texture> Renderer::loadImageData(const std::string& bytes) {
  auto image = decodeImage(bytes);
  return image ? upload(*image, "") : nullptr;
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

DrawStats Renderer::measure(const Vec2 (&c)[4]) {
  const Target& t = target();
  const float px = t.pxX * t.pxY;
  DrawStats s;
  s.quads = 1;
  const Rect v = visibleRect();
  if (c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x) {
    // Upright (the tiles of images, most quads): a rectangle's arithmetic.
    const Rect r(std::min(c[0].x, c[1].x), std::min(c[0].y, c[3].y), std::fabs(c[1].x - c[0].x),
                 std::fabs(c[3].y - c[0].y));
    const Rect in = intersection(r, v);
    s.pixels = r.size.width * r.size.height * px;
    s.visiblePixels = in.size.width * in.size.height * px;
  } else {
    s.pixels = area(c, 4) * px;
    s.visiblePixels = areaInside(c, v) * px;
  }
  if (!std::isfinite(s.pixels) || !std::isfinite(s.visiblePixels)) s.pixels = s.visiblePixels = 0;
  return s;
}

void Renderer::count(const DrawStats& s) {
  frame_.add(s);
  total_.add(s);
}

PixelBox Renderer::pixelBox(float x0, float y0, float x1, float y1, float margin, bool inward) {
  const Target& t = target();
  const Rect v = visibleRect();
  // Far beyond any target, and a whole number of pixels however it is rounded; a box with
  // an edge that is not a number (a clip's) is empty.
  auto whole = [inward](float f, bool low) {
    if (std::isnan(f)) return low ? 10000000 : -10000000;
    f = std::clamp(f, -1e7f, 1e7f);
    return static_cast<int>(low == inward ? std::ceil(f) : std::floor(f));
  };
  auto box = [&](float a, float b, float c, float d, float m) {
    return PixelBox{whole(a * t.pxX - m, true), whole(b * t.pxY - m, true),
                    whole(c * t.pxX + m, false), whole(d * t.pxY + m, false)};
  };
  return box(x0, y0, x1, y1, margin).within(box(v.minX(), v.minY(), v.maxX(), v.maxY(), 0));
}

void Renderer::beginFrame(Color4B clearColor) {
  pending_.clear();
  coverBoxes_.clear();
  held_.clear();
  runs_ = 0;
  layerCut_ = -1;
  flushedEarly_ = false;
  clear_ = clearColor;
  targets_.clear();
  target();
  frame_ = DrawStats{};
  onBeginFrame(clearColor);
  inFrame_ = true;
}

void Renderer::drawQuad(const Texture* texture, const Quad& quad, BlendFunc blend) {
  // Asked for, whatever culling then leaves out: which images the texture cache keeps sharp
  // never depends on it.
  if (texture) texture->markDrawn();
  const bool clear = quad.v[0].color.a == 0 && quad.v[1].color.a == 0 && quad.v[2].color.a == 0 &&
                     quad.v[3].color.a == 0;
  if (culling_ && clear && clearLeavesDestination(blend)) {
    ++frame_.culledClear;
    ++total_.culledClear;
    return;
  }
  Quad placed;
  const Quad* q = &quad;
  if (deferring() && texture) {
    if (auto shared = texture->weak_from_this().lock()) held_.push_back(std::move(shared));
    // Where the backend would move an image to whole pixels anyway, it is moved there first.
    placed = quad;
    if (snapToPixels(*texture, placed)) q = &placed;
  }
  // Waiting in the draw list, an image is cut into tiles whatever it holds (a tile under
  // opaque pixels drawn later is left out); drawn at once, only around its empty tiles.
  const Coverage* cov = texture ? texture->coverage() : nullptr;
  const bool tiles = deferring() ? cov || (texture && texture->opaque()) : cov && cov->someEmpty;
  // A see-through layer over the whole screen (a dim): what is drawn up to it may be kept.
  const bool layer = deferring() && isOver(blend) && wholeScreen(*q) &&
                     !(texture && texture->opaque() && q->v[0].color.a == 255);
  if (culling_ && tiles && clearLeavesDestination(blend) && drawTrimmed(texture, *q, blend)) {
  } else if (deferring() && cov && cov->uniform && clearLeavesDestination(blend) &&
             drawAlike(texture, *q, blend)) {
  } else {
    submit(texture, *q, blend, -1, false);
  }
  if (layer) layerCut_ = static_cast<int>(pending_.size());
}

bool Renderer::wholeScreen(const Quad& q) {
  const Target& t = target();
  if (!t.clips.empty() || !isPlainRectangle(q)) return false;
  const float x0 = std::min(q.v[0].pos.x, q.v[1].pos.x), x1 = std::max(q.v[0].pos.x, q.v[1].pos.x);
  const float y0 = std::min(q.v[0].pos.y, q.v[3].pos.y), y1 = std::max(q.v[0].pos.y, q.v[3].pos.y);
  return x0 <= t.bounds.minX() && x1 >= t.bounds.maxX() && y0 <= t.bounds.minY() &&
         y1 >= t.bounds.maxY();
}

namespace {

bool upright(const Quad& q) {
  return q.v[0].pos.y == q.v[1].pos.y && q.v[2].pos.y == q.v[3].pos.y &&
         q.v[0].pos.x == q.v[3].pos.x && q.v[1].pos.x == q.v[2].pos.x;
}

}  // namespace

void Renderer::submit(const Texture* texture, const Quad& quad, BlendFunc blend, int run,
                      bool opaqueTile) {
  const Vec2 c[4] = {quad.v[0].pos, quad.v[1].pos, quad.v[2].pos, quad.v[3].pos};
  if (culling_ && outside(c)) {
    ++frame_.culledOutside;
    ++total_.culledOutside;
    return;
  }
  DrawStats s = measure(c);
  // An image without a transparent pixel, drawn over at full opacity, covers what is below
  // whole: copying it gives the same pixels as blending, for less work.
  const bool solid = quad.v[0].color.a == 255 && quad.v[1].color.a == 255 &&
                     quad.v[2].color.a == 255 && quad.v[3].color.a == 255;
  const bool over = isOver(blend);
  if (culling_ && texture && texture->opaque() && solid && over) {
    s.unblended = 1;
    blend = BlendFunc::DISABLE;
  }
  const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x});
  const float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
  const float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  const float y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
  if (!deferring()) {
    if (target().canvas) noteDrawn(x0, y0, x1, y1);
    count(s);
    onDrawQuad(texture, quad, blend);
    return;
  }
  Pending p;
  p.texture = texture;
  p.quad = quad;
  p.blend = blend;
  p.stats = s;
  p.run = run;
  p.keep = !(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1));
  if (!p.keep) {
    // A tile lands on whole pixels, texel for pixel, and changes those pixels only; any
    // other quad may be rounded or filtered a little past its edges.
    const float margin = run >= 0 ? 0 : kMarginPx;
    p.touches = pixelBox(x0, y0, x1, y1, margin, false);
    // What it leaves opaque whatever was below: a copy's whole rectangle, or an opaque tile
    // drawn over at full opacity.
    const bool copy = blend == BlendFunc::DISABLE;
    if (upright(quad) && (run >= 0 ? opaqueTile && solid && (copy || over) : copy))
      p.covers = pixelBox(x0, y0, x1, y1, run >= 0 ? 0 : -kMarginPx, true);
    else if (run < 0 && solid && over && texture && texture->coverage())
      coverOpaqueTiles(*texture, quad, p);
  }
  pending_.push_back(p);
}

namespace {

// True when uv = t / size, stored as a float, gives back exactly texel t when multiplied
// by the size in float arithmetic: a backend that cuts uv * size to whole texels (SDL's
// software renderer does) then reads the very texels meant.
bool exactTexel(int t, int size) {
  const float uv = static_cast<float>(t) / static_cast<float>(size);
  return uv * static_cast<float>(size) == static_cast<float>(t);
}

// The edges of the pieces along one side, texels lo..hi cut near every multiple of the
// tile size; each edge is exact (exactTexel) and shared by the pieces on both sides of it,
// so none overlap. Empty when no such edges are found.
std::vector<int> pieceEdges(int lo, int hi, int size) {
  const int tile = Coverage::kTile;
  std::vector<int> edges{lo};
  for (int k = lo / tile + 1; k * tile < hi; ++k) {
    int found = -1;
    for (int d = 0; d < tile / 2 && found < 0; ++d)
      for (int e : {k * tile - d, k * tile + d})
        if (found < 0 && e > edges.back() && e < hi && exactTexel(e, size)) found = e;
    if (found >= 0) edges.push_back(found);
  }
  edges.push_back(hi);
  if (!exactTexel(lo, size) || !exactTexel(hi, size)) return {};
  return edges;
}

bool powerOfTwo(float s) {
  for (float p : {0.25f, 0.5f, 1.0f, 2.0f, 4.0f})
    if (s == p) return true;
  return false;
}

}  // namespace

bool Renderer::drawTrimmed(const Texture* texture, const Quad& q, BlendFunc blend) {
  // Only an upright quad whose texels land one a pixel on whole pixels: there the pieces
  // give exactly the pixels of the whole (no filtering across a piece's edge, no rounding
  // of its corners), and the tiles left out were transparent, which changes nothing.
  // Without a coverage the image is opaque: every tile shows, and hides what is below it.
  const Coverage* cov = texture->coverage();
  const int texW = cov ? cov->width : texture->pixelWidth();
  const int texH = cov ? cov->height : texture->pixelHeight();
  const Target& t = target();
  if (!powerOfTwo(t.pxX) || !powerOfTwo(t.pxY)) return false;  // corners stay exact
  auto same = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
  // Texel edges may be a rounding away from whole (uv times size); corners must be whole
  // pixels exactly: a backend may round a corner a hair away from one either way, and a
  // piece's corner the other way than the whole quad's.
  auto whole = [](float a) { return std::fabs(a - std::round(a)) < 1e-3f; };
  auto exact = [](float a) { return a == std::round(a); };
  const Vertex &bl = q.v[0], &br = q.v[1], &tl = q.v[3];
  if (!isPlainRectangle(q)) return false;
  const float w = static_cast<float>(texW), h = static_cast<float>(texH);
  const float x0 = bl.pos.x * t.pxX, x1 = br.pos.x * t.pxX;  // target pixels
  const float y0 = bl.pos.y * t.pxY, y1 = tl.pos.y * t.pxY;
  const float u0 = bl.uv.x * w, u1 = br.uv.x * w;  // texels, rows from the top
  const float vb = bl.uv.y * h, vt = tl.uv.y * h;
  if (!same(std::fabs(x1 - x0), std::fabs(u1 - u0)) ||
      !same(std::fabs(y1 - y0), std::fabs(vb - vt)))
    return false;
  if (!exact(x0) || !exact(y0) || !whole(u0) || !whole(u1) || !whole(vb) || !whole(vt))
    return false;
  // In its own orientation only: backends draw mirrored images by other means, whose
  // rounding need not match piece by piece.
  if (!(x1 > x0 && y1 > y0 && u1 > u0 && vb > vt)) return false;
  const int ua = static_cast<int>(std::lround(std::min(u0, u1)));
  const int ub = static_cast<int>(std::lround(std::max(u0, u1)));
  const int va = static_cast<int>(std::lround(std::min(vb, vt)));
  const int vz = static_cast<int>(std::lround(std::max(vb, vt)));
  if (ua < 0 || va < 0 || ub > texW || vz > texH || ua >= ub || va >= vz) return false;

  // Texel (u, v) lands at design point (x(u), y(v)): whole texels from the quad's corner
  // times units a pixel, exact for these scales. The pieces keep the quad's colour.
  const float dx = 1 / t.pxX, dy = -1 / t.pxY;
  const int iu0 = static_cast<int>(std::lround(u0)), ivb = static_cast<int>(std::lround(vb));
  auto xAt = [&](int u) { return bl.pos.x + static_cast<float>(u - iu0) * dx; };
  auto yAt = [&](int v) { return bl.pos.y + static_cast<float>(v - ivb) * dy; };
  const int tile = Coverage::kTile;
  const std::vector<int> cols = pieceEdges(ua, ub, texW), rows = pieceEdges(va, vz, texH);
  if (cols.empty() || rows.empty()) return false;
  // Whether anything shows in texels [u0, u1) x [v0, v1), and whether all of it is opaque:
  // in any / every tile they touch.
  auto tiles = [&](int u0, int u1, int v0, int v1, bool every) {
    if (!cov) return true;
    for (int r = v0 / tile; r <= (v1 - 1) / tile; ++r)
      for (int c = u0 / tile; c <= (u1 - 1) / tile; ++c)
        if (every ? !cov->opaque(c, r) : cov->any(c, r)) return every ? false : true;
    return every;
  };
  // The texels that land in what the target shows: tiles wholly outside are not even made
  // (a clip shows little of a large image; a 1088-wide background has a tile beyond each
  // edge). A tile changes its own whole pixels only, and a backend rounds a clip's edge to
  // a pixel on one side or the other of it: within the clip's edges rounded outwards.
  const Rect seen = visibleRect();
  const float uLo = static_cast<float>(iu0) + std::floor(seen.minX() * t.pxX) - x0;
  const float uHi = static_cast<float>(iu0) + std::ceil(seen.maxX() * t.pxX) - x0;
  const float vLo = static_cast<float>(ivb) - (std::ceil(seen.maxY() * t.pxY) - y0);
  const float vHi = static_cast<float>(ivb) - (std::floor(seen.minY() * t.pxY) - y0);
  auto colSeen = [&](size_t i) { return cols[i + 1] > uLo && cols[i] < uHi; };
  auto rowSeen = [&](size_t j) { return rows[j + 1] > vLo && rows[j] < vHi; };
  // Drawn at once, the tiles of a row that show go as one piece; in the draw list one by
  // one, each in the row's run (joined again when drawn).
  const bool oneByOne = deferring();
  struct Piece {
    Quad quad;
    int run;
    bool opaque;
  };
  std::vector<Piece> pieces;
  for (size_t j = 0; j + 1 < rows.size(); ++j) {
    if (!rowSeen(j)) continue;
    const int top = rows[j], bottom = rows[j + 1];
    const int run = oneByOne ? runs_++ : -1;
    for (size_t i = 0; i + 1 < cols.size();) {
      if (!colSeen(i) || !tiles(cols[i], cols[i + 1], top, bottom, false)) {
        ++i;
        continue;
      }
      size_t end = i + 1;  // a run of cells that show
      while (!oneByOne && end + 1 < cols.size() && colSeen(end) &&
             tiles(cols[end], cols[end + 1], top, bottom, false))
        ++end;
      const int left = cols[i], right = cols[end];
      const int uvs[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
      Piece p{{}, run, oneByOne && tiles(left, right, top, bottom, true)};
      for (int k = 0; k < 4; ++k) {
        p.quad.v[k].uv = {static_cast<float>(uvs[k][0]) / w, static_cast<float>(uvs[k][1]) / h};
        p.quad.v[k].pos = {xAt(uvs[k][0]), yAt(uvs[k][1])};
        p.quad.v[k].color = bl.color;
      }
      pieces.push_back(p);
      i = end;
    }
  }
  ++frame_.trimmed;
  ++total_.trimmed;
  for (const Piece& p : pieces) submit(texture, p.quad, blend, p.run, p.opaque);
  return true;
}

bool Renderer::drawAlike(const Texture* texture, const Quad& q, BlendFunc blend) {
  // Every texel is alike, so wherever the quad is cut each piece shows the colour the whole
  // would have there. It is cut on whole pixels, and keeps its own edges: the pieces then
  // change exactly the whole's pixels where a backend fills the pixels whose centres a quad
  // covers. Elsewhere only a quad on whole pixels is cut (where a backend puts a quad on
  // whole pixels of its own, it has moved it there already). Each piece keeps the whole's
  // texture co-ordinates and is smaller than the texels it shows: stretched as the whole
  // is, never copied texel for pixel, which a backend may blend by other arithmetic.
  const Target& t = target();
  if (!powerOfTwo(t.pxX) || !powerOfTwo(t.pxY) || !isPlainRectangle(q)) return false;
  const Vertex &bl = q.v[0], &br = q.v[1], &tl = q.v[3];
  const float x0 = bl.pos.x * t.pxX, x1 = br.pos.x * t.pxX;  // target pixels
  const float y0 = bl.pos.y * t.pxY, y1 = tl.pos.y * t.pxY;
  const bool anywhere = fillsPixelCentres();
  auto fits = [anywhere](float a) {
    return std::fabs(a) < (1 << 22) && (anywhere || a == std::round(a));  // NaN fails
  };
  if (!(fits(x0) && fits(x1) && fits(y0) && fits(y1) && x1 > x0 && y1 > y0)) return false;
  if (!(br.uv.x > bl.uv.x && bl.uv.y > tl.uv.y)) return false;  // in its own orientation
  const int tile = Coverage::kTile;
  const float texelsU = (br.uv.x - bl.uv.x) * static_cast<float>(texture->pixelWidth());
  const float texelsV = (bl.uv.y - tl.uv.y) * static_cast<float>(texture->pixelHeight());
  if (texelsU < 2 * tile || texelsV < 2 * tile) return false;
  if (std::fabs(x1 - x0 - texelsU) <= 1 && std::fabs(y1 - y0 - texelsV) <= 1) return false;
  // Edges on multiples of a tile, within what the target shows (its edges rounded out).
  const Rect seen = visibleRect();
  auto edges = [](float lo, float hi, float seenLo, float seenHi) {
    const int tile = Coverage::kTile;
    std::vector<float> e;
    lo = std::max(lo, std::floor(seenLo));
    hi = std::min(hi, std::ceil(seenHi));
    if (lo >= hi) return e;
    e.push_back(lo);
    for (float k = (std::floor(lo / tile) + 1) * tile; k < hi; k += tile) e.push_back(k);
    e.push_back(hi);
    return e;
  };
  const std::vector<float> cols = edges(x0, x1, seen.minX() * t.pxX, seen.maxX() * t.pxX);
  const std::vector<float> rows = edges(y0, y1, seen.minY() * t.pxY, seen.maxY() * t.pxY);
  ++frame_.trimmed;
  ++total_.trimmed;
  for (size_t j = 0; j + 1 < rows.size(); ++j) {
    const int run = runs_++;
    for (size_t i = 0; i + 1 < cols.size(); ++i) {
      Quad piece = q;
      const float left = cols[i] / t.pxX, right = cols[i + 1] / t.pxX;
      const float bottom = rows[j] / t.pxY, top = rows[j + 1] / t.pxY;
      piece.v[0].pos = {left, bottom};
      piece.v[1].pos = {right, bottom};
      piece.v[2].pos = {right, top};
      piece.v[3].pos = {left, top};
      submit(texture, piece, blend, run, false);
    }
  }
  return true;
}

void Renderer::coverOpaqueTiles(const Texture& texture, const Quad& q, Pending& p) {
  // Drawn whole (scaled, say), an image still hides what is below its opaque tiles, all but
  // a rim where a tile borders one that is not opaque: two texels (a backend filters from
  // the next texel, or rounds its stretch by half of one) and the usual pixels.
  const Coverage* cov = texture.coverage();
  if (!isPlainRectangle(q)) return;
  const Vertex &bl = q.v[0], &br = q.v[1], &tl = q.v[3];
  if (!(br.pos.x > bl.pos.x && tl.pos.y > bl.pos.y && br.uv.x > bl.uv.x && bl.uv.y > tl.uv.y))
    return;
  const Target& t = target();
  const float w = static_cast<float>(cov->width), h = static_cast<float>(cov->height);
  const float u0 = bl.uv.x * w, u1 = br.uv.x * w;  // texels, rows from the top
  const float vt = tl.uv.y * h, vb = bl.uv.y * h;
  const float pxU = (br.pos.x - bl.pos.x) * t.pxX / (u1 - u0);  // target pixels a texel
  const float pxV = (tl.pos.y - bl.pos.y) * t.pxY / (vb - vt);
  if (!(pxU >= 0.5f && pxV >= 0.5f && pxU < 1e4f && pxV < 1e4f)) return;
  const int tile = Coverage::kTile;
  constexpr float kRim = 2;  // texels
  // Tile (c, r) is opaque and shows at least a few texels along the side it shares.
  auto opaque = [&](int c, int r) {
    if (c < 0 || r < 0 || c >= cov->cols || r >= cov->rows || !cov->opaque(c, r)) return false;
    const float a = std::max<float>(c * tile, u0), b = std::min({(c + 1.0f) * tile, w, u1});
    const float top = std::max<float>(r * tile, vt), bot = std::min({(r + 1.0f) * tile, h, vb});
    return b - a >= 2 * kRim && bot - top >= 2 * kRim;
  };
  // What it covers, within the pixels a backend's clip keeps whichever way it rounds.
  const Rect v = visibleRect();
  const PixelBox seen = pixelBox(v.minX(), v.minY(), v.maxX(), v.maxY(), 0, true);
  const int c0 = std::max(0, static_cast<int>(u0) / tile);
  const int c1 = std::min(cov->cols, static_cast<int>(std::ceil(u1)) / tile + 1);
  const int r0 = std::max(0, static_cast<int>(vt) / tile);
  const int r1 = std::min(cov->rows, static_cast<int>(std::ceil(vb)) / tile + 1);
  p.coverFirst = static_cast<int>(coverBoxes_.size());
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      if (!opaque(c, r)) continue;
      // Texels of the tile that are drawn; each side grown (a pixel rounded out) where an
      // opaque tile goes on, else brought in by the rim and the margin (rounded in).
      float a = std::max<float>(c * tile, u0), b = std::min({(c + 1.0f) * tile, w, u1});
      float top = std::max<float>(r * tile, vt), bot = std::min({(r + 1.0f) * tile, h, vb});
      const bool left = opaque(c - 1, r) && a > u0, right = opaque(c + 1, r) && b < u1;
      const bool up = opaque(c, r - 1) && top > vt, down = opaque(c, r + 1) && bot < vb;
      const float X0 = bl.pos.x * t.pxX + (a - u0) * pxU, X1 = bl.pos.x * t.pxX + (b - u0) * pxU;
      const float Y0 = bl.pos.y * t.pxY + (vb - bot) * pxV,
                  Y1 = bl.pos.y * t.pxY + (vb - top) * pxV;
      const float inX = kRim * pxU + kMarginPx, inY = kRim * pxV + kMarginPx;
      PixelBox box{static_cast<int>(left ? std::floor(X0) : std::ceil(X0 + inX)),
                   static_cast<int>(down ? std::floor(Y0) : std::ceil(Y0 + inY)),
                   static_cast<int>(right ? std::ceil(X1) : std::floor(X1 - inX)),
                   static_cast<int>(up ? std::ceil(Y1) : std::floor(Y1 - inY))};
      box = box.within(seen);
      if (!box.empty()) coverBoxes_.push_back(box);
    }
  p.coverCount = static_cast<int>(coverBoxes_.size()) - p.coverFirst;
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
  if (!deferring()) {
    if (target().canvas) noteDrawn(rect.minX(), rect.minY(), rect.maxX(), rect.maxY());
    count(measure(c));
    onFillRect(rect, color);
    return;
  }
  Pending p;
  p.kind = Pending::Kind::Fill;
  p.rect = rect;
  p.color = color;
  p.stats = measure(c);
  p.keep = !(std::isfinite(rect.minX()) && std::isfinite(rect.maxX()) &&
             std::isfinite(rect.minY()) && std::isfinite(rect.maxY()));
  if (!p.keep) {
    p.touches = pixelBox(rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), kMarginPx, false);
    if (color.a == 255)
      p.covers = pixelBox(rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), -kMarginPx, true);
  }
  pending_.push_back(p);
  if (color.a < 255 &&
      wholeScreen(uprightQuad(rect.minX(), rect.minY(), rect.maxX(), rect.maxY(), color)))
    layerCut_ = static_cast<int>(pending_.size());
}

void Renderer::pushClip(const Rect& rect) {
  Target& t = target();
  t.clips.push_back(intersection(rect, t.clips.empty() ? t.bounds : t.clips.back()));
  if (!deferring()) return onPushClip(rect);
  Pending p;
  p.kind = Pending::Kind::PushClip;
  p.rect = rect;
  pending_.push_back(p);
}

void Renderer::popClip() {
  Target& t = target();
  if (!t.clips.empty()) t.clips.pop_back();
  if (!deferring()) return onPopClip();
  Pending p;
  p.kind = Pending::Kind::PopClip;
  pending_.push_back(p);
}

void Renderer::noteDrawn(float x0, float y0, float x1, float y1) {
  Texture* canvas = target().canvas;
  Coverage* drawn = canvas ? canvas->drawn_.get() : nullptr;
  if (!drawn) return;
  const float s = canvas->contentScale(), h = static_cast<float>(canvas->height());
  // Texels, rows from the top, with the margin a backend may round or filter past.
  auto texel = [](float f, bool low) {
    f = std::clamp(f, -1e7f, 1e7f);
    return static_cast<int>(low ? std::floor(f) : std::ceil(f));
  };
  if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) {
    canvas->drawn_.reset();  // anywhere: no longer known
    return;
  }
  drawn->markShown(texel(x0 * s - kMarginPx, true), texel((h - y1) * s - kMarginPx, true),
                   texel(x1 * s + kMarginPx, false), texel((h - y0) * s + kMarginPx, false));
}

double Renderer::cull() {
  // From the last to the first: what is wholly under pixels already known to be covered
  // cannot show; what shows may cover more.
  const Target& t = target();
  mask_.reset(static_cast<int>(std::ceil(t.bounds.size.width * t.pxX)),
              static_cast<int>(std::ceil(t.bounds.size.height * t.pxY)));
  double kept = 0;
  for (auto p = pending_.rbegin(); p != pending_.rend(); ++p) {
    if (p->kind != Pending::Kind::Quad && p->kind != Pending::Kind::Fill) continue;
    p->dropped = !p->keep && mask_.covered(p->touches);
    if (p->dropped) continue;
    kept += p->stats.pixels;
    if (!p->covers.empty()) mask_.mark(p->covers);
    for (int k = 0; k < p->coverCount; ++k) mask_.mark(coverBoxes_[p->coverFirst + k]);
  }
  return kept;
}

template <class Skip>
Renderer::Pending Renderer::joined(size_t& i, size_t end, Skip skip) const {
  Pending p = pending_[i];
  // The tiles of a row that are drawn side by side go as one quad again.
  while (p.run >= 0 && i + 1 < end) {
    const Pending& next = pending_[i + 1];
    if (skip(next) || next.run != p.run) break;
    // Tiles go on where the texels do; pieces of an image whose texels are all alike
    // show the same texels each, and go on where the pixels do.
    const Coverage* cov = p.texture ? p.texture->coverage() : nullptr;
    if (cov && cov->uniform ? next.quad.v[0].pos.x != p.quad.v[1].pos.x
                            : next.quad.v[0].uv.x != p.quad.v[1].uv.x)
      break;
    p.quad.v[1] = next.quad.v[1];
    p.quad.v[2] = next.quad.v[2];
    p.stats.pixels += next.stats.pixels;
    p.stats.visiblePixels += next.stats.visiblePixels;
    ++i;
  }
  return p;
}

void Renderer::flush(bool frameEnd) {
  if (pending_.empty()) return;
  double kept = cull();
  if (frameEnd && !flushedEarly_ && layerFrame(kept)) cull();
  if (!frameEnd && inFrame_) flushedEarly_ = true;
  for (size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].dropped) {
      ++frame_.culledHidden;
      ++total_.culledHidden;
      continue;
    }
    Pending p = joined(i, pending_.size(), [](const Pending& n) { return n.dropped; });
    draw(p);
  }
  pending_.clear();
  coverBoxes_.clear();
  held_.clear();
  layerCut_ = -1;
}

// ---- the kept layer ---------------------------------------------------------------------

void Renderer::dropLayer() {
  layer_.reset();
  staleFrom_ = kNoRow;
  staleTo_ = 0;
  layerMaking_ = 0;
  layerKey_.clear();
  layerRows_ = 0;
}

double Renderer::rowsCost(int y0, int y1) const {
  double cost = 0;
  for (int i = 0; i < layerCut_; ++i) {
    const Pending& p = pending_[i];
    if (p.kind == Pending::Kind::Quad || p.kind == Pending::Kind::Fill)
      cost += p.stats.pixels * rowsShare(p.touches, y0, y1);
  }
  return cost + static_cast<double>(mask_.width()) * (y1 - y0);  // the band's own clear
}

void Renderer::wholeItems(int& y0, int& y1) const {
  // Tiles shown one texel a pixel and fills give the same pixels cut anywhere; a quad drawn
  // scaled or turned is drawn whole or not at all.
  for (bool grown = true; grown;) {
    grown = false;
    for (int i = 0; i < layerCut_; ++i) {
      const Pending& p = pending_[i];
      const PixelBox& b = p.touches;
      if (p.kind != Pending::Kind::Quad || p.run >= 0 || b.empty()) continue;
      if (b.y1 <= y0 || b.y0 >= y1 || (b.y0 >= y0 && b.y1 <= y1)) continue;
      y0 = std::min(y0, b.y0);
      y1 = std::max(y1, b.y1);
      grown = true;
    }
  }
  y0 = std::max(y0, 0);
  y1 = std::min(y1, mask_.height());
}

void Renderer::bake(int y0, int y1) {
  const Target& t = target();
  const float w = t.bounds.size.width, x1 = t.bounds.maxX(), x0 = t.bounds.minX();
  const float b = static_cast<float>(y0) / t.pxY, top = static_cast<float>(y1) / t.pxY;
  onBeginCanvas(layer_.get());
  onPushClip(Rect(x0, b, w, top - b));
  // The band starts as the screen does, cleared; then everything up to the layer goes on
  // that shows in it, whatever is drawn over it later.
  Pending clear;
  clear.quad = uprightQuad(x0, b, x1, top, Color4B{clear_.r, clear_.g, clear_.b, 255});
  clear.blend = BlendFunc::DISABLE;
  clear.stats.quads = clear.stats.baked = 1;
  clear.stats.pixels = clear.stats.visiblePixels = static_cast<double>(mask_.width()) * (y1 - y0);
  draw(clear);
  auto apart = [&](const Pending& p) {
    return (p.kind == Pending::Kind::Quad || p.kind == Pending::Kind::Fill) &&
           (p.touches.empty() || p.touches.y1 <= y0 || p.touches.y0 >= y1);
  };
  for (size_t i = 0; i < static_cast<size_t>(layerCut_); ++i) {
    if (apart(pending_[i])) continue;
    Pending p = joined(i, static_cast<size_t>(layerCut_), apart);
    if (p.kind == Pending::Kind::Quad || p.kind == Pending::Kind::Fill) {
      // What of it lies in the band's rows is drawn, and counted.
      const double share = rowsShare(p.touches, y0, y1);
      DrawStats d;
      d.quads = d.baked = 1;
      d.pixels = p.stats.pixels * share;
      d.visiblePixels = p.stats.visiblePixels * share;
      p.stats = d;
    }
    draw(p);
  }
  onPopClip();
  onEndCanvas();
}

bool Renderer::layerFrame(double kept) {
  const Target& t = target();
  const int cut = layerCut_, rows = mask_.height();
  const double screen = static_cast<double>(mask_.width()) * rows;
  const bool integral =
      design_.width == std::round(design_.width) && design_.height == std::round(design_.height);
  if (cut <= 0 || static_cast<size_t>(cut) > pending_.size() || unfitFor_ == pixels_ ||
      t.pxX != t.pxY || !powerOfTwo(t.pxX) || !integral) {
    dropLayer();
    layerWait_ = 0;  // a layer that comes again is tried afresh
    layerBackoff_ = kLayerBackoff;
    return false;
  }
  if (layerWait_ > 0) {
    --layerWait_;
    return false;
  }
  // Made for another screen (the window was resized): made again.
  if (layer_ && (layer_->contentScale() != t.pxX || layer_->pixelWidth() != mask_.width() ||
                 layer_->pixelHeight() != rows))
    dropLayer();
  double under = 0;
  for (int i = 0; i < cut; ++i) {
    const Pending& p = pending_[i];
    if (p.keep) {
      dropLayer();
      return false;
    }
    if (p.kind == Pending::Kind::Quad || p.kind == Pending::Kind::Fill) under += p.stats.pixels;
  }
  // Worth it only where what lies under the layer is two screens or more: its copy is one.
  if (under < 2 * screen) {
    dropLayer();
    return false;
  }

  // The rows where what is drawn up to the layer changed since the last frame.
  using K = Pending::Kind;
  auto same = [](const LayerItem& k, const Pending& p) {
    const Pending& o = k.item;
    if (o.kind != p.kind) return false;
    if (p.kind == K::PopClip) return true;
    if (p.kind == K::PushClip) return o.rect == p.rect;
    if (p.kind == K::Fill) return o.rect == p.rect && o.color == p.color;
    if (o.texture != p.texture || o.blend != p.blend) return false;
    if (p.texture && ((k.shared && k.texture.expired()) || k.version != p.texture->pixelsVersion()))
      return false;
    for (int i = 0; i < 4; ++i)
      if (!(o.quad.v[i].pos == p.quad.v[i].pos && o.quad.v[i].uv == p.quad.v[i].uv &&
            o.quad.v[i].color == p.quad.v[i].color))
        return false;
    return true;
  };
  int d0 = 0, d1 = rows;
  if (!layerKey_.empty() && layerClear_ == clear_) {
    const size_t n = layerKey_.size(), m = static_cast<size_t>(cut);
    size_t a = 0, z = 0;  // alike from the start, from the end
    while (a < n && a < m && same(layerKey_[a], pending_[a])) ++a;
    while (z < n - a && z < m - a && same(layerKey_[n - 1 - z], pending_[m - 1 - z])) ++z;
    d0 = rows;
    d1 = 0;
    auto changed = [&](const Pending& p) {
      if (p.kind == K::PushClip || p.kind == K::PopClip) {
        d0 = 0;  // what is drawn within it may change anywhere
        d1 = rows;
      } else if (!p.touches.empty()) {
        d0 = std::min(d0, p.touches.y0);
        d1 = std::max(d1, p.touches.y1);
      }
    };
    for (size_t k = a; k < n - z; ++k) changed(layerKey_[k].item);
    for (size_t k = a; k < m - z; ++k) changed(pending_[k]);
  }
  const bool steady = d0 >= d1;
  auto keep = [&] {
    layerClear_ = clear_;
    layerKey_.clear();
    for (int i = 0; i < cut; ++i) {
      const Texture* tex = pending_[i].texture;
      LayerItem k{pending_[i], {}, false, tex ? tex->pixelsVersion() : 0};
      if (tex) k.texture = tex->weak_from_this();
      k.shared = !k.texture.expired();
      layerKey_.push_back(std::move(k));
    }
  };
  // A layer is made only under what mostly stood still since the last frame.
  if (!layer_ && d1 - d0 > rows / 2) {
    layerRows_ = 0;
    keep();
    return false;
  }

  const double budget = pixelBudget_ * screen;
  double rest = 0;  // what is drawn over the layer
  for (size_t i = static_cast<size_t>(cut); i < pending_.size(); ++i)
    if (!pending_[i].dropped) rest += pending_[i].stats.pixels;
  // What changed in the rows made is made again: at once when it is much of the screen
  // (from there up, a band at a time), else once the rest is made, in the frame the layer
  // first stands in again.
  if (!steady && d0 < layerRows_) {
    wholeItems(d0, d1);
    if (d1 - d0 > rows / 2) {
      layerRows_ = d0;
    } else {
      staleFrom_ = std::min(staleFrom_, d0);
      staleTo_ = std::max(staleTo_, d1);
    }
  }
  staleTo_ = std::min(staleTo_, layerRows_);
  double spent = 0;
  // Make more of it, a band of rows as the room left allows.
  if (layerRows_ < rows) {
    const double room = budget - kept;
    int from = layerRows_, to = layerRows_;
    for (int y = layerRows_ + Coverage::kTile;; y += Coverage::kTile) {
      int a = layerRows_, b = std::min(y, rows);
      wholeItems(a, b);
      const double cost = rowsCost(a, b);
      if (cost > room) break;
      from = a;
      to = b;
      spent = cost;
      if (b >= rows) break;
    }
    if (to > from) {
      if (!layer_) {
        layer_ = createCanvas(static_cast<int>(design_.width), static_cast<int>(design_.height));
        if (!layer_ || layer_->contentScale() != t.pxX || layer_->pixelWidth() != mask_.width() ||
            layer_->pixelHeight() != rows) {
          unfitFor_ = pixels_;
          dropLayer();
          return false;
        }
        if (&activeRenderer() == this) countInTextureBudget(layer_);
      }
      bake(from, to);
      layerRows_ = to;
    } else {
      spent = 0;
    }
  }
  // Made but for rows that changed: mended if the frame it then stands in has room for it.
  bool whole = layerRows_ >= rows;
  if (whole && staleFrom_ < staleTo_) {
    int a = staleFrom_, b = staleTo_;
    wholeItems(a, b);
    const double cost = rowsCost(a, b);
    if (screen + rest + spent + cost <= budget) {
      bake(a, b);
      staleFrom_ = kNoRow;
      staleTo_ = 0;
    } else {
      whole = false;
    }
  }
  if (!steady) keep();
  if (!whole) {
    // Under what keeps changing a layer may never be made whole: given up for a while
    // (longer each time), it costs no more than a few frames now and then.
    if (++layerMaking_ > kLayerMaking) {
      dropLayer();
      layerWait_ = layerBackoff_;
      layerBackoff_ = std::min(layerBackoff_ * 4, 1 << 20);
    }
    return false;
  }
  layerMaking_ = 0;

  // Whole: the layer stands in for everything up to it, copied one texel a pixel.
  std::vector<Pending> all = std::move(pending_);
  pending_.clear();
  const Quad q = uprightQuad(t.bounds.minX(), t.bounds.minY(), t.bounds.maxX(), t.bounds.maxY(),
                             Color4B{255, 255, 255, 255});
  if (!drawTrimmed(layer_.get(), q, BlendFunc::DISABLE)) {
    pending_ = std::move(all);
    unfitFor_ = pixels_;
    dropLayer();
    return false;
  }
  ++frame_.layered;
  ++total_.layered;
  pending_.insert(pending_.end(), std::make_move_iterator(all.begin() + cut),
                  std::make_move_iterator(all.end()));
  return true;
}

void Renderer::draw(Pending& p) {
  switch (p.kind) {
    case Pending::Kind::Quad:
      count(p.stats);
      onDrawQuad(p.texture, p.quad, p.blend);
      break;
    case Pending::Kind::Fill:
      count(p.stats);
      onFillRect(p.rect, p.color);
      break;
    case Pending::Kind::PushClip:
      onPushClip(p.rect);
      break;
    case Pending::Kind::PopClip:
      onPopClip();
      break;
  }
}

void Renderer::endFrame() {
  if (!deferring() || flushedEarly_ || pending_.empty()) dropLayer();
  flush(true);
  inFrame_ = false;
  onEndFrame();
  targets_.resize(std::min<size_t>(targets_.size(), 1));
  if (!targets_.empty()) targets_.back().clips.clear();
}

void Renderer::beginCanvas(Texture* canvas) {
  // The screen's quads so far may show this canvas as it is now.
  if (targets_.size() <= 1) flush();
  if (canvas) ++canvas->version_;
  target();
  const float w = canvas ? static_cast<float>(canvas->width()) : 0;
  const float h = canvas ? static_cast<float>(canvas->height()) : 0;
  targets_.push_back(Target{Rect(0, 0, w, h), 1, 1, {}, canvas});
  onBeginCanvas(canvas);
}

void Renderer::clearCanvas(Texture* canvas, Color4F color) {
  if (targets_.size() <= 1) flush();
  if (canvas) ++canvas->version_;
  // Cleared to transparent nothing shows in it; to a colour, all of it.
  if (canvas)
    canvas->drawn_ =
        color.a <= 0 ? Coverage::empty(canvas->pixelWidth(), canvas->pixelHeight()) : nullptr;
  onClearCanvas(canvas, color);
}

void Renderer::endCanvas() {
  if (targets_.size() > 1) targets_.pop_back();
  onEndCanvas();
}

}  // namespace eng
