// The application hooks the platform calls: launch, background, foreground. The game
// derives its one application object from this.
#pragma once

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

}  // namespace eng
