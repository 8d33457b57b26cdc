// Particle descriptions are files from outside: the reader, the embedded texture decoder
// and a particle system made from whatever they read must survive any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/log.h"
#include "engine/node/particle_desc.h"
#include "engine/node/particle_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    eng::setLogEcho(false);
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  eng::decodeEmbeddedImage(text);
  auto desc = eng::parseParticleDesc(text);
  if (desc) {
    eng::decodeEmbeddedImage(desc->textureImageData);
    // A few frames of the system it describes (a short life, so that it stays quick).
    if (auto system = eng::ParticleSystem::createWithDesc(*desc)) {
      for (int i = 0; i < 8; ++i) system->engineStep(1.0f / 30);
    }
  }
  eng::takeLogLines();
  return 0;
}
