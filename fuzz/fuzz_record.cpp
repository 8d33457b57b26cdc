// What the window records (--record FILE) is a script the headless runner reads back
// (--script FILE): every line parses, the waits add up to the frames that passed, and each
// touch lands where it was recorded.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/runner/recorder.h"
#include "engine/runner/script.h"

using namespace eng::runner;

namespace {

// Past the end byte() gives 0 instead of failing, so a record cut short still yields a full event
// and more() alone ends the loop. With only 01 02 left, u32() returns 0x01020000.
struct Reader {
  const uint8_t* data;
  size_t size, at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return v;
  }
};

struct Touch {
  std::string op;
  float x, y;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    eng::setLogEcho(false);
    const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/mallday-fuzz-record-" + std::to_string(::getpid()) + ".txt";
  }();
  static const char* kLines[] = {"cancel", "key back", "background", "foreground"};
  static const char* kTouches[] = {"down", "move", "up"};

  Reader in{data, size};
  std::vector<Touch> touches;
  long frames = 0;
  {
    Recorder rec(path);
    while (in.more()) {
      // The top bit picks the range of the gap, the other seven bits the event: remainders 0 to 2
      // are touches, 3 to 6 plain lines. 0x85 means a long gap, then remainder 5, so kLines[2],
      // "background".
      uint8_t kind = in.byte();
      // Frames pass between events: mostly a few, now and then hours.
      uint32_t gap = in.u32();
      frames += (kind & 0x80) ? gap % (3 * Recorder::kMaxWaitFrames) : gap % 600;
      // The recorder takes the running total, not the gap, and needs it before the event that
      // happens at that frame.
      rec.setFrames(frames);
      if ((kind & 0x7f) % 7 < 3) {
        float xy[2];
        for (float& f : xy) {
          uint32_t bits = in.u32();
          std::memcpy(&f, &bits, sizeof f);
          // NaN, infinity and huge values become whole numbers from -1024 to 3071, so the
          // comparison on replay has finite coordinates to work with.
          if (!std::isfinite(f) || std::fabs(f) > 1e6f) f = static_cast<float>(bits % 4096) - 1024;
        }
        const char* op = kTouches[(kind & 0x7f) % 7];
        rec.touch(op, {xy[0], xy[1]});
        touches.push_back({op, xy[0], xy[1]});
      } else {
        rec.line(kLines[((kind & 0x7f) % 7) - 3]);
      }
    }
    rec.finish();
  }

  std::ifstream file(path);
  std::string text;
  long waited = 0;
  size_t touch = 0;
  for (int lineNo = 1; std::getline(file, text); ++lineNo) {
    ParsedLine p = parseLine(text, lineNo);
    if (!p.error.empty()) {
      std::fprintf(stderr, "record: line %d does not read back: %s (%s)\n", lineNo, text.c_str(),
                   p.error.c_str());
      std::abort();
    }
    if (!p.command) continue;
    const Command& c = *p.command;
    if (c.name == "wait") {
      // A started frame counts as a whole one. Taking off a millionth first keeps rounding from
      // adding a frame: 3.0000001 gives 3, not 4.
      waited += static_cast<long>(std::ceil(c.numbers[0] * 60 - 1e-6));
    } else if (c.name == "down" || c.name == "move" || c.name == "up") {
      if (touch >= touches.size() || touches[touch].op != c.name) std::abort();
      const Touch& t = touches[touch++];
      auto near = [](double read, float wrote) {
        // The slack grows with the size of the coordinate: about 0.05 near zero, 1.05 at a
        // million.
        return std::fabs(read - wrote) <= 0.05 + 1e-6 * std::fabs(wrote);
      };
      if (!near(c.numbers[0], t.x) || !near(c.numbers[1], t.y)) std::abort();
    }
  }
  // Catches touches missing from the end of the file, which the loop above cannot notice.
  if (touch != touches.size() || waited != frames) {
    std::fprintf(stderr, "record: %ld frames recorded, %ld waited on replay\n", frames, waited);
    std::abort();
  }
  std::remove(path.c_str());
  return 0;
}
