// ProgressTimer of bar type: shows part of a sprite's image, growing from `midpoint` along
// the axes of `changeRate`. Percentage is clamped to 0-100.
//
//   auto bar = eng::ProgressTimer::create(eng::Sprite::create("V1_Progress_Front.png"));
//   bar->setMidpoint({0, 1});
//   bar->setBarChangeRate({1, 0});   // from the left edge, horizontally only
//   bar->setPercentage(40);
#pragma once
#include "engine/node/sprite.h"

namespace eng {

class ProgressTimer : public Node {
 public:
  static Ptr<ProgressTimer> create(const Ptr<Sprite>& sprite);
  ProgressTimer();
  const char* typeName() const override { return "ProgressTimer"; }
  void setMidpoint(Vec2 m) { midpoint_ = m; }
  Vec2 getMidpoint() const { return midpoint_; }
  void setBarChangeRate(Vec2 r) { rate_ = r; }
  Vec2 getBarChangeRate() const { return rate_; }
  void setPercentage(float p);
  float getPercentage() const { return percent_; }
  Sprite* getSprite() const { return sprite_.get(); }
  void draw(Renderer& renderer, const Affine& world, uint8_t opacity) override;

 private:
  Ptr<Sprite> sprite_;
  Vec2 midpoint_{0.5f, 0.5f}, rate_{1, 1};
  float percent_ = 0;
};

}  // namespace eng
