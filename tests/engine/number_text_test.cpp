#include "engine/base/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Reads decimal numbers as from_chars does, up to the same end; infinities and NaN are no
// numbers here (every caller rejects them).
TEST(NumberText, ReadsWhatFromCharsReads) {
  struct Case {
    std::string text;
    size_t end;  // 0: not a number
    double value;
  } cases[] = {
      {"12.5", 4, 12.5},  {"-0.25", 5, -0.25}, {".5", 2, 0.5}, {"5.", 2, 5.0},  {"1e3", 3, 1000},
      {"2E-2x", 4, 0.02}, {"7e", 1, 7},        {"7e+", 1, 7},  {"0x10", 1, 0},  {"3 4", 1, 3},
      {"1.5.2", 3, 1.5},  {"", 0, 0},          {"-", 0, 0},    {".", 0, 0},     {"+1", 0, 0},
      {" 1", 0, 0},       {"inf", 0, 0},       {"nan", 0, 0},  {"1e999", 0, 0}, {"abc", 0, 0},
  };
  for (const Case& c : cases) {
    double d = -99;
    const char* end = eng::readDouble(c.text.data(), c.text.data() + c.text.size(), d);
    EXPECT_EQ(static_cast<size_t>(end - c.text.data()), c.end) << c.text;
    if (c.end) {
      EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    }
  }
}

// The read stops at the given end even where the text goes on.
TEST(NumberText, ReadStopsAtTheEndGiven) {
  std::string text = "12345";
  double d = 0;
  EXPECT_EQ(eng::readDouble(text.data(), text.data() + 2, d), text.data() + 2);
  EXPECT_EQ(d, 12);
}

// The shortest text reads back as the very value, as short as to_chars writes it.
TEST(NumberText, WritesTheShortestRoundTrip) {
  char buf[32];
  for (float f : {0.1f, 1.5f, -3.25f, 1e-7f, 123456.79f, 3.4e38f, 0.3f}) {
    std::string s(buf, eng::writeShortest(buf, f));
    EXPECT_EQ(std::strtof(s.c_str(), nullptr), f) << s;
    char ref[32];
    auto r = std::to_chars(ref, ref + sizeof ref, f);
    EXPECT_LE(s.size(), static_cast<size_t>(r.ptr - ref) + 2) << s;  // '+' and a 0 of %g
  }
  for (double d : {0.1, 1.0 / 3, -2.5e-300, 1e21, 5e-324}) {
    std::string s(buf, eng::writeShortest(buf, d));
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), d) << s;
  }
  EXPECT_EQ(std::string(buf, eng::writeShortest(buf, 0.1f)), "0.1");
  EXPECT_EQ(std::string(buf, eng::writeShortest(buf, std::numeric_limits<double>::infinity())),
            "inf");
}

}  // namespace
