/*
 * Turns live input into script text: before each event it writes the game frames passed since the
 * last one as waits, then the event itself. With no file open, writing calls return at once, so
 * callers need not check.
 */
#include "engine/runner/recorder.h"

#include <algorithm>

#include "engine/base/log.h"

namespace eng::runner {

Recorder::Recorder(const std::string& path) {
  if (path.empty()) return;
  file_ = std::fopen(path.c_str(), "w");
  if (!file_) {
    log("record: cannot write %s", path.c_str());
    return;
  }
  std::fprintf(file_, "# Input recorded in the window; replay with --headless --script.\n");
  std::fflush(file_);
}

Recorder::~Recorder() {
  if (file_) std::fclose(file_);
}

void Recorder::touch(const char* op, Vec2 design) {
  if (!file_) return;
  waitUntilNow();
  std::fprintf(file_, "%s %.1f %.1f\n", op, design.x, design.y);
  std::fflush(file_);
}

void Recorder::line(const char* text) {
  if (!file_) return;
  waitUntilNow();
  std::fprintf(file_, "%s\n", text);
  std::fflush(file_);
}

void Recorder::finish() {
  if (!file_) return;
  waitUntilNow();
  std::fflush(file_);
}

// Events of the same frame get no wait between them. A pause of 500000 frames becomes waits of
// 216000, 216000 and 68000.
void Recorder::waitUntilNow() {
  while (frames_ > written_) {
    long n = std::min(frames_ - written_, kMaxWaitFrames);
    // A hair under n frames, so that rounding up to whole frames gives exactly n.
    std::fprintf(file_, "wait %.4f\n", (static_cast<double>(n) - 0.01) / 60.0);
    written_ += n;
  }
}

}  // namespace eng::runner
