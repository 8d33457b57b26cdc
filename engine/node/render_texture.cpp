#include "engine/node/render_texture.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace eng {

Ptr<RenderTexture> RenderTexture::create(int width, int height) {
  auto rt = std::make_shared<RenderTexture>();
  if (!rt->init()) return nullptr;
  width = std::clamp(width, 0, 8192);
  height = std::clamp(height, 0, 8192);
  rt->texture_ = activeRenderer().createCanvas(width, height);
  countInTextureBudget(rt->texture_);
  // The picture is shown by its own sprite, placed at the node's origin; the canvas is an
  // ordinary upright image (its top row is the top of the picture).
  rt->sprite_ = Sprite::create();
  if (rt->sprite_) {
    rt->sprite_->setTexture(rt->texture_);
    rt->sprite_->setAnchorPoint({0, 0});
    rt->sprite_->setPosition({0, 0});
  }
  rt->setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
  return rt;
}

RenderTexture::RenderTexture() { setAnchorPoint({0.5f, 0.5f}); }

void RenderTexture::begin() {
  if (!texture_ || drawing_) return;
  activeRenderer().beginCanvas(texture_.get());
  drawing_ = true;
}

void RenderTexture::drawNode(Node* node) {
  if (!node || !texture_) return;
  const bool wasDrawing = drawing_;
  if (!wasDrawing) begin();
  // Identity as the parent's transform: the node lands where it stands in its parent, and
  // canvas pixel (x, y) is point (x, y) of that space.
  node->visit(activeRenderer(), Affine{}, 255);
  if (!wasDrawing) end();
}

void RenderTexture::end() {
  if (!drawing_) return;
  activeRenderer().endCanvas();
  drawing_ = false;
}

void RenderTexture::clear(float r, float g, float b, float a) {
  if (!texture_) return;
  activeRenderer().clearCanvas(texture_.get(), Color4F{r, g, b, a});
}

// Canvas commands are carried out in order as they are given: the picture is complete as
// soon as end() has returned, so there is nothing left to do here.
void RenderTexture::flush() {}

void RenderTexture::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
  if (sprite_) sprite_->draw(renderer, world, opacity);
}

}  // namespace eng
