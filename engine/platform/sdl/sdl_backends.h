// The SDL2 backends of the platform: a window with its frame loop, an off-screen software
// renderer for headless screenshots, and SDL2_mixer sound.
//
//   eng::setBackends(eng::sdl::backends());
//
// The window build reads two variables of the environment, for tests and measurements:
// MALLDAY_QUIT_AFTER=SECONDS quits cleanly after that much real time, and
// MALLDAY_SHOT=FILE saves the last frame as a PNG when the window closes.
#pragma once
#include "engine/platform/backends.h"

namespace eng::sdl {

Backends backends();

// Pieces of backends(), also for tests and benchmarks.
int runWindow(const Options& options, const std::function<void()>& launch);
std::unique_ptr<Renderer> makeOffscreenRenderer(int width, int height);
std::unique_ptr<AudioEngine> makeAudio();

}  // namespace eng::sdl
