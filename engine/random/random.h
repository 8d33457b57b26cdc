// Random numbers: one shared engine with a uniform integer distribution, and a uniform
// 32-bit source standing in for the C library's (full 0..4294967295 range). Both are
// seedable so that headless runs repeat.
//
//   int n = eng::Random::uniformInt(1, 7);
//   uint32_t r = eng::Random::crand();
#pragma once
#include <cstdint>

namespace eng::Random {

void seed(uint64_t seed);
int uniformInt(int lo, int hi);  // inclusive
float uniformReal(float lo, float hi);
uint32_t crand();

}  // namespace eng::Random
