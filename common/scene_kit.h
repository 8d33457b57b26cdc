// Small pieces the scene files share: numbered asset names, hit tests on bounding boxes,
// busy checks, and clearing a guide hand's hints.
//
//   sprite->setTexture(numbered("DV_Side_Icon_%d_%d.png", category, page));
//   if (hits(button, Touch_Location) && !busy(button)) ...
//   hideHints(hnd_DonutView.get());
//   auto* lamp = addSprite(this, "MC_LRP_light.png", design_pos(577, 532), design_mean());
#pragma once
#include <cstdio>
#include <string>
#include <type_traits>

#include "common/globals.h"
#include "common/hand_indication.h"
#include "engine/engine.h"

// An asset name with its %d numbers filled in.
template <class... Numbers>
std::string numbered(const char* format, Numbers... numbers) {
  static_assert((std::is_integral_v<Numbers> && ...), "asset names take whole numbers");
  char name[128];
  std::snprintf(name, sizeof name, format, static_cast<int>(numbers)...);
  return name;
}

// A sprite of `image` added to `parent` at `pos`, scaled uniformly, at depth `z`.
inline eng::Sprite* addSprite(eng::Node* parent, const std::string& image, eng::Vec2 pos,
                              float scale = 1.0f, int z = 0) {
  auto* sprite = parent->addChild(eng::Sprite::create(image), z);
  sprite->setPosition(pos);
  sprite->setScale(scale);
  return sprite;
}

// A full-screen background: `image` at the centre of the window, stretched to the design
// space (sx, sy).
inline eng::Sprite* addBackground(eng::Node* parent, const std::string& image) {
  const eng::Size win = eng::Director::get().getWinSize();
  auto* sprite = parent->addChild(eng::Sprite::create(image));
  sprite->setPosition({win.width / 2, win.height / 2});
  sprite->setScale(design_sx(), design_sy());
  return sprite;
}

// One sound effect, played once.
inline unsigned playOnce(const char* file) { return eng::Audio::get().playEffect(file); }

// The point is on the node's box. A box of no size (a node at scale 0) is hit by nothing,
// not even its own corner point.
inline bool hits(const eng::Node* node, eng::Vec2 point) {
  const eng::Rect box = node->getBoundingBox();
  return box.size.width > 0 && box.size.height > 0 && box.containsPoint(point);
}

// The node is running an action (an animation that doubles as a busy guard).
inline bool busy(const eng::Node* node) { return node->getNumberOfRunningActions() > 0; }

// Hides the hand, the arrow and the first ring of a guide-hand layer; nothing if it is gone.
inline void hideHints(Hand_Indication* hand) {
  if (!hand) return;
  hand->HideHand();
  hand->HideArrow1();
  hand->HideRound1();
}
