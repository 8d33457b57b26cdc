/*
 * Builds a shared Animation from image names; a zero, negative or NaN delay is stored as 0, never
 * below.
 */
#include "engine/node/animation.h"

namespace eng {

Ptr<Animation> Animation::create(std::vector<std::string> frames, float delayPerUnit,
                                 bool restoreOriginalFrame) {
  auto a = std::make_shared<Animation>();
  a->frames = std::move(frames);
  a->delayPerUnit = delayPerUnit > 0 ? delayPerUnit : 0;
  a->restoreOriginalFrame = restoreOriginalFrame;
  return a;
}

}  // namespace eng
