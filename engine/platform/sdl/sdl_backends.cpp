/*
 * Fills the engine's backend table with SDL's window loop, off-screen renderer and sound; building
 * the table opens no window or device until an entry is called.
 */
#include "engine/platform/sdl/sdl_backends.h"

#include "engine/audio/sdl/sdl_audio.h"
#include "engine/render/sdl/sdl_renderer.h"

namespace eng::sdl {

std::unique_ptr<Renderer> makeOffscreenRenderer(int width, int height) {
  return SdlRenderer::offscreen(width, height);
}

std::unique_ptr<AudioEngine> makeAudio() { return std::make_unique<SdlAudio>(); }

Backends backends() {
  Backends b;
  b.runWindow = runWindow;
  b.makeOffscreenRenderer = makeOffscreenRenderer;
  b.makeAudio = makeAudio;
  return b;
}

}  // namespace eng::sdl
