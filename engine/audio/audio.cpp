#include "engine/audio/audio.h"

#include "engine/audio/null/null_audio.h"

namespace eng::Audio {

namespace {
std::unique_ptr<AudioEngine>& slot() {
  static std::unique_ptr<AudioEngine> engine;
  return engine;
}
}  // namespace

AudioEngine& get() {
  auto& s = slot();
  if (!s) s = std::make_unique<NullAudio>();
  return *s;
}

void set(std::unique_ptr<AudioEngine> engine) { slot() = std::move(engine); }

}  // namespace eng::Audio
