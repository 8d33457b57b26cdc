// Frame animation from a list of image files, run with eng::a::animate.
//
//   auto anim = eng::Animation::create({"Light-1.png", "Light-2.png"}, 0.5f);
//   light->runAction(eng::a::forever(eng::a::animate(anim)));
#pragma once
#include <string>
#include <vector>

#include "engine/base/ptr.h"

namespace eng {

struct Animation {
  std::vector<std::string> frames;
  float delayPerUnit = 0.1f;
  bool restoreOriginalFrame = false;
  static Ptr<Animation> create(std::vector<std::string> frames, float delayPerUnit,
                               bool restoreOriginalFrame = false);
};

}  // namespace eng
