// Random numbers: one shared engine with a uniform integer distribution, and a uniform
// 32-bit source standing in for the C library's (full 0..4294967295 range). Both are
// seedable so that headless runs repeat.
//
//   int n = eng::Random::uniformInt(1, 7);
//   uint32_t r = eng::Random::crand();
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>

namespace eng::Random {

// Uniform draws from any engine, the same numbers on every platform: the standard
// library's distributions are each library's own, so these follow one of them (the
// desktop's) step for step, and a seeded run plays the same in the browser.
//
//   std::minstd_rand rng(7);
//   float f = eng::Random::uniformRealFrom(rng, -1.0f, 1.0f);

// An integer in [lo, hi] from a 64-bit engine (Lemire's nearly divisionless method).
template <class Engine>
int uniformIntFrom(Engine& g, int lo, int hi) {
  static_assert(Engine::min() == 0 && Engine::max() == UINT64_MAX, "a 64-bit engine");
  const uint64_t range = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
  unsigned __int128 product = static_cast<unsigned __int128>(g()) * range;
  auto low = static_cast<uint64_t>(product);
  if (low < range) {
    const uint64_t threshold = (0 - range) % range;
    while (low < threshold) {
      product = static_cast<unsigned __int128>(g()) * range;
      low = static_cast<uint64_t>(product);
    }
  }
  return static_cast<int>(static_cast<uint64_t>(product >> 64) + static_cast<uint64_t>(lo));
}

// A float in [lo, hi) from one draw of an engine of at least 24 bits.
template <class Engine>
float uniformRealFrom(Engine& g, float lo, float hi) {
  static_assert(Engine::max() - Engine::min() >= (1u << 24), "one draw fills a float");
  const auto span = static_cast<float>(static_cast<double>(Engine::max() - Engine::min()) + 1.0);
  float unit = static_cast<float>(g() - Engine::min()) / span;
  if (unit >= 1.0f) unit = std::nextafter(1.0f, 0.0f);
  return unit * (hi - lo) + lo;
}

void seed(uint64_t seed);
int uniformInt(int lo, int hi);  // inclusive
float uniformReal(float lo, float hi);
uint32_t crand();

}  // namespace eng::Random
