// The game's one application object: launch (display adaptation, music, first-launch flag,
// main screen, top banner), background and foreground.
#pragma once
#include "engine/engine.h"

// Drawing-surface attributes: bits per colour channel and alpha, depth, stencil, samples.
struct GLContextAttrs {
  int red, green, blue, alpha, depth, stencil, multisampling;
};

class Game_App : public eng::Application {
 public:
  Game_App() = default;
  // Ends the audio service.
  ~Game_App() override;

  static constexpr GLContextAttrs kGLContextAttrs{8, 8, 8, 8, 24, 8, 0};

  void initGLContextAttrs() override;
  bool applicationDidFinishLaunching() override;
  void applicationDidEnterBackground() override;
  void applicationWillEnterForeground() override;
};

// Banner room for a scene layer, called from its init and once a second: keeps the music
// going, and once a banner is shown squeezes the layer towards the bottom edge so that a
// strip of the banner's height stays free at the top (only once per layer).
void GetBannerHeight(eng::Layer* layer);

// True when a frame of this height (pixels) is one of the 4:3-like screens.
bool isNotWideFrameHeight(float height);
