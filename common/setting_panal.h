// The settings panel every mini-game scene carries: menu (exit popup), more games, and the
// next button that appears when the level is complete.
#pragma once
#include "engine/engine.h"

class KOV_Setting_Panal : public eng::Layer {
 public:
  static eng::Ptr<KOV_Setting_Panal> create();
  bool init() override;
  void levelAction();
  void MoreAction();
  void NextAction();
  void Level_Complatestn();
  void KeyBackON();
  void Touch_Enable();
  bool onTouchesBegan(eng::Touch* touch, eng::Event* event);
  void onTouchesMoved(eng::Touch* touch, eng::Event* event);
  void onTouchesEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::Layer::KeyCode, eng::Event*) override {}

  eng::MenuItemImage* nextButton() const { return next_; }

 private:
  eng::Vec2 touchPoint_;
  eng::Menu* menuMenu_ = nullptr;
  eng::MenuItemImage* menu_ = nullptr;
  eng::Menu* moreMenu_ = nullptr;
  eng::MenuItemImage* more_ = nullptr;
  eng::Menu* nextMenu_ = nullptr;
  eng::MenuItemImage* next_ = nullptr;
};
