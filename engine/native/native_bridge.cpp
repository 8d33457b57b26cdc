/*
 * Holds the one bridge of the process; get() puts a NullNative into an empty slot, also after
 * set(nullptr), before it dereferences it.
 */
#include "engine/native/native_bridge.h"

#include "engine/native/null/null_native.h"

namespace eng::Native {

namespace {
std::unique_ptr<NativeBridge>& slot() {
  static std::unique_ptr<NativeBridge> bridge;
  return bridge;
}
}  // namespace

NativeBridge& get() {
  auto& s = slot();
  if (!s) s = std::make_unique<NullNative>();
  return *s;
}

void set(std::unique_ptr<NativeBridge> bridge) { slot() = std::move(bridge); }

}  // namespace eng::Native
