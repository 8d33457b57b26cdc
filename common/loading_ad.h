// The loading screen between two levels: a bar fills in about five seconds under a
// rectangle ad, then an interstitial is shown and level isSelectedLevel starts.
#pragma once
#include <string>

#include "engine/engine.h"

class Loading_AD : public eng::Layer {
 public:
  static eng::Ptr<Loading_AD> create();
  static eng::Ptr<eng::Scene> createScene();
  bool init() override;

  void progressbar_fill_start(float dt);
  void progress_done(float dt);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  // The percent label's text for a bar percentage: "  2%" ... "100%".
  static std::string percentText(float percent);

  eng::ProgressTimer* bar() const { return bar_; }
  eng::Label* percentLabel() const { return percent_; }
  eng::Label* loadingLabel() const { return loading_; }
  eng::Sprite* moreButton() const { return more_; }

 private:
  float fx_ = 1, fy_ = 1;
  eng::Sprite* background_ = nullptr;
  eng::Sprite* barBack_ = nullptr;
  eng::ProgressTimer* bar_ = nullptr;
  eng::Size winSize_;
  eng::Label* percent_ = nullptr;
  eng::Label* loading_ = nullptr;
  eng::Sprite* more_ = nullptr;
  eng::Sprite* barFront_ = nullptr;
  eng::Vec2 touchPoint_;
};
