// Runner scripts do not only parse: run against the engine's demo scene, no command of any
// script crashes, leaks or trips a sanitizer; a failed command is an answer like any other.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/native/native_bridge.h"
#include "engine/native/null/null_native.h"
#include "engine/render/null/null_renderer.h"
#include "engine/runner/demo.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"

using namespace eng::runner;

namespace {

// Game time a command may cost: long waits make slow inputs, not new paths.
constexpr double kMaxSeconds = 2;
constexpr int kMaxCommands = 64;

bool cheap(const Command& c) {
  const auto& n = c.numbers;
  if (c.name == "wait") return n[0] <= kMaxSeconds;
  if (c.name == "frames") return n[0] <= kMaxSeconds * 60;
  if (c.name == "drag") return n.size() < 5 || n[4] <= kMaxSeconds;
  if (c.name == "dragnode") return n.empty() || n[0] <= kMaxSeconds;
  if (c.name == "dragto") return n.size() < 3 || n[2] <= kMaxSeconds;
  return c.name != "screenshot";  // no pixels here
}

struct Setup {
  Setup() {
    eng::setLogEcho(false);
    eng::Store::setPath("/dev/null/mallday-fuzz-store");  // read as missing, never written
    eng::Native::set(std::make_unique<eng::NullNative>());
    registerDemo();
    app = makeDemoApp();
  }
  std::unique_ptr<eng::Application> app;
  eng::NullRenderer renderer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  eng::Director& d = eng::Director::get();
  d.reset();
  d.setRenderer(&setup.renderer);
  d.setFrameSize(eng::Size(1024, 768));
  eng::Audio::set(std::make_unique<eng::NullAudio>());
  std::ostringstream out, err;
  Runner runner(setup.app.get(), &setup.renderer, out, err);
  runner.execute(*parseLine("goto Runner_Demo", 0).command);

  std::string_view text(reinterpret_cast<const char*>(data), size);
  int lineNo = 0, run = 0;
  for (size_t start = 0; start <= text.size() && run < kMaxCommands && !runner.ended();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    ParsedLine p = parseLine(text.substr(start, end - start), ++lineNo);
    start = end + 1;
    if (!p.command || !cheap(*p.command)) continue;
    ++run;
    runner.execute(*p.command);
  }
  d.reset();
  d.setRenderer(nullptr);
  eng::takeLogLines();
  return 0;
}
