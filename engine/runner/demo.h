// The engine's own demo, run when no game is linked in and reachable from any runner
// script with `goto Runner_Demo`: a ball to tap and drag onto a target, a next button that
// fades to a fresh copy of the scene, a label counting taps, and the back key, which ends
// the game. Its counters are globals (demo_taps, demo_drops, demo_frames, demo_banner - the
// banner height the ad service last reported -, demo_flag, demo_values[4]) registered when
// the scene is first made.
#pragma once
#include <memory>

#include "engine/app/application.h"
#include "engine/input/touch.h"
#include "engine/node/label.h"
#include "engine/node/node.h"
#include "engine/node/sprite.h"

class Runner_Demo : public eng::Layer {
 public:
  static eng::Ptr<eng::Scene> createScene();
  bool init() override;
  void onKeyReleased(KeyCode key, eng::Event* event) override;

  // Images of the demo (files of the game's asset set).
  static constexpr const char* kBall = "CloseNormal.png";
  static constexpr const char* kNext = "arrow.png";

 private:
  bool began(eng::Touch* touch);
  void moved(eng::Touch* touch);
  void ended(eng::Touch* touch);
  eng::Sprite* ball_ = nullptr;
  eng::Sprite* target_ = nullptr;
  eng::Sprite* next_ = nullptr;
  eng::Label* label_ = nullptr;
  bool holding_ = false;
  eng::Vec2 home_;
};

namespace eng::runner {
// Registers Runner_Demo for `goto`.
void registerDemo();
// The application the runner uses when the game provides none: runs Runner_Demo.
std::unique_ptr<Application> makeDemoApp();
}  // namespace eng::runner
