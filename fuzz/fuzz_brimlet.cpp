// The platform's ad service answers the bridge in text: the banner height and the yes/no
// answers are read from whatever comes back, without a crash.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/brimlet.h"
#include "engine/native/native_bridge.h"

// The bridge's only tie to the shared globals (common/globals.cpp is not linked in).
BrimletRewardListener* brimletRewardListener = nullptr;

namespace {

// A platform that answers every call with the fuzzer's text.
class Answers : public eng::NativeBridge {
 public:
  std::string text;
  bool callVoid(const std::string&, const std::string&, const std::string&,
                const std::vector<int32_t>&) override {
    return true;
  }
  std::optional<std::string> callString(const std::string&, const std::string&,
                                        const std::string&) override {
    return text;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Answers* answers = [] {
    auto a = std::make_unique<Answers>();
    Answers* raw = a.get();
    eng::Native::set(std::move(a));
    return raw;
  }();
  answers->text.assign(reinterpret_cast<const char*>(data), size);
  // The height is what the C library's strtol reads at the start of the text (up to a NUL),
  // and 0 when that is nothing or does not fit an int.
  const char* c = answers->text.c_str();
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(c, &end, 10);
  int expected = (errno == ERANGE || v < INT_MIN || v > INT_MAX) ? 0 : static_cast<int>(v);
  if (Brimlet::getBannerHeight() != expected) std::abort();
  const bool yes = Brimlet::isIconADLoaded();
  if (yes != (answers->text == "YES")) std::abort();
  if (Brimlet::isOverlayADLoaded() != yes) std::abort();
  return 0;
}
