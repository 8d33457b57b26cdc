// The "leave the level?" popup over a paused scene: yes goes to the street, no resumes the
// scene, more games opens the more-apps page. A rectangle ad is shown while it is open.
#pragma once
#include "engine/engine.h"

class Exit_PopUp_Ad_View : public eng::Layer {
 public:
  using TouchEventType = eng::Button::TouchEventType;

  static eng::Ptr<Exit_PopUp_Ad_View> create();
  bool init() override;

  void touchEvent(eng::Button* sender, TouchEventType type);
  void Yes_touchEvent(eng::Button* sender, TouchEventType type);
  void No_touchEvent(eng::Button* sender, TouchEventType type);
  void More_touchEvent(eng::Button* sender, TouchEventType type);

  bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  void onTouchMoved(eng::Touch* touch, eng::Event* event);
  void onTouchEnded(eng::Touch* touch, eng::Event* event);

  eng::Button* darkScreen() const { return dark_; }
  eng::Button* yesButton() const { return yes_; }
  eng::Button* noButton() const { return no_; }
  eng::Button* moreButton() const { return more_; }
  eng::Button* textPanel() const { return text_; }

 private:
  eng::Vec2 touchPoint_;
  eng::Size winSize_;
  float fx_ = 1, fy_ = 1;
  eng::Button* dark_ = nullptr;
  eng::Button* yes_ = nullptr;
  eng::Button* no_ = nullptr;
  eng::Button* more_ = nullptr;
  eng::Button* text_ = nullptr;
  eng::TouchListener* listener_ = nullptr;  // the popup's own, owned by the popup
};
