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

inline float excess(float elapsed, float duration) {
  return duration >= 0 ? std::max(0.0f, elapsed - duration) : 0.0f;
}

}  // namespace eng::action_time
