#include "engine/random/random.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The portable draws give the desktop library's numbers, draw for draw, so a seeded run
// plays the same in every build (checked where the desktop's library is the one linked).
#ifdef __GLIBCXX__
TEST(Random, DrawsMatchTheDesktopLibrarysDistributions) {
  struct Range {
    int lo, hi;
  } ints[] = {{0, 0}, {1, 7}, {-5, 5}, {0, 1}, {3, 1000000}, {INT32_MIN, INT32_MAX}, {-1, 0}};
  for (const Range& r : ints) {
    std::mt19937_64 a(11), b(11);
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(eng::Random::uniformIntFrom(a, r.lo, r.hi),
                std::uniform_int_distribution<int>(r.lo, r.hi)(b))
          << r.lo << ".." << r.hi << " draw " << i;
  }
  std::mt19937_64 a64(5), b64(5);
  std::minstd_rand a31(9), b31(9);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(eng::Random::uniformRealFrom(a64, -3.5f, 10.0f),
              std::uniform_real_distribution<float>(-3.5f, 10.0f)(b64));
    ASSERT_EQ(eng::Random::uniformRealFrom(a31, -1.0f, 1.0f),
              std::uniform_real_distribution<float>(-1.0f, 1.0f)(b31));
  }
}
#endif

TEST(Random, DrawsStayInTheirRange) {
  std::mt19937_64 g(3);
  std::minstd_rand m(3);
  for (int i = 0; i < 10000; ++i) {
    int n = eng::Random::uniformIntFrom(g, -2, 2);
    ASSERT_GE(n, -2);
    ASSERT_LE(n, 2);
    float f = eng::Random::uniformRealFrom(m, 0.0f, 1.0f);
    ASSERT_GE(f, 0.0f);
    ASSERT_LT(f, 1.0f);
  }
}

}  // namespace
