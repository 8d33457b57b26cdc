// Sprite: an image from a file (or empty). Missing files give an empty sprite and one log
// line. Setting a texture by file name updates the content size. Anchor (0.5, 0.5).
//
//   auto s = eng::Sprite::create("KOV_MS_play.png");
//   s->setTexture("KOV_MS_sound_off.png");
//   s->setBlendFunc({eng::BlendFactor::One, eng::BlendFactor::Zero});
#pragma once
#include <string>

#include "engine/node/node.h"
#include "engine/render/texture.h"

namespace eng {

class Sprite : public Node {
 public:
  static Ptr<Sprite> create(const std::string& file = "");
  Sprite();
  const char* typeName() const override { return "Sprite"; }
  void setTexture(const std::string& file);
  void setTexture(const Ptr<Texture>& texture);
  const Ptr<Texture>& getTexture() const { return texture_; }
  // File name the sprite shows ("" for empty or texture-made sprites).
  const std::string& getImageFile() const { return file_; }
  void setFlippedX(bool f) { flipX_ = f; }
  bool isFlippedX() const { return flipX_; }
  void setFlippedY(bool f) { flipY_ = f; }
  bool isFlippedY() const { return flipY_; }
  void setBlendFunc(BlendFunc b) { blend_ = b; }
  BlendFunc getBlendFunc() const { return blend_; }
  // Part of the texture to show, in texture pixels (default: all of it).
  void setTextureRect(const Rect& r);
  const Rect& getTextureRect() const { return texRect_; }
  void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

 private:
  std::string file_;
  Ptr<Texture> texture_;
  Rect texRect_;
  bool flipX_ = false, flipY_ = false;
  BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
};

}  // namespace eng
