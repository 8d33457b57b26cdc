/*
 * Keeps one process-wide set of backends, empty until setBackends replaces it whole.
 */
#include "engine/platform/backends.h"

namespace eng {

namespace {
Backends& slot() {
  static Backends b;
  return b;
}
}  // namespace

void setBackends(Backends backends) { slot() = std::move(backends); }
const Backends& backends() { return slot(); }

}  // namespace eng
