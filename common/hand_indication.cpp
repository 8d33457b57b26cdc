/*
 * Runs guide hints and delayed particle bursts as timed actions. init parks the hand, rings and
 * arrow unseen; a hint call puts its sprite in place at once and reveals it after the wait, and a
 * finite hint other than TapEffect parks it again. An endless count never gets that far, so the
 * matching Hide method has to stop it. Bursts take another path: burst adds a stopped system and
 * startLater restarts it from an action on the layer, which the Hide methods leave running.
 */
#include "common/hand_indication.h"

#include "common/feedback.h"

namespace {

// Where an idle sprite waits, far outside the screen.
constexpr eng::Vec2 kPark{10000, 10000};
// The fingertip of the hand image.
constexpr eng::Vec2 kFingertip{0.0f, 0.87f};

float pulseLow(float scale) { return static_cast<float>(static_cast<double>(scale) - 0.1); }

// Repeat counts come in as int; -1 is 4294967295 repetitions, endless in effect.
unsigned times(int n) { return static_cast<unsigned>(n); }

}  // namespace

eng::Ptr<Hand_Indication> Hand_Indication::create() { return eng::createNode<Hand_Indication>(); }

eng::Ptr<eng::Scene> Hand_Indication::createScene() {
  auto scene = eng::Scene::create();
  if (auto layer = create()) scene->addChild(layer);
  return scene;
}

bool Hand_Indication::init() {
  if (!Layer::init()) return false;

  auto hand = eng::Sprite::create("Hand_Indication.png");
  hand->setScale(0, 0);
  // This anchor makes a hint's position the spot under the fingertip, and the hand turns and
  // scales around it.
  hand->setAnchorPoint(kFingertip);
  hand->setPosition(kPark);
  hand->setOpacity(0);
  hand_ = addChild(hand);

  auto ring1 = eng::Sprite::create("Round_indication.png");
  ring1->setScale(0.7f, 0.7f);
  ring1->setPosition(kPark);
  ring1->setOpacity(0);
  ring1_ = addChild(ring1);

  auto ring2 = eng::Sprite::create("Round_indication.png");
  ring2->setScale(0, 0);
  ring2->setPosition(kPark);
  ring2->setOpacity(0);
  ring2_ = addChild(ring2);

  auto arrow = eng::Sprite::create("arrow.png");
  arrow->setScale(1.0f);
  arrow->setPosition(kPark);
  arrow->setVisible(false);
  arrow->setAnchorPoint({0.5f, 0.0f});
  arrow_ = addChild(arrow);
  return true;
}

// ---- the hand ----

void Hand_Indication::OneWayMove(eng::Vec2 from, eng::Vec2 to, int angle, float wait, float scale,
                                 int count) {
  using namespace eng::a;
  // A parked hand is transparent, so placing it early shows nothing until the wait is over. One
  // pass is a 1 s slide and a 0.5 s fade, and the jump back happens unseen: wait 2 and count 3 end
  // after 6.5 s. Actions already on the hand are not stopped here, so HideHand comes first when
  // another hint may be running.
  hand_->setPosition(from);
  hand_->setRotation(static_cast<float>(angle));
  hand_->setScale(scale);
  hand_->runAction(seq(
      delay(wait),
      repeat(seq(fadeTo(0, 255), moveTo(1.0f, to), fadeTo(0.5f, 0), moveTo(0, from)), times(count)),
      fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::TowWayMove(eng::Vec2 from, eng::Vec2 to, int angle, float wait, float scale,
                                 int count) {
  using namespace eng::a;
  hand_->setPosition(from);
  hand_->setRotation(static_cast<float>(angle));
  hand_->setScale(scale);
  // The hand stays opaque between trips because both legs are meant to be seen. A round trip takes
  // 2 s, so count 3 runs for 6 s after the wait.
  hand_->runAction(seq(delay(wait), fadeTo(0, 255),
                       repeat(seq(moveTo(1.0f, to), moveTo(1.0f, from)), times(count)),
                       fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::TowMove(eng::Vec2 from, eng::Vec2 via, eng::Vec2 to, int angle, float wait,
                              float scale, int count) {
  using namespace eng::a;
  hand_->setPosition(from);
  hand_->setRotation(static_cast<float>(angle));
  hand_->setScale(scale);
  // One pass takes 2.5 s: 1 s to via, 1 s to the end point and 0.5 s to fade.
  hand_->runAction(seq(delay(wait),
                       repeat(seq(fadeTo(0, 255), moveTo(1.0f, via), moveTo(1.0f, to),
                                  fadeTo(0.5f, 0), moveTo(0, from)),
                              times(count)),
                       fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::Blink(eng::Vec2 position, int angle, float wait, float scale, int count) {
  using namespace eng::a;
  // Clears the hint the hand was running, so that two sequences do not compete for its opacity and
  // position.
  hand_->stopAllActions();
  hand_->setPosition(position);
  hand_->setRotation(static_cast<float>(angle));
  hand_->setScale(scale);
  hand_->runAction(seq(delay(wait), repeat(seq(fadeTo(0.5f, 255), fadeTo(0.5f, 0)), times(count)),
                       fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::TapEffect(eng::Vec2 position, float wait, float scale, int count, int angle) {
  using namespace eng::a;
  // The scale is not set up front, so the first leg starts from the hand's present scale. After
  // init that is 0: with scale 1 the hand grows to 0.9 in 0.3 s, then to 1.
  hand_->setPosition(position);
  hand_->setOpacity(0);
  hand_->setRotation(static_cast<float>(angle));
  // The hand stays visible at its last scale when a finite count runs out.
  hand_->runAction(
      seq(delay(wait), fadeTo(0, 255),
          repeat(seq(scaleTo(0.3f, pulseLow(scale)), scaleTo(0.3f, scale)), times(count))));
}

void Hand_Indication::HideHand() {
  // Has to come first, or a running sequence would go on changing the opacity and position set
  // below. Scale and rotation are left as they were.
  hand_->stopAllActions();
  hand_->setOpacity(0);
  hand_->setPosition(kPark);
  hand_->setAnchorPoint(kFingertip);
}

// ---- rings and arrow ----

void Hand_Indication::Round1Indi1(eng::Vec2 position, float wait, int count) {
  using namespace eng::a;
  ring1_->setPosition(position);
  // After init the first leg goes from 0.7 to 0.7, so the ring holds still for 0.4 s before it
  // shrinks to 0.6. Count 5 takes 4 s after the wait and the fade.
  ring1_->runAction(seq(delay(wait), fadeTo(0.1f, 255),
                        repeat(seq(scaleTo(0.4f, 0.7f), scaleTo(0.4f, 0.6f)), times(count)),
                        fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::HideRound1() {
  ring1_->stopAllActions();
  ring1_->setOpacity(0);
  ring1_->setPosition(kPark);
}

void Hand_Indication::Round1Indi2(eng::Vec2 position, float wait, int count) {
  using namespace eng::a;
  ring2_->setPosition(position);
  // After init this ring is at scale 0 and swells to 1.0 on its first showing; later calls start
  // from the scale it was left at.
  ring2_->runAction(seq(delay(wait), fadeTo(0.1f, 255),
                        repeat(seq(scaleTo(0.4f, 1.0f), scaleTo(0.4f, 0.9f)), times(count)),
                        fadeTo(0, 0), place(kPark)));
}

void Hand_Indication::HideRound2() {
  ring2_->stopAllActions();
  ring2_->setOpacity(0);
  ring2_->setPosition(kPark);
}

void Hand_Indication::Arrow1Indi(eng::Vec2 position, float wait, int count) {
  using namespace eng::a;
  arrow_->setPosition(position);
  // The jump has no net offset: the arrow rises 10 units and lands on the same spot every 0.4 s.
  arrow_->runAction(seq(delay(wait), show(), repeat(jumpBy(0.4f, {0, 0}, 10, 1), times(count)),
                        hide(), place(kPark)));
}

void Hand_Indication::HideArrow1() {
  arrow_->stopAllActions();
  arrow_->setVisible(false);
  arrow_->setPosition(kPark);
}

// ---- particle bursts ----

eng::ParticleSystem* Hand_Indication::burst(const char* file, eng::Vec2 position, float scale) {
  auto system = eng::ParticleSystem::create(file);
  // A null result leaves the caller's field empty; startLater then skips the restart but still
  // plays the sound.
  if (!system) return nullptr;
  system->setScale(scale);
  system->setPosition(position);
  system->stopSystem();  // nothing shows until the delay has run out
  return addChild(system);
}

void Hand_Indication::startLater(eng::Handle<eng::ParticleSystem>& field, float wait,
                                 const char* sound, bool praise) {
  using namespace eng::a;
  // The callback reads the field when it fires: a newer burst of the same kind made during
  // the delay is the one that starts (twice), and the older one never does.
  auto* fieldRef = &field;
  // The callback keeps its own copy of the name, because it runs after this call has returned.
  std::string soundFile = sound;
  auto start = call([fieldRef, soundFile] {
    if (auto* system = fieldRef->get()) system->resetSystem();
    eng::Audio::get().playEffect(soundFile);
  });
  if (praise) {
    // With wait 1, the burst and its sound start at 1.0 s and the praise voice follows at 1.2 s.
    runAction(seq(delay(wait), start, delay(0.2f), call([] { Appriciation(); })));
  } else {
    runAction(seq(delay(wait), start));
  }
}

void Hand_Indication::Particle(eng::Vec2 position, float wait, bool fullScreen) {
  if (fullScreen) {
    fullScreen_ = burst("fullscreen_star 3.plist", position, 1.0f);
    startLater(fullScreen_, wait, "View_Complete_Sfx.mp3", false);
  } else {
    success_ = burst("success 6.plist", position, 1.0f);
    startLater(success_, wait, "Sparkle_SFx.mp3", true);
  }
}

// The last argument is ignored, here and in Tool_Done.
void Hand_Indication::UnlockParticle(eng::Vec2 position, float wait, bool) {
  unlock_ = burst("sparkls.plist", position, 1.0f);
  startLater(unlock_, wait, "fix_success.mp3", false);
}

void Hand_Indication::Tool_Done(eng::Vec2 position, float wait, bool) {
  toolDone_ = burst("dogIsClean.plist", position, 1.0f);
  startLater(toolDone_, wait, "fix_success.mp3", false);
}

void Hand_Indication::Particle_WithOut_SFX(eng::Vec2 position, float wait, float scale) {
  using namespace eng::a;
  auto* system = burst("Tool_Complete.plist", position, scale);
  if (!system) return;
  // Bound to its own system: no overlap with later calls.
  system->runAction(seq(delay(wait), call([system] {
                          system->resetSystem();
                          eng::Audio::get().playEffect("Sparkle_SFx.mp3");
                        }),
                        delay(1.0f), removeSelf()));
}
