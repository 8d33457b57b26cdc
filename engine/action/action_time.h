// Time arithmetic shared by the actions. Frame steps of 1/60 s do not add up to whole seconds
// exactly in float, so an action counts as finished within a small tolerance of its end:
// a one-second action started on a frame ends 60 frames later, not 61.
#pragma once
#include <algorithm>

namespace eng::action_time {

inline constexpr float kTolerance = 1e-5f;

inline bool reached(float elapsed, float duration) { return elapsed + kTolerance >= duration; }

// Linear progress 0..1; exactly 1 once the end is reached.
inline float progress(float elapsed, float duration) {
  if (duration <= 0 || reached(elapsed, duration)) return 1.0f;
  return std::clamp(elapsed / duration, 0.0f, 1.0f);
}

// Time of the last step beyond the end; rounding noise below the tolerance counts as none,
// so that a loop of steps that are whole numbers of frames does not drift.
inline float excess(float elapsed, float duration) {
  const float over = elapsed - duration;
  return over > kTolerance ? over : 0.0f;
}

}  // namespace eng::action_time
