/*
 * Keeps two name-keyed tables, one of scene factories and one of pointers to the game's own
 * variables, so that text commands can create scenes and change globals. The tables hold the
 * addresses given, not copies, so a registered variable must outlive its use here. setGlobal
 * resolves the name and index first, then parses the value by the variable's type, and writes only
 * when every check has passed.
 */
#include "engine/runner/registry.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace eng::registry {

namespace {
// Function-local: scene files register themselves during static initialisation.
std::map<std::string, SceneFactory>& scenes() {
  static std::map<std::string, SceneFactory> s;
  return s;
}
std::map<std::string, Global>& globalTable() {
  static std::map<std::string, Global> g;
  return g;
}
template <class T>
void add(const std::string& name, T* p, size_t count) {
  // Dropping null and empty entries here lets setGlobal write to element 0 of a plain name without
  // checking again.
  if (!p || count == 0) return;
  globalTable()[name] = Global{p, count};
}

bool parseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(text.c_str(), &end);
  // The whole text must be used up, so "12x" fails; errno catches overflow such as "1e999", and
  // isfinite rejects "inf" and "nan".
  return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out);
}
}  // namespace

void addScene(const std::string& className, SceneFactory factory) {
  // A second registration under the same name replaces the first.
  if (factory) scenes()[className] = std::move(factory);
}

SceneFactory findScene(const std::string& className) {
  auto it = scenes().find(className);
  return it == scenes().end() ? SceneFactory() : it->second;
}

std::vector<std::string> sceneNames() {
  std::vector<std::string> names;
  for (const auto& [name, f] : scenes()) names.push_back(name);
  return names;
}

void addGlobal(const std::string& name, bool* p) { add(name, p, 1); }
void addGlobal(const std::string& name, int* p, size_t count) { add(name, p, count); }
void addGlobal(const std::string& name, unsigned* p, size_t count) { add(name, p, count); }
void addGlobal(const std::string& name, float* p, size_t count) { add(name, p, count); }

const std::map<std::string, Global>& globals() { return globalTable(); }

bool setGlobal(const std::string& nameOrElement, const std::string& value, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::string name = nameOrElement;
  size_t index = 0;
  bool indexed = false;
  if (size_t open = name.find('['); open != std::string::npos) {
    // For "a[5]" open is 1 and the size 4, which leaves one digit; "a[]" is refused here.
    if (name.back() != ']' || open + 2 > name.size() - 1) return fail("bad element: " + name);
    std::string digits = name.substr(open + 1, name.size() - open - 2);
    // Digits only, at most nine, so stoul cannot throw and the index fits even a 32-bit unsigned
    // long.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos ||
        digits.size() > 9)
      return fail("bad index: " + name);
    index = std::stoul(digits);
    indexed = true;
    name = name.substr(0, open);
  }
  auto it = globalTable().find(name);
  if (it == globalTable().end()) return fail("unknown global: " + name);
  const Global& g = it->second;
  if (indexed && index >= g.count)
    return fail("index " + std::to_string(index) + " out of range for " + name + "[" +
                std::to_string(g.count) + "]");
  // A single variable may be written as x or x[0], but an array needs its index.
  if (!indexed && g.count > 1) return fail(name + " is an array: write " + name + "[i]");

  if (auto* const* b = std::get_if<bool*>(&g.ptr)) {
    if (value == "true" || value == "1") {
      (*b)[index] = true;
    } else if (value == "false" || value == "0") {
      (*b)[index] = false;
    } else {
      return fail("not a bool: " + value);
    }
    return true;
  }
  double d = 0;
  if (!parseDouble(value, d)) return fail("not a number: " + value);
  if (auto* const* f = std::get_if<float*>(&g.ptr)) {
    (*f)[index] = static_cast<float>(d);
    return true;
  }
  // Tested on the parsed number, so "2.0" and "1e3" are accepted for integers while "2.5" is not.
  if (d != std::floor(d)) return fail("not a whole number: " + value);
  if (auto* const* i = std::get_if<int*>(&g.ptr)) {
    // The range check must precede the cast: converting a double that does not fit an int is
    // undefined.
    if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
      return fail("out of range: " + value);
    (*i)[index] = static_cast<int>(d);
    return true;
  }
  auto* const* u = std::get_if<unsigned*>(&g.ptr);
  if (d < 0 || d > std::numeric_limits<unsigned>::max()) return fail("out of range: " + value);
  (*u)[index] = static_cast<unsigned>(d);
  return true;
}

}  // namespace eng::registry
