// The pluggable pieces of the platform the core does not provide itself. The SDL backend
// library fills them in (eng::sdl::backends()); without it the runner has no window and
// headless runs have no pixels.
//
//   int main(int argc, char** argv) {
//     eng::setBackends(eng::sdl::backends());
//     return eng::runMain(argc, argv, makeApp, registerGame);
//   }
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/base/types.h"
#include "engine/render/renderer.h"

namespace eng {

struct Options {
  bool headless = false;
  std::string script;  // "" = standard input
  int frameW = 1024, frameH = 768;
  int banner = 0;
  bool seeded = false;
  unsigned long long seed = 0;
  std::string store;            // "" = default (headless: a fresh temporary file)
  std::string assets;           // "" = the default asset folder
  std::string record;           // window: write the input as a runner script
  bool fullscreen = false;      // window: start full screen (F11 switches)
  bool nullRender = false;      // headless: sizes only, no pixels (fast)
  long monkey = 0;              // > 0: play that many random input events (runner/monkey.h)
  std::string monkeyScript;     // the monkey writes the commands it runs to this file
  std::string preloadList;      // write the images of every scene's start to this file
  int imageSet = 0;             // 1 or 2: that image set whatever the frame; 0 = the frame's
  long textureBudgetMb = 0;     // > 0: the texture cache's budget in MB (texture_cache.h)
  bool drawEveryFrame = false;  // headless: draw every frame (benchmarks time it)
  bool noCull = false;          // headless: every quad to the backend as it comes (a reference)
};

struct Backends {
  // Opens the window and runs the frame loop until the game ends; returns the exit status.
  // `launch` runs the application's launch hook once the renderer exists.
  std::function<int(const Options&, const std::function<void()>& launch)> runWindow;
  // An off-screen renderer with real pixels for headless runs (screenshots, canvases).
  std::function<std::unique_ptr<Renderer>(int width, int height)> makeOffscreenRenderer;
  // Sound through a device; null: the recording null backend.
  std::function<std::unique_ptr<AudioEngine>()> makeAudio;
};

void setBackends(Backends backends);
const Backends& backends();

}  // namespace eng
