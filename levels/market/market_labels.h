// The market's seven-segment price and weight read-outs, shared by its scenes.
#pragma once
#include <string>

#include "engine/engine.h"

// A black seven-segment label with a small shadow, added to `parent` at `pos`.
inline eng::Label* digitalLabel(eng::Node* parent, const std::string& text, float size,
                                eng::Vec2 pos) {
  auto* label = parent->addChild(eng::Label::create(text, "digital-7.ttf", size));
  label->setTextColor({0, 0, 0, 255});
  label->enableShadow({0, 0, 0, 255}, {2, -2});
  label->setPosition(pos);
  return label;
}
