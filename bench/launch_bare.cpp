// What SDL alone costs the launch: the window and the OpenGL renderer made as the game makes
// them, one cleared frame presented, and the time from static initialisation to it, in the
// line the game's window writes (bench/launch.py reads both):
//
//   bench/launch.py build/launch_bare build/mallday
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

int main() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        1024, 768, SDL_WINDOW_RESIZABLE);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  for (int i = 0; i < SDL_GetNumRenderDrivers() && !renderer; ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == "opengl")
      renderer =
          SDL_CreateRenderer(window, i, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  std::printf(
      "first frame presented %.0f ms after start\n",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count());
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
