// Substitute native bridge for desktop and headless runs: no platform ad service, every call
// is recorded with the game time for the runner's dump. String methods answer:
// "bannerHeight" the current banner height (set by --banner and the runner's `banner`),
// "isIconLoaded" and "isAlertLoaded" "NO", any other "0".
#pragma once
#include <string>
#include <vector>

#include "engine/native/native_bridge.h"

namespace eng {

class NullNative : public NativeBridge {
 public:
  struct Call {
    float t = 0;              // the director's game time
    unsigned long frame = 0;  // the director's frame count
    std::string cls, method, sig;
    std::vector<int32_t> args;
  };

  bool callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                const std::vector<int32_t>& args) override;
  std::optional<std::string> callString(const std::string& cls, const std::string& method,
                                        const std::string& sig) override;

  void setBannerHeight(int px) { banner_ = px; }
  int bannerHeight() const { return banner_; }
  // Calls since the previous take: at most the last kMaxCalls or so (the window build
  // never takes them, and keeps no more).
  static constexpr size_t kMaxCalls = 10000;
  std::vector<Call> takeCalls();
  const std::vector<Call>& pendingCalls() const { return calls_; }
  unsigned long droppedCalls() const { return dropped_; }

 private:
  void record(const std::string& cls, const std::string& method, const std::string& sig,
              const std::vector<int32_t>& args);
  std::vector<Call> calls_;
  unsigned long dropped_ = 0;
  int banner_ = 0;
};

}  // namespace eng
