// RenderTexture: an off-screen canvas shown by its own sprite. Canvas pixel (x, y) is point
// (x, y) of the layer that shows it (bottom-left origin, one pixel per design unit).
//
//   auto canvas = eng::RenderTexture::create(1024, 768);
//   canvas->setPosition({512, 384});
//   canvas->begin();                 // does not clear
//   photo->visit();                  // node and children at their layer positions
//   canvas->end();
//   canvas->clear(0, 0, 0, 0);       // transparent
#pragma once
#include "engine/node/sprite.h"

namespace eng {

class RenderTexture : public Node {
 public:
  static Ptr<RenderTexture> create(int width, int height);
  RenderTexture();
  const char* typeName() const override { return "RenderTexture"; }
  void begin();
  // Draws `node` with all its children into the canvas, as placed in its own parent's space.
  void drawNode(Node* node);
  void end();
  void clear(float r, float g, float b, float a);
  // The picture is complete before the next frame (commands are applied in order).
  void flush();
  Sprite* getSprite() const { return sprite_.get(); }
  const Ptr<Texture>& getTexture() const { return texture_; }
  void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

 private:
  Ptr<Texture> texture_;
  Ptr<Sprite> sprite_;
  bool drawing_ = false;
};

}  // namespace eng
