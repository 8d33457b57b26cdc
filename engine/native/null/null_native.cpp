/*
 * Answers bridge calls without a platform: a call is stamped with the director's time and frame,
 * added to a bounded list, and then reported as successful or answered with a fixed text or the
 * banner height.
 */
#include "engine/native/null/null_native.h"

#include "engine/base/bounded.h"
#include "engine/director/director.h"

namespace eng {

void NullNative::record(const std::string& cls, const std::string& method, const std::string& sig,
                        const std::vector<int32_t>& args) {
  keepBounded(
      calls_,
      Call{Director::get().getTotalTime(), Director::get().getFrameCount(), cls, method, sig, args},
      kMaxCalls, dropped_);
}

bool NullNative::callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                          const std::vector<int32_t>& args) {
  record(cls, method, sig, args);
  return true;
}

std::optional<std::string> NullNative::callString(const std::string& cls, const std::string& method,
                                                  const std::string& sig) {
  record(cls, method, sig, {});
  if (method == "bannerHeight") return std::to_string(banner_);
  if (method == "isIconLoaded" || method == "isAlertLoaded") return std::string("NO");
  return std::string("0");
}

// Swapping with an empty vector hands over the whole list without copying the calls; dropped_ is
// not reset and keeps its total.
std::vector<NullNative::Call> NullNative::takeCalls() {
  std::vector<Call> out;
  out.swap(calls_);
  return out;
}

}  // namespace eng
