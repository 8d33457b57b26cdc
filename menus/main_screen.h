// The main screen: the mall, the shopkeeper girl walking in, the title dropping in, and the
// play, more-games and sound buttons. The back key quits the game.
#pragma once
#include "engine/engine.h"

class KOV_Main_Screen : public eng::Layer {
 public:
  static eng::Ptr<eng::Scene> createScene();
  static eng::Ptr<KOV_Main_Screen> create();
  bool init() override;

  void KeyBackON() { setKeyboardEnabled(true); }
  void KeyBackOn() { KeyBackON(); }
  // Keyboard events and the event dispatcher together.
  void Touch_Enable();
  void Touch_Disable();
  // To the level select street, through a 1 s fade.
  void ReplaceScene();

  virtual bool onTouchesBegan(eng::Touch* touch, eng::Event* event);
  virtual void onTouchesMoved(eng::Touch* touch, eng::Event* event);
  virtual void onTouchesEnded(eng::Touch* touch, eng::Event* event);
  void onKeyReleased(eng::Layer::KeyCode, eng::Event*) override;

  eng::Sprite* background() const { return background_; }
  eng::Sprite* playButton() const { return play_; }
  eng::Sprite* moreGamesButton() const { return moreGames_; }
  eng::Sprite* soundButton() const { return sound_; }
  eng::Sprite* girl() const { return girl_; }
  eng::Sprite* title() const { return title_; }
  eng::ParticleSystem* playParticles() const { return playParticles_; }

 private:
  eng::Sprite* background_ = nullptr;
  eng::Vec2 touchPoint_;
  eng::Sprite* play_ = nullptr;
  eng::Sprite* moreGames_ = nullptr;
  eng::Sprite* sound_ = nullptr;
  eng::Sprite* girl_ = nullptr;
  eng::Sprite* eyeLash_ = nullptr;
  eng::Sprite* eyesClosed_ = nullptr;
  eng::Sprite* title_ = nullptr;
  eng::ParticleSystem* playParticles_ = nullptr;
};
