// The native bridge over JNI: each call finds the class, looks up the static method by name
// and signature, calls it and releases every local reference it made. A Java exception
// thrown by the method is cleared, so the next call starts clean.
//
//   // in JNI_OnLoad(JavaVM* vm, void*):
//   eng::Native::set(std::make_unique<eng::JniBridge>(vm));
//
// Supported signatures: void methods taking ints, "()V", "(I)V", "(IIII)V" and the like,
// and "()Ljava/lang/String;". Anything else is refused (false / nullopt) without a call.
#pragma once
#include <jni.h>

#include "engine/native/native_bridge.h"

namespace eng {

class JniBridge : public NativeBridge {
 public:
  explicit JniBridge(JavaVM* vm) : vm_(vm) {}

  bool callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                const std::vector<int32_t>& args) override;
  std::optional<std::string> callString(const std::string& cls, const std::string& method,
                                        const std::string& sig) override;

 private:
  // The calling thread's environment; null on a thread the VM does not know (the game
  // calls the bridge on its main thread, which the platform has attached).
  JNIEnv* env() const;
  JavaVM* vm_;
};

}  // namespace eng
