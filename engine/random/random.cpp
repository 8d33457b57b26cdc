#include "engine/random/random.h"

#include <random>

namespace eng::Random {

namespace {
struct Engines {
  std::mt19937_64 shared{1};  // the engine's shared generator
  std::mt19937 c{1};          // the C library's uniform 32-bit source
};
Engines& engines() {
  static Engines e;
  return e;
}
}  // namespace

void seed(uint64_t s) {
  engines().shared.seed(s);
  // A different stream for the 32-bit source, so that the two do not mirror each other.
  engines().c.seed(static_cast<uint32_t>(s ^ (s >> 32) ^ 0x9e3779b9u));
}

int uniformInt(int lo, int hi) {
  if (hi < lo) std::swap(lo, hi);
  return uniformIntFrom(engines().shared, lo, hi);
}

float uniformReal(float lo, float hi) {
  if (hi < lo) std::swap(lo, hi);
  if (lo == hi) return lo;
  return uniformRealFrom(engines().shared, lo, hi);
}

uint32_t crand() { return static_cast<uint32_t>(engines().c()); }

}  // namespace eng::Random
