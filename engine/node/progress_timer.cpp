#include "engine/node/progress_timer.h"

#include <algorithm>
#include <cmath>

#include "engine/node/quad_util.h"
#include "engine/render/renderer.h"

namespace eng {

Ptr<ProgressTimer> ProgressTimer::create(const Ptr<Sprite>& sprite) {
  auto p = std::make_shared<ProgressTimer>();
  if (!p->init()) return nullptr;
  p->sprite_ = sprite;
  if (sprite) p->setContentSize(sprite->getContentSize());
  return p;
}

ProgressTimer::ProgressTimer() { setAnchorPoint({0.5f, 0.5f}); }

void ProgressTimer::setPercentage(float p) {
  if (!std::isfinite(p)) p = p > 0 ? 100.0f : 0.0f;
  percent_ = std::clamp(p, 0.0f, 100.0f);
}

// Bar type: the shown part is a box that grows from the midpoint along the axes of the
// change rate (an axis with rate 0 is always shown whole).
void ProgressTimer::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
  if (!sprite_) return;
  const Ptr<Texture>& tex = sprite_->getTexture();
  if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
  const Size cs = sprite_->getContentSize();
  const float a = percent_ / 100.0f;
  const float mx = std::clamp(midpoint_.x, 0.0f, 1.0f), my = std::clamp(midpoint_.y, 0.0f, 1.0f);
  const float rx = std::clamp(rate_.x, 0.0f, 1.0f), ry = std::clamp(rate_.y, 0.0f, 1.0f);
  const float ox = (1 - rx) + rx * a, oy = (1 - ry) + ry * a;  // shown fraction per axis
  if (ox <= 0 || oy <= 0 || cs.width <= 0 || cs.height <= 0) return;
  const float x0 = mx * (1 - ox), y0 = my * (1 - oy);  // normalised, bottom-up
  const float x1 = x0 + ox, y1 = y0 + oy;

  const Rect& r = sprite_->getTextureRect();
  const float tw = static_cast<float>(tex->width()), th = static_cast<float>(tex->height());
  auto u = [&](float nx) {
    return (r.minX() + (sprite_->isFlippedX() ? 1 - nx : nx) * r.size.width) / tw;
  };
  auto v = [&](float ny) {  // texture rows run top to bottom
    return (r.minY() + (sprite_->isFlippedY() ? ny : 1 - ny) * r.size.height) / th;
  };
  const uint8_t shown = quad_util::mulByte(opacity, sprite_->getOpacity());
  Quad q = quad_util::make(world, x0 * cs.width, y0 * cs.height, x1 * cs.width, y1 * cs.height,
                           u(x0), v(y1), u(x1), v(y0), quad_util::tint(sprite_->getColor(), shown));
  renderer.drawQuad(tex.get(), q, sprite_->getBlendFunc());
}

}  // namespace eng
