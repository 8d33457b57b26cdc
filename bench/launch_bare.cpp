// What SDL alone costs the launch: the window and the OpenGL renderer made as the game makes
// them, one frame presented, and the time from static initialisation to it, in the line the
// game's window writes (bench/launch.py reads both). With --image the frame shows one picture
// of the size of the game's first background, uploaded and drawn blended: what the first
// drawing of an image costs the driver (Mesa compiles its shaders then), without the game.
//
//   bench/launch.py build/launch_bare "build/launch_bare --image" build/mallday
#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
const auto kStart = std::chrono::steady_clock::now();
}

int main(int argc, char** argv) {
  const bool image = argc > 1 && std::string(argv[1]) == "--image";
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
  if (image) {
    constexpr int kW = 1280, kH = 768;
    std::vector<uint32_t> pixels(size_t(kW) * kH);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xff000000u | uint32_t(i * 2654435761u);
    SDL_Texture* t =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    if (!t || SDL_UpdateTexture(t, nullptr, pixels.data(), kW * 4) != 0) return 1;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_RenderCopy(renderer, t, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer);
  std::printf(
      "first frame presented %.0f ms after start\n",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kStart).count());
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
