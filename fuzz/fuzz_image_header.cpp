// The headless renderer takes image sizes from file headers (PNG, JPEG) that may be
// truncated, corrupt or lying: a size it gives is one a decoder may be asked to make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/render/null/null_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto s = eng::readImageSize(bytes);
  if (s && (s->width < 1 || s->height < 1)) std::abort();
  // A header is read from its start: more bytes after it never change the answer.
  if (s) {
    std::string longer(bytes);
    longer.append(64, '\xFF');
    auto again = eng::readImageSize(longer);
    if (!again || again->width != s->width || again->height != s->height) std::abort();
  }
  return 0;
}
