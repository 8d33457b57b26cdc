// Reading and writing floating-point numbers as text, the same on every platform: the
// browser build's C++ library has no floating-point std::from_chars / std::to_chars.
//
//   double d;
//   const char* end = eng::readDouble(text.data(), text.data() + text.size(), d);
//   if (end == text.data()) { /* not a number */ }
//   char buf[32];
//   std::string s(buf, eng::writeShortest(buf, 1.5f));   // "1.5"
#pragma once
#include <cstddef>

namespace eng {

// Reads a decimal number at [first, last): an optional '-', digits with an optional '.',
// an optional exponent. No leading '+', spaces, hex, infinities or NaN. Returns the end of
// the number, or `first` when there is none or it is out of the double's range.
const char* readDouble(const char* first, const char* last, double& out);

// Writes the shortest text that reads back as exactly `v` (at least 32 bytes at `out`);
// returns the end. Non-finite values write "nan", "inf" or "-inf".
char* writeShortest(char* out, double v);
char* writeShortest(char* out, float v);

}  // namespace eng
