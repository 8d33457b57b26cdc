// The application hooks the platform calls: launch, background, foreground. The game
// derives its one application object from this.
#pragma once
#include <functional>

namespace eng {

class Application {
 public:
  Application();
  virtual ~Application();
  static Application* getInstance();
  // Drawing-surface attributes (colour, depth, stencil bits; multisampling) before the view.
  virtual void initGLContextAttrs() {}
  virtual bool applicationDidFinishLaunching() = 0;
  virtual void applicationDidEnterBackground() = 0;
  virtual void applicationWillEnterForeground() = 0;
};

// Work the launch need not wait for: done once the window shows its first frame (the launch
// is timed to it), at once where nothing holds it (headless runs, or after that frame). Main
// thread only.
//
//   eng::afterFirstFrame([] { eng::Store::get().flush(); });
void afterFirstFrame(std::function<void()> work);
// The window holds such work from before the launch until its first frame is on screen;
// lifting the hold does what waited, in the order it was asked for.
void holdUntilFirstFrame(bool hold);

}  // namespace eng
