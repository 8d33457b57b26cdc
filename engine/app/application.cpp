#include "engine/app/application.h"

#include <utility>
#include <vector>

namespace eng {

namespace {
Application* instance = nullptr;

struct FirstFrame {
  bool held = false;
  std::vector<std::function<void()>> waiting;
};

FirstFrame& firstFrame() {
  static FirstFrame f;
  return f;
}
}  // namespace

// The newest application object is the one the platform talks to.
Application::Application() { instance = this; }

Application::~Application() {
  if (instance == this) instance = nullptr;
}

Application* Application::getInstance() { return instance; }

void afterFirstFrame(std::function<void()> work) {
  if (!work) return;
  FirstFrame& f = firstFrame();
  if (f.held)
    f.waiting.push_back(std::move(work));
  else
    work();
}

void holdUntilFirstFrame(bool hold) {
  FirstFrame& f = firstFrame();
  f.held = hold;
  if (hold) return;
  // Work may ask for more work: that runs at once, the hold being lifted.
  std::vector<std::function<void()>> waiting = std::move(f.waiting);
  f.waiting.clear();
  for (auto& work : waiting) work();
}

}  // namespace eng
