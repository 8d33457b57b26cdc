// Files the SDL tests make for themselves: a folder per test process (other checkouts run
// the same tests at the same time) and one-colour PNGs.
#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/types.h"

namespace sdltest {

inline std::filesystem::path tempDir(const std::string& kind) {
  std::filesystem::path d = std::filesystem::temp_directory_path() /
                            ("mallday_" + kind + "_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(d);
  return d;
}

// A w x h PNG of one colour (straight alpha) in the test's folder.
inline std::string writePng(const std::string& kind, const std::string& name, int w, int h,
                            eng::Color4B c) {
  std::string path = (tempDir(kind) / name).string();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

}  // namespace sdltest
