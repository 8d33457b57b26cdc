// What the first play of each sound effect costs the main thread: every effect of the asset
// folder (the music track left out) played once on SDL's dummy sound driver, the time
// playEffect took, the worst ones, the median and the decoded bytes of all of them.
//
//   taskset -c 3 build/effect_first_play [--ahead] [--assets build/assets]
//
// --ahead asks for every effect to be decoded ahead (preloadEffect) and waits for the
// decoding before the plays, as a scene does with the effects of its list.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sdl/sdl_audio.h"
#include "engine/base/log.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  bool ahead = false;
  fs::path assets = fs::read_symlink("/proc/self/exe").parent_path() / "assets";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--ahead")) {
      ahead = true;
    } else if (!std::strcmp(argv[i], "--assets") && i + 1 < argc) {
      assets = argv[++i];
    } else {
      std::fprintf(stderr, "usage: effect_first_play [--ahead] [--assets DIR]\n");
      return 2;
    }
  }
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& e : fs::directory_iterator(assets, error)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ".mp3" && name.find("MUSIC") == std::string::npos)
      files.push_back(fs::absolute(e.path()).string());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::fprintf(stderr, "no effects in %s\n", assets.c_str());
    return 1;
  }
  eng::setLogEcho(false);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  eng::sdl::SdlAudio audio;
  audio.waitForDevice();
  if (!audio.hasDevice()) {
    std::fprintf(stderr, "no dummy sound device\n");
    return 1;
  }
  if (ahead) {
    for (const auto& f : files) audio.preloadEffect(f);
    audio.waitForEffects();
  }
  using Clock = std::chrono::steady_clock;
  struct Play {
    double ms;
    std::string file;
  };
  std::vector<Play> plays;
  for (const auto& f : files) {
    const auto start = Clock::now();
    unsigned id = audio.playEffect(f);
    plays.push_back({std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
                     fs::path(f).filename().string()});
    audio.stopEffect(id);
  }
  size_t bytes = 0;
  audio.waitForEffects();
  for (const auto& f : files) bytes += audio.effectSamples(f).data.size() * sizeof(int16_t);
  std::vector<Play> sorted = plays;
  std::sort(sorted.begin(), sorted.end(), [](const Play& a, const Play& b) { return a.ms > b.ms; });
  double total = 0;
  for (const auto& p : plays) total += p.ms;
  std::printf(
      "%zu effects, first play on the main thread (%s): median %.3f ms, worst %.3f ms, "
      "sum %.1f ms; decoded %.1f MB\n",
      plays.size(), ahead ? "decoded ahead" : "cold", sorted[sorted.size() / 2].ms, sorted[0].ms,
      total, bytes / 1048576.0);
  for (size_t i = 0; i < std::min<size_t>(5, sorted.size()); ++i)
    std::printf("  %8.3f ms  %s\n", sorted[i].ms, sorted[i].file.c_str());
  return 0;
}
