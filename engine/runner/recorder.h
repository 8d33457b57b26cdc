// Writes a child's input in the window as a runner script: design coordinates, with waits
// between the events measured in game frames, so that `--headless --script FILE` replays it
// on the same frames.
//
//   eng::runner::Recorder rec("/tmp/play.txt");
//   rec.setFrames(12);                 // the game frames run so far
//   rec.touch("down", {512, 384});     // "wait 0.1998" then "down 512.0 384.0"
//   rec.line("key back");
#pragma once
#include <cstdio>
#include <string>

#include "engine/base/types.h"

namespace eng::runner {

class Recorder {
 public:
  // Nothing is written for an empty path; a file that cannot be made is logged.
  explicit Recorder(const std::string& path);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  void setFrames(long frames) { frames_ = frames; }
  // A touch event: down, move or up at a point in design units.
  void touch(const char* op, Vec2 design);
  // Any other command as it stands (cancel, key back, background...).
  void line(const char* text);
  // The wait up to the last frame.
  void finish();

  // The longest wait line written: a longer pause is several lines, each one a script
  // accepts.
  static constexpr long kMaxWaitFrames = 60L * 60 * 60;

 private:
  void waitUntilNow();
  std::FILE* file_ = nullptr;
  long frames_ = 0, written_ = 0;
};

}  // namespace eng::runner
