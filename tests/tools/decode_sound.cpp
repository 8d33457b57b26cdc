// Decodes sound files as the game's SDL backend loads its effects (SDL's dummy driver: no
// sound device needed) and writes each as a 16-bit WAV file, so that the sound check
// measures exactly the samples the game plays.
//
//   decode_sound OUT_DIR FILE...   writes OUT_DIR/<name of FILE>.wav; exit 1 if one fails
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/sdl/sdl_audio.h"

namespace {

bool writeWav(const std::filesystem::path& path, const eng::sdl::SdlAudio::Samples& s) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const auto bytes = static_cast<uint32_t>(s.data.size() * sizeof(int16_t));
  const auto channels = static_cast<uint16_t>(s.channels);
  const auto rate = static_cast<uint32_t>(s.rate);
  f << "RIFF";
  u32(36 + bytes);
  f << "WAVEfmt ";
  u32(16), u16(1), u16(channels), u32(rate), u32(rate * channels * 2), u16(channels * 2), u16(16);
  f << "data";
  u32(bytes);
  f.write(reinterpret_cast<const char*>(s.data.data()), bytes);
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: decode_sound OUT_DIR FILE...\n");
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  eng::sdl::SdlAudio audio;
  audio.waitForDevice();  // it opens in the background
  if (!audio.hasDevice()) {
    std::fprintf(stderr, "decode_sound: SDL's dummy audio driver did not open\n");
    return 1;
  }
  const std::filesystem::path out = argv[1];
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const std::filesystem::path file = std::filesystem::absolute(argv[i]);
    auto samples = audio.effectSamples(file.string());
    if (samples.data.empty() || !writeWav(out / (file.filename().string() + ".wav"), samples)) {
      std::fprintf(stderr, "decode_sound: cannot decode %s\n", argv[i]);
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
