// Action factories. Every factory returns a fresh action.
//
//   using namespace eng::a;
//   node->runAction(seq(delay(1), moveTo(0.5f, {512, 149}), call([] { /* done */ })));
//   node->runAction(forever(seq(scaleTo(0.2f, 0.9f), scaleTo(0.2f, 1.0f))));
//   node->runAction(easeOut(moveBy(1, {300, 0}), 1.0f));
//   node->runAction(repeat(seq(fadeTo(0, 255), moveTo(1, to)), unsigned(-1)));  // endless
#pragma once
#include <functional>
#include <vector>

#include "engine/action/action.h"
#include "engine/base/types.h"
#include "engine/node/animation.h"

namespace eng::a {

using ActionPtr = Ptr<Action>;

ActionPtr delay(float seconds);
ActionPtr call(std::function<void()> fn);
ActionPtr sequence(std::vector<ActionPtr> actions);
ActionPtr spawn(std::vector<ActionPtr> actions);
template <class... A>
ActionPtr seq(A&&... actions) { return sequence({std::forward<A>(actions)...}); }
template <class... A>
ActionPtr together(A&&... actions) { return spawn({std::forward<A>(actions)...}); }
// `times` is unsigned: 4294967295 (an int -1 passed through) behaves as endless.
ActionPtr repeat(ActionPtr action, unsigned times);
ActionPtr forever(ActionPtr action);

ActionPtr moveTo(float d, Vec2 to);
ActionPtr moveBy(float d, Vec2 by);
ActionPtr jumpTo(float d, Vec2 to, float height, int jumps);
ActionPtr jumpBy(float d, Vec2 by, float height, int jumps);
ActionPtr scaleTo(float d, float s);
ActionPtr scaleTo(float d, float sx, float sy);
ActionPtr scaleBy(float d, float s);
ActionPtr scaleBy(float d, float sx, float sy);
ActionPtr rotateTo(float d, float degrees);
ActionPtr rotateBy(float d, float degrees);
ActionPtr fadeIn(float d);
ActionPtr fadeOut(float d);
ActionPtr fadeTo(float d, uint8_t opacity);
ActionPtr tintTo(float d, uint8_t r, uint8_t g, uint8_t b);
ActionPtr show();
ActionPtr hide();
ActionPtr place(Vec2 pos);
ActionPtr removeSelf();
ActionPtr animate(Ptr<Animation> animation);
// On a ProgressTimer target.
ActionPtr progressTo(float d, float percent);
ActionPtr progressFromTo(float d, float from, float to);

// Easings wrap a timed action. Rate easings compute t^rate (rates below 1 are not clamped).
ActionPtr easeIn(ActionPtr action, float rate);
ActionPtr easeOut(ActionPtr action, float rate);
ActionPtr easeInOut(ActionPtr action, float rate);
ActionPtr backIn(ActionPtr action);
ActionPtr backOut(ActionPtr action);
ActionPtr backInOut(ActionPtr action);
ActionPtr elasticInOut(ActionPtr action, float period = 0.3f);

}  // namespace eng::a
