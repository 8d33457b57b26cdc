/*
 * Draws a texture, or a pixel rectangle of it, as one quad that fills the node's content size.
 * Both setTexture() overloads and setTextureRect() overwrite that size, so a custom rectangle or
 * size has to be set after the texture. draw() turns the rectangle into texture coordinates.
 */
#include "engine/node/sprite.h"

#include "engine/node/quad_util.h"
#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace eng {

Ptr<Sprite> Sprite::create(const std::string& file) {
  auto s = std::make_shared<Sprite>();
  if (!s->init()) return nullptr;
  if (!file.empty()) s->setTexture(file);
  return s;
}

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

void Sprite::setTexture(const std::string& file) {
  // Naming the file already shown changes nothing, so a custom rectangle and size survive.
  if (file == file_ && texture_) return;
  file_ = file;
  // A missing or broken file shows the placeholder, so that a button stays one to see and
  // to tap (loadTexture logs it once).
  Ptr<Texture> t = loadTextureOrPlaceholder(file);
  texture_ = std::move(t);
  texRect_ = texture_ ? Rect(0, 0, texture_->size().width, texture_->size().height) : Rect();
  setContentSize(texRect_.size);
}

void Sprite::setTexture(const Ptr<Texture>& texture) {
  // With the name gone, a later call with the former file name isn't skipped as already shown.
  file_.clear();
  texture_ = texture;
  texRect_ = texture_ ? Rect(0, 0, texture_->size().width, texture_->size().height) : Rect();
  setContentSize(texRect_.size);
}

void Sprite::setTextureRect(const Rect& r) {
  texRect_ = r;
  setContentSize(r.size);
}

void Sprite::draw(Renderer& renderer, const Affine& world, uint8_t opacity) {
  if (!texture_ || texture_->width() <= 0 || texture_->height() <= 0) return;
  const Size cs = getContentSize();
  if (cs.width <= 0 || cs.height <= 0) return;
  const float tw = static_cast<float>(texture_->width());
  const float th = static_cast<float>(texture_->height());
  float u0 = texRect_.minX() / tw, u1 = texRect_.maxX() / tw;
  float v0 = texRect_.minY() / th, v1 = texRect_.maxY() / th;
  // Flipping swaps coordinates and leaves the corners where they are.
  if (flipX_) std::swap(u0, u1);
  if (flipY_) std::swap(v0, v1);
  Quad q = quad_util::make(world, 0, 0, cs.width, cs.height, u0, v0, u1, v1,
                           quad_util::tint(getColor(), opacity));
  renderer.drawQuad(texture_.get(), q, blend_);
}

}  // namespace eng
