/*
 * Converts between floating-point values and text so that a written number reads back unchanged.
 * Reading checks the number's shape by hand and leaves only the conversion to strtod; writing
 * tries rising precision until the text converts back to the same value.
 */
#include "engine/base/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace eng {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class T>
char* shortest(char* out, T v, int maxDigits, T (*back)(const char*, char**)) {
  if (std::isnan(v)) return std::strcpy(out, "nan") + 3;
  if (std::isinf(v)) return std::strcpy(out, v < 0 ? "-inf" : "inf") + (v < 0 ? 4 : 3);
  int n = 0;
  // For 1.5, one digit gives "2", which reads back differently; two digits give "1.5" and the loop
  // stops.
  for (int digits = 1; digits <= maxDigits; ++digits) {
    n = std::snprintf(out, 32, "%.*g", digits, static_cast<double>(v));
    if (back(out, nullptr) == v) break;
  }
  return out + n;
}
}  // namespace

const char* readDouble(const char* first, const char* last, double& out) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* digits = p;
  while (p != last && isDigit(*p)) ++p;
  size_t whole = static_cast<size_t>(p - digits);
  size_t fraction = 0;
  if (p != last && *p == '.') {
    const char* f = ++p;
    while (p != last && isDigit(*p)) ++p;
    fraction = static_cast<size_t>(p - f);
    if (whole == 0 && fraction == 0) return first;  // a lone '.'
  }
  if (whole == 0 && fraction == 0) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e != last && (*e == '+' || *e == '-')) ++e;
    // An exponent counts only with a digit in it: "2e+" reads as 2 and the returned end points at
    // the "e".
    if (e != last && isDigit(*e)) {
      while (e != last && isDigit(*e)) ++e;
      p = e;
    }
  }
  // strtod needs a terminated copy; the game never changes the C locale, so '.' it is.
  std::string text(first, p);
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  char* end = nullptr;
  double d = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE) return first;
  out = d;
  return p;
}

char* writeShortest(char* out, double v) { return shortest<double>(out, v, 17, std::strtod); }
char* writeShortest(char* out, float v) { return shortest<float>(out, v, 9, std::strtof); }

}  // namespace eng
