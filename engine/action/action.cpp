/*
 * Runs the clock of actions with a duration: a step adds the non-negative part of dt to the
 * elapsed time and passes the resulting progress to update(), while firstTick_ keeps even a
 * zero-length action from counting as done before its first step.
 */
#include "engine/action/action.h"

#include <algorithm>

#include "engine/action/action_time.h"

namespace eng {

bool Action::stepDone(float dt, float* excess) {
  step(dt);
  if (!isDone()) return false;
  *excess = excessTime();
  return true;
}

void FiniteTimeAction::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0;
  firstTick_ = true;
}

void FiniteTimeAction::step(float dt) {
  if (!target_) return;
  firstTick_ = false;
  elapsed_ += std::max(dt, 0.0f);
  update(action_time::progress(elapsed_, duration_));
}

bool FiniteTimeAction::isDone() const {
  return !firstTick_ && action_time::reached(elapsed_, duration_);
}

float FiniteTimeAction::excessTime() const {
  return firstTick_ ? 0.0f : action_time::excess(elapsed_, duration_);
}

}  // namespace eng
