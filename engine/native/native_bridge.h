// Native-method bridge: calls a static method of a platform class by name and JNI-style
// signature. Backends: native/null (desktop and headless: logs each call, answers from a
// table; the runner shows the calls in its dump) and JNI (Android, and the JVM tests).
//
//   eng::Native::get().callVoid("org/mallday/Bridge", "bannerAdTop", "()V", {});
//   std::optional<std::string> h = eng::Native::get().callString(cls, "bannerHeight",
//                                                  "()Ljava/lang/String;", {});
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eng {

class NativeBridge {
 public:
  virtual ~NativeBridge() = default;
  // False when the method cannot be found.
  virtual bool callVoid(const std::string& cls, const std::string& method,
                        const std::string& sig, const std::vector<int32_t>& args) = 0;
  // Nullopt when the method cannot be found or returns no text.
  virtual std::optional<std::string> callString(const std::string& cls, const std::string& method,
                                                const std::string& sig) = 0;
};

namespace Native {
NativeBridge& get();
void set(std::unique_ptr<NativeBridge> bridge);
}  // namespace Native

}  // namespace eng
