// A headless screenshot of the spa halfway through a soap stroke: the game binary plays the
// stroke from a script, and the picture must show the mask where the stroke has erased the
// photograph of the face, and the face everywhere else.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

#ifdef MALLDAY_BINARY
namespace {

struct Pixel {
  int r = 0, g = 0, b = 0;
};

class Picture {
 public:
  explicit Picture(const fs::path& file) {
    if (SDL_Surface* raw = IMG_Load(file.c_str())) {
      surface_ = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Picture() {
    if (surface_) SDL_FreeSurface(surface_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  bool ok() const { return surface_ && surface_->w == 1024 && surface_->h == 768; }
  // The pixel at a design point (origin bottom left; the frame is 1024 x 768).
  Pixel at(int x, int y) const {
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + (767 - y) * surface_->pitch;
    const Uint8* p = row + 4 * x;
    return {p[0], p[1], p[2]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

// The soap foam is white and pale blue; the skin and the dirt on it are warm.
bool foam(Pixel p) { return p.b >= 230 && p.b >= p.r; }
bool skin(Pixel p) { return p.r >= p.b + 25; }

std::string describe(Pixel p) {
  return "(" + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + ")";
}

TEST(SpaScreenshot, HalfwayThroughAStrokeTheMaskShowsThroughTheErasedPath) {
  const fs::path dir = fs::temp_directory_path() / ("mallday_spa_shot_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path before = dir / "spa_picked.png", halfway = dir / "spa_halfway.png";
  const fs::path script = dir / "stroke.txt";
  {
    std::ofstream out(script);
    out << "set isSelectedLevel 6\n"
           "goto KOV_Spa_View\n"
           "wait 1.3\n"
           "down 525 76\n"
           "frames 1\n"
           "screenshot "
        << before.string()
        << "\n"
           // Up beside the face, then across the forehead from right to left; the soap
           // erases 50 units above the finger.
           "move 700 130\nframes 1\nmove 700 400\nframes 1\n"
           "move 640 400\nframes 1\nmove 600 400\nframes 1\nmove 560 400\nframes 1\n"
           "move 520 400\nframes 1\n"
           "screenshot "
        << halfway.string() << "\n";
  }
  const std::string cmd = std::string("'") + MALLDAY_BINARY + "' --headless --script '" +
                          script.string() + "' --assets '" + MALLDAY_ASSETS + "' > '" +
                          (dir / "log.txt").string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

  Picture picked(before), shot(halfway);
  ASSERT_TRUE(picked.ok());
  ASSERT_TRUE(shot.ok());
  // On the stroke (right of the held soap): the face before, the foam mask now.
  for (int x : {596, 606, 616}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(skin(picked.at(x, 455))) << describe(picked.at(x, 455));
    EXPECT_TRUE(foam(shot.at(x, 455))) << describe(shot.at(x, 455));
  }
  // Where the stroke has not been yet: the face in both pictures.
  for (auto [x, y] : {std::pair{420, 445}, std::pair{560, 350}, std::pair{470, 320}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_TRUE(skin(picked.at(x, y))) << describe(picked.at(x, y));
    EXPECT_TRUE(skin(shot.at(x, y))) << describe(shot.at(x, y));
  }
  std::error_code ec;
  if (!std::getenv("MALLDAY_KEEP_SHOTS")) fs::remove_all(dir, ec);
}

}  // namespace
#endif
