// The guide hand and effect layer: a transparent layer over a scene with a pointing hand,
// two pulsing rings, a bouncing arrow and four particle bursts with their sounds. Positions
// are in the coordinates of the layer that owns it. Parked sprites sit at (10000, 10000).
#pragma once
#include "engine/engine.h"

class Hand_Indication : public eng::Layer {
 public:
  static eng::Ptr<Hand_Indication> create();
  static eng::Ptr<eng::Scene> createScene();
  bool init() override;

  void OneWayMove(eng::Vec2 from, eng::Vec2 to, int angle, float delay, float scale, int times);
  void TowWayMove(eng::Vec2 from, eng::Vec2 to, int angle, float delay, float scale, int times);
  void TowMove(eng::Vec2 from, eng::Vec2 via, eng::Vec2 to, int angle, float delay, float scale,
               int times);
  void Blink(eng::Vec2 position, int angle, float delay, float scale, int times);
  void TapEffect(eng::Vec2 position, float delay, float scale, int times, int angle);
  void HideHand();

  void Round1Indi1(eng::Vec2 position, float delay, int times);
  void HideRound1();
  void Round1Indi2(eng::Vec2 position, float delay, int times);
  void HideRound2();
  void Arrow1Indi(eng::Vec2 position, float delay, int times);
  void HideArrow1();

  void Particle(eng::Vec2 position, float delay, bool fullScreen);
  void UnlockParticle(eng::Vec2 position, float delay, bool flag);
  void Tool_Done(eng::Vec2 position, float delay, bool flag);
  void Particle_WithOut_SFX(eng::Vec2 position, float delay, float scale);

  eng::Sprite* hand() const { return hand_; }
  eng::Sprite* ring1() const { return ring1_; }
  eng::Sprite* ring2() const { return ring2_; }
  eng::Sprite* arrow() const { return arrow_; }
  eng::ParticleSystem* successParticles() const { return success_.get(); }
  eng::ParticleSystem* fullScreenParticles() const { return fullScreen_.get(); }
  eng::ParticleSystem* unlockParticles() const { return unlock_.get(); }
  eng::ParticleSystem* toolDoneParticles() const { return toolDone_.get(); }

 private:
  eng::Sprite* hand_ = nullptr;
  eng::Sprite* ring1_ = nullptr;
  eng::Sprite* ring2_ = nullptr;
  eng::Sprite* arrow_ = nullptr;
  // The system made by the latest call of each burst; the delayed start restarts whatever
  // the field holds when the delay runs out.
  eng::Handle<eng::ParticleSystem> success_;
  eng::Handle<eng::ParticleSystem> fullScreen_;
  eng::Handle<eng::ParticleSystem> unlock_;
  eng::Handle<eng::ParticleSystem> toolDone_;

  eng::ParticleSystem* burst(const char* file, eng::Vec2 position, float scale);
  void startLater(eng::Handle<eng::ParticleSystem>& field, float delay, const char* sound,
                  bool praise);
};
