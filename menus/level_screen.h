// The level select street: six shop fronts, one per level, each with its little animated
// objects, traffic passing behind, a home button and a more-games button. A shop tap starts
// its level at once; all six are open from the first launch.
#pragma once
#include "engine/engine.h"

class Level_screen_L : public eng::Layer {
 public:
  static eng::Ptr<eng::Scene> createScene();
  static eng::Ptr<Level_screen_L> create();
  bool init() override;

  // Keyboard events and the event dispatcher together.
  void Touch_Enable();
  void Touch_Disable();
  // To the main screen, through a 1 s fade.
  void Replace_MainScreen();

  // The single-touch handlers; the listener that calls them swallows touches.
  virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
  virtual void onTouchMoved(eng::Touch* touch, eng::Event* event);
  virtual void onTouchEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::Layer::KeyCode, eng::Event*) override;

  static constexpr int kShops = 6;
  // The street's background, which doubles as the busy marker: while it runs a delay, shop
  // fronts and the home button ignore taps.
  eng::Sprite* background() const { return bg_; }
  bool isBusy() const;
  // Shop front of level 1 to 6.
  eng::Sprite* shopFront(int level) const {
    return level >= 1 && level <= kShops ? shops_[level - 1] : nullptr;
  }
  eng::Sprite* homeButton() const { return home_; }
  eng::Sprite* moreGamesButton() const { return moreGames_; }
  eng::Sprite* car(int n) const { return n >= 1 && n <= 6 ? cars_[n - 1] : nullptr; }

 private:
  eng::Sprite* add(const char* file, double x, double y, int z = 0);
  void buildStreet();
  void buildCleaningShop();
  void buildDressUpShop();
  void buildMarketShop();
  void buildReadyForMallShop();
  void buildDonutShop();
  void buildSpaShop();
  void buildButtons();

  eng::Sprite* bg_ = nullptr;
  eng::Sprite* cars_[6] = {};
  eng::Sprite* streetLight_ = nullptr;
  eng::Sprite* bgUp_ = nullptr;
  eng::Sprite* wallGlass_ = nullptr;
  eng::Sprite* object_ = nullptr;

  eng::Sprite* shops_[kShops] = {};

  eng::Sprite* cleaningLight_ = nullptr;
  eng::Sprite* dust_[2] = {};
  eng::Sprite* brush_[2] = {};
  eng::Sprite* nailPolish_ = nullptr;
  eng::Sprite* bottle_ = nullptr;
  eng::Sprite* broom_ = nullptr;

  eng::Sprite* girls_[3] = {};
  eng::Sprite* shoes_[2] = {};
  eng::Sprite* dressUpText_ = nullptr;

  eng::Sprite* veg_[3][3] = {};
  eng::Sprite* fruit_[3][3] = {};
  eng::Sprite* vegUp_ = nullptr;
  eng::Sprite* trolley_[2] = {};
  eng::Sprite* bag_ = nullptr;
  eng::Sprite* vegyLight_ = nullptr;
  eng::Sprite* vegyText_ = nullptr;

  eng::Sprite* readyLight_ = nullptr;
  eng::Sprite* ready1_ = nullptr;
  eng::Sprite* liner_[2] = {};
  eng::Sprite* lipstick_ = nullptr;
  eng::Sprite* tube_ = nullptr;
  eng::Sprite* girlsTogether_ = nullptr;
  eng::Sprite* girlsApart_ = nullptr;
  eng::Sprite* book_ = nullptr;
  eng::Sprite* readyText_ = nullptr;

  eng::Sprite* plates_[4] = {};
  eng::Sprite* donuts_[4] = {};
  eng::Sprite* donutChair_ = nullptr;

  eng::Sprite* spaBottle_[2] = {};
  eng::Sprite* pimple_ = nullptr;
  eng::Sprite* shower_ = nullptr;

  eng::Sprite* home_ = nullptr;
  eng::Sprite* moreGames_ = nullptr;

  eng::Vec2 touchPoint_;
};
