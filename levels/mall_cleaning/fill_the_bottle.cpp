/*
 * Runs a touch-driven pouring and stirring game in which the background's tag holds the stage and
 * the touch handlers advance it. A touch picks up a tool or starts a timed animation, moves drag
 * the picked tool until its box meets the bowl, and lifting the finger sends an unused tool home.
 * Animations, hints and particles start together as parallel actions whose delays are matched by
 * hand, so a changed duration must be changed in its partners too. Several branches ignore taps on
 * a node with running actions, and the last step pops the scene so that the one below resumes.
 */
#include "levels/mall_cleaning/fill_the_bottle.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(Fill_The_Bottle);

using namespace eng::a;

namespace {

// Stages of the bowl, kept in the background's tag (the engine's default -1 is the start).
constexpr int kStart = -1;
// Set when the water bottle reaches the bowl, at the start of the pour; the jug appears 3.0 s
// later, so this stage alone does not make it tappable.
constexpr int kWaterIn = 1;
constexpr int kJugPoured = 2;
constexpr int kStirring = 3;
constexpr int kStirred = 4;
constexpr int kPoured = 5;

void praise(eng::Vec2 point, float delay) {
  if (auto* h = FTB_Hand.get()) h->Particle(point, delay, false);
}

void hideHand() {
  if (auto* h = FTB_Hand.get()) h->HideHand();
}

bool touching(const eng::Node* a, const eng::Node* b) {
  return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

// A bar that shows part of its image; added to `parent` at z.
eng::ProgressTimer* addBar(eng::Node* parent, const char* image, eng::Vec2 pos, int z,
                           eng::Vec2 midpoint, eng::Vec2 rate, float percent) {
  // A rate of {0, 1} changes the height and {1, 0} the width; the midpoint names the edge that
  // stays put, for example y 0 for a liquid rising from the bottom.
  auto bar = eng::ProgressTimer::create(eng::Sprite::create(image));
  bar->setPosition(pos);
  bar->setMidpoint(midpoint);
  bar->setBarChangeRate(rate);
  bar->setPercentage(percent);
  return parent->addChild(bar, z);
}

eng::Sprite* addSprite(eng::Node* parent, const char* image, eng::Vec2 pos, int z = 0) {
  auto* s = parent->addChild(eng::Sprite::create(image), z);
  s->setPosition(pos);
  return s;
}

// (w/2, h/2 + dy) inside a node of content size (w, h).
eng::Vec2 middle(const eng::Node* node, float dy) {
  const eng::Size size = node->getContentSize();
  return {size.width / 2, size.height / 2 + dy};
}

}  // namespace

bool Fill_The_Bottle::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  FTB_Hand = SceneSkeleton::addHand(this, 5);
  stn_FTB = SceneSkeleton::addPanel(this, 20);

  const eng::Size win = eng::Director::get().getWinSize();
  const eng::Vec2 centre{win.width / 2, win.height / 2};

  BG = addSprite(this, "FTB_Bg.png", centre);
  PopUp_Frame = addSprite(this, "FTB_Popup.png", centre);

  // The bottle: its liquid bar carries the back, the front and the cap.
  Bottle_Liquid = addBar(this, "FTB_Back_Bottle_Liq.png", {win.width / 2, 170}, 1, {1.0f, 0.0f},
                         {0.0f, 1.0f}, 0);
  Bottle_Liquid->setAnchorPoint({0.5f, 0.0f});
  Bottle_Liquid->setVisible(false);
  // A negative z draws behind the parent's own image, so the back lies behind the liquid, the
  // stream of z 1 runs over it, and the front and the cap of z 2 cover both. As children they also
  // hide and move with the bar.
  Bottle_Back = addSprite(Bottle_Liquid, "FTB_Back_Bottle.png", middle(Bottle_Liquid, -160), -1);
  Bottle_Back->setAnchorPoint({0.5f, 0.0f});
  Bottle_Front = addSprite(Bottle_Liquid, "FTB_Front_Bottle.png", middle(Bottle_Liquid, -160), 2);
  Bottle_Front->setAnchorPoint({0.5f, 0.0f});
  Bottle_Cap = addSprite(Bottle_Liquid, "FTB_Bottle_Cap.png", Cap_On_Pos, 2);
  Bottle_Cap->setAnchorPoint({0.5f, 0.0f});
  // If the system cannot be created the pointer stays null, which the pouring code tests for. It
  // is stopped here so that nothing flows until resetSystem starts it.
  if (auto system = eng::ParticleSystem::create("Liquid_Particle.plist")) {
    system->setPosition({125, 360});
    system->stopSystem();
    Liquid_Particle = Bottle_Liquid->addChild(system, 1);
  }

  Rose = addSprite(this, "FTB_Rose.png", design_pos(515, 264));
  // Flat until the bottle has been tapped away: a y scale of 0 hides the rose and also fails the
  // tap test in onTouchesBegan.
  Rose->setScaleY(0);

  Bowl = addSprite(this, "FTB_Back_Bowl.png", design_pos(515, 264));
  Bowl->setVisible(false);
  const eng::Vec2 leaves[] = {{113, 114}, {193, 112}, {271, 120},
                              {166, 162}, {235, 164}, {234, 94}};
  for (int k = 1; k <= 6; ++k) {
    Bowl_Leaf[k] = addSprite(Bowl, "FTB_Bowl_Rose_Leaves.png", leaves[k - 1]);
    Bowl_Leaf[k]->setVisible(false);
  }
  Bowl_Liquid =
      addBar(Bowl, "FTB_Bowl_Liq_0.png", middle(Bowl, 0), 0, {1.0f, 0.0f}, {0.0f, 1.0f}, 0);
  Bowl_Front = addSprite(Bowl, "FTB_Front_Bowl.png", middle(Bowl, 0));

  Water_Bottle =
      addSprite(this, "FTB_Water_Bottle.png", design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y));
  Water_Bottle->setAnchorPoint({0.5f, 0.0f});
  Water_Bottle->setScale(0);

  // A second, fixed water bottle used for the pour alone; the sprite above is the one that is
  // dragged. It starts full, with the midpoint at the top edge, so the remaining water stays there
  // as it drains.
  Water_Bottle_Liquid = addBar(this, "FTB_Water_Bottle_Liq.png", design_pos(695, 500), 0,
                               {0.0f, 1.0f}, {0.0f, 1.0f}, 100);
  Water_Bottle_Liquid->setAnchorPoint({0.5f, 0.0f});
  Water_Bottle_Liquid->setVisible(false);
  Water_Bottle_Back = addSprite(Water_Bottle_Liquid, "FTB_Water_Bottle_Back.png",
                                middle(Water_Bottle_Liquid, -130), -1);
  Water_Bottle_Back->setAnchorPoint({0.5f, 0.0f});
  Water_Bottle_Front = addSprite(Water_Bottle_Liquid, "FTB_Water_Bottle_Front.png",
                                 middle(Water_Bottle_Liquid, -130), 1);
  Water_Bottle_Front->setAnchorPoint({0.5f, 0.0f});

  Jug_Liquid =
      addBar(this, "FTB_Jug_Water.png", design_pos(730, 400), 0, {0.0f, 1.0f}, {0.0f, 1.0f}, 100);
  Jug_Liquid->setAnchorPoint({0.5f, 0.0f});
  Jug_Liquid->setVisible(false);
  Jug_Front = addSprite(Jug_Liquid, "FTB_Jug_Front.png", middle(Jug_Liquid, -130), 1);
  Jug_Front->setAnchorPoint({0.5f, 0.0f});

  // One stream serves both the bottle and the jug, so each pour moves it into place before
  // restarting it.
  if (auto system = eng::ParticleSystem::create("Water_Particle.plist")) {
    system->stopSystem();
    Water_Particle = addChild(system);
  }

  Progress_Back = addSprite(this, "FTB_Progress_Back.png", {win.width / 2, 590 * design_sy()});
  Progress_Back->setVisible(false);
  Progress_Bar = addBar(Progress_Back, "FTB_Progress_Front.png", middle(Progress_Back, -27), 0,
                        {0.0f, 1.0f}, {1.0f, 0.0f}, 0);
  Progress_Bar->setAnchorPoint({0.5f, 0.0f});

  Spoon = addSprite(this, "FTB_Spoon.png", design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y));
  Spoon->setAnchorPoint({0.5f, 0.0f});
  Spoon->setScale(0);

  Scale_Action(0.5f, 1, Bottle_Liquid, 0.15f, 1.0f, true);
  Bottle_Liquid->runAction(seq(delay(0.5f), show()));
  Hand_Indication_Show(1);

  SceneSkeleton::finish(this, {.inputOnAfter = 0.5f, .withKeyboard = false, .keyBackAfter = 2.0f});
  return true;
}

void Fill_The_Bottle::Scale_Action(float wait, int times, eng::Node* node, float duration,
                                   float scale, bool withSound) {
  if (!node) return;
  // For scale 1.0 the node goes to 0.9 and then to 1.0, and a node at 0 passes through 0.9 as it
  // grows. The whole run lasts wait + times x 2 x duration.
  const float smaller = static_cast<float>(static_cast<double>(scale) - 0.1);
  node->runAction(seq(
      delay(wait), call([withSound] {
        if (withSound) playOnce("button_press.mp3");
      }),
      repeat(seq(easeIn(scaleTo(duration, smaller), 1.0f), easeIn(scaleTo(duration, scale), 1.0f)),
             static_cast<unsigned>(times))));
}

// Steps count hints, not bowl stages, and an unknown step just hides the hand. Positions are read
// now, so a node that has only just been told to move still reports its old place.
void Fill_The_Bottle::Hand_Indication_Show(int step) {
  Hand_Indication* hand = FTB_Hand.get();
  if (!hand) return;
  hand->HideHand();
  eng::Vec2 point;
  float wait = 0.5f;
  int angle = -90;
  switch (step) {
    case 1:
      point = Bottle_Liquid->getPosition() + eng::Vec2{0, 150};
      break;
    case 2:
      point = Rose->getPosition() + eng::Vec2{0, 80};
      break;
    case 3:
      // Called as the rose starts to rise by 250, so 200 above its old place is 50 below where it
      // will stop.
      point = Rose->getPosition() + eng::Vec2{0, 200};
      angle = 0;
      break;
    case 4:
    case 7:
      point = design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y) + eng::Vec2{0, 50};
      angle = 45;
      break;
    case 5:
      point = Jug_Liquid->getPosition() + eng::Vec2{0, 50};
      // Matches the 0.3 + 2.0 + 0.7 s after which the bowl's sequence reveals the jug.
      wait = 3.0f;
      angle = 45;
      break;
    case 6:
      point = Bowl->getPosition() + eng::Vec2{0, 50};
      wait = 0;
      break;
    case 8:
      point = design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y) + eng::Vec2{90, 200};
      wait = 0.7f;
      break;
    default:
      return;
  }
  hand->TapEffect(point, wait, 1.5f, -1, angle);
}

bool Fill_The_Bottle::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  const int stage = BG->getTag();
  // Ignores touches during the 2.4 s pour (0.2 + 2.0 + 0.2) and after the final one.
  if (busy(Water_Bottle_Liquid) || stage == kPoured) return true;

  // The bottle slides away on its first tap (254 looks the same as 255 but answers no more).
  if (hits(Bottle_Liquid, Touch_Location) && Bottle_Liquid->isVisible() && !busy(Bottle_Liquid) &&
      Bottle_Liquid->getOpacity() == 255) {
    hideHand();
    TAP_SOUND();
    Bottle_Liquid->setOpacity(254);
    playOnce("Tool_Exit.mp3");
    // The bottle is hidden before it jumps back, so it is already in place when Progress_Complete
    // shows it again.
    Bottle_Liquid->runAction(seq(backIn(moveBy(0.5f, {-240, 0})), hide(), moveBy(0, {240, 0})));
    Scale_Action(0.5f, 1, Rose, 0.15f, 1.0f, true);
    praise(Bottle_Liquid->getPosition() + eng::Vec2{0, 150}, 0);
    Hand_Indication_Show(2);
    return true;
  }

  if (hits(Rose, Touch_Location) && Rose->getScaleY() != 0 && !busy(Rose)) {
    hideHand();
    TAP_SOUND();
    // The bowl's visibility tells the first tap from the second. It is set as the rise ends, and
    // the rose ignores taps until then, so a quick double tap cannot mix them up.
    if (!Bowl->isVisible()) {
      playOnce("Tool_Exit.mp3");
      Rose->runAction(
          seq(backIn(moveBy(0.5f, {0, 250})), call([this] { Bowl->setVisible(true); })));
      Scale_Action(0.5f, 1, Bowl, 0.15f, 1.0f, true);
      Hand_Indication_Show(3);
      praise(Rose->getPosition(), 0);
    } else {
      // Six leaves fly from the rose into the bowl, one after another.
      for (int k = 1; k <= 6; ++k) {
        // Leaf 1 starts at 0.15 s and lands at 0.30 s, leaf 6 starts at 0.90 s and lands at 1.05
        // s; the bowl's own hidden leaf appears at that landing moment.
        auto* leaf = addSprite(this, "FTB_Bowl_Rose_Leaves.png", Rose->getPosition());
        leaf->setVisible(false);
        const eng::Vec2 into =
            convertToNodeSpace(Bowl->convertToWorldSpace(Bowl_Leaf[k]->getPosition()));
        leaf->runAction(seq(delay(0.15f * k), show(), call([] { playOnce("Tool_Exit.mp3"); }),
                            moveTo(0.15f, into), hide()));
        Bowl_Leaf[k]->runAction(seq(delay(0.15f * k + 0.15f), show()));
      }
      Rose->runAction(
          seq(delay(1.05f), scaleTo(0.3f, 0), call([this] { Hand_Indication_Show(4); })));
      Scale_Action(1.05f, 1, Water_Bottle, 0.15f, 1.0f, true);
      praise(Bowl->getPosition(), 1.05f);
    }
    return true;
  }

  if (hits(Water_Bottle, Touch_Location) && Water_Bottle->getScaleY() != 0 && !busy(Water_Bottle)) {
    hideHand();
    TAP_SOUND();
    Water_Bottle->setTexture("FTB_Water_Bottle_WO_Shadow.png");
    Hand_Indication_Show(6);
    Is_Tool_Picked = true;
    return true;
  }

  if (hits(Jug_Liquid, Touch_Location) && stage == kWaterIn && Jug_Liquid->isVisible()) {
    hideHand();
    TAP_SOUND();
    // Changed before the animation starts, so a second tap no longer finds stage kWaterIn and
    // cannot start another pour.
    BG->setTag(kJugPoured);
    Jug_Liquid->runAction(seq(show(), moveBy(0.3f, {0, 100}), rotateTo(0.2f, -90), call([this] {
                                if (Water_Particle) {
                                  Water_Particle->setPosition(design_pos(483, 444));
                                  Water_Particle->resetSystem();
                                }
                                playOnce("Pour_Water.mp3");
                              }),
                              progressTo(2.0f, 0), rotateTo(0.2f, 0), hide(), call([this] {
                                Hand_Indication_Show(7);
                                Scale_Action(0.5f, 1, Spoon, 0.15f, 1.0f, true);
                              })));
    praise(Bowl->getPosition(), 2.5f);
    Is_Tool_Picked = false;
    return true;
  }

  if (hits(Spoon, Touch_Location) && Spoon->getScaleY() != 0 && !busy(Spoon) &&
      stage == kJugPoured) {
    hideHand();
    TAP_SOUND();
    Spoon->setTexture("FTB_Spoon_Use.png");
    Hand_Indication_Show(6);
    Is_Tool_Picked = true;
    return true;
  }

  if (hits(Bowl, Touch_Location) && Bowl->getScaleY() != 0 && !busy(Bowl) && stage == kStirred) {
    BG->setTag(kPoured);
    hideHand();
    TAP_SOUND();
    Bowl->setTexture("FTB_Back_Bowl_WO_Shadow.png");
    Bowl->runAction(seq(moveBy(0.15f, {70, 50}), rotateTo(0.15f, 90), call([this] {
                          if (Liquid_Particle) Liquid_Particle->resetSystem();
                          playOnce("Pour_Water.mp3");
                        }),
                        delay(2.0f), rotateTo(0.15f, 0), hide()));
    // Bottle and bowl run on the same clock: both liquids wait 0.2 s and take 2.0 s, so one fills
    // as the other empties; the cap follows at 2.3 s.
    Bottle_Liquid->runAction(seq(delay(0.2f), progressTo(2.0f, 100)));
    // The mixture runs out sideways, held at the bowl's right edge.
    Bowl_Liquid->setMidpoint({1.0f, 0.0f});
    Bowl_Liquid->setBarChangeRate({1.0f, 0.0f});
    Bowl_Liquid->runAction(seq(delay(0.2f), progressTo(2.0f, 0)));
    Bottle_Cap->runAction(
        seq(delay(2.3f), call([] { playOnce("Tool_Exit.mp3"); }), moveTo(0.15f, Cap_On_Pos)));
    // The cap has landed by 2.45 s. Tool_Complete_Call adds one more second, so the scene closes
    // about 4 s after the tap.
    scheduleOnce(
        "Tool_Complete_Call", [this] { Tool_Complete_Call(); }, 3.0f);
    praise(Bottle_Liquid->getPosition() + eng::Vec2{0, 150}, 2.5f);
  }
  return true;
}

void Fill_The_Bottle::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Tool_Picked) return;
  // Read once per event: a move that changes the stage below is finished under the old one, and
  // stirring begins with the next move.
  const int stage = BG->getTag();

  if (stage == kStart) Water_Bottle->setPosition(Touch_Location);

  if (stage == kJugPoured || stage == kStirring) {
    Spoon->setPosition(Touch_Location);
    if (stage == kStirring) {
      if (!busy(PopUp_Frame)) {
        Stir_Sound_Id = eng::Audio::get().playEffect("Stair_in_Glass.mp3", true, 1.0f, 0.0f, 1.0f);
        // While the frame runs this, the stirring loop is playing.
        PopUp_Frame->runAction(forever(delay(1.0f)));
      }
      // The spoon stays inside the bowl, wherever the finger stirs.
      eng::Vec2 p = Spoon->getPosition();
      if (p.x > 625) p.x = 625;
      if (p.x < 390) p.x = 390;
      if (p.y < 252) p.y = 252;
      if (p.y > 330) p.y = 330;
      Spoon->setPosition(p);

      // Progress counts move events, not distance: 100 of them fill the bar.
      Progress_Bar->setPercentage(Progress_Bar->getPercentage() + 1);
      ++Stir_Count;
      // The picture changes at counts 25, 50, 75 and 100 to liquid 1, 2, 3 and 4; the bound of 4
      // keeps a later count from asking for a fifth.
      if (Stir_Count % 25 == 0 && Stir_Count / 25 <= 4) {
        if (auto* liquid = Bowl_Liquid->getSprite())
          liquid->setTexture(numbered("FTB_Bowl_Liq_%d.png", Stir_Count / 25));
      }
      if (Stir_Count == 50) {
        for (int k = 1; k <= 6; ++k) Bowl_Leaf[k]->setVisible(false);
      }
      if (Progress_Bar->getPercentage() >= 100) {
        praise(Bowl->getPosition(), 0);
        // The stage and the pick flag change together here, so no further move can add to the bar
        // or schedule Progress_Complete again.
        BG->setTag(kStirred);
        Is_Tool_Picked = false;
        PopUp_Frame->stopAllActions();
        eng::Audio::get().stopEffect(Stir_Sound_Id);
        scheduleOnce(
            "Progress_Complete", [this] { Progress_Complete(); }, 1.0f);
      }
    }
  }

  if (stage == kStart && touching(Water_Bottle, Bowl)) {
    // Advancing the stage and clearing the pick flag stop later moves from starting the pour twice
    // and the finger lift from sending the bottle home. Scale 0 also takes the hidden sprite out
    // of the tap test.
    BG->setTag(kWaterIn);
    Water_Bottle->setVisible(false);
    Water_Bottle->setScale(0);
    // The pour is always shown at the bottle's own place, wherever it was dropped.
    Water_Bottle_Liquid->runAction(seq(show(), rotateTo(0.2f, -90), call([this] {
                                         if (Water_Particle) {
                                           Water_Particle->setPosition(design_pos(500, 480));
                                           Water_Particle->resetSystem();
                                         }
                                         playOnce("Pour_Water.mp3");
                                       }),
                                       progressTo(2.0f, 0), rotateTo(0.2f, 0), hide()));
    // The water rises from 0.3 s, shortly after the bottle's 0.2 s tilt, and the jug is revealed
    // at 3.0 s, the moment its pulse below begins.
    Bowl_Liquid->runAction(seq(delay(0.3f), progressTo(2.0f, 100), delay(0.7f),
                               call([this] { Jug_Liquid->setVisible(true); })));
    Scale_Action(3.0f, 1, Jug_Liquid, 0.15f, 1.0f, true);
    Hand_Indication_Show(5);
    praise(Bowl->getPosition(), 3.0f);
    Is_Tool_Picked = false;
    return;
  }

  if (stage == kJugPoured && touching(Spoon, Bowl)) {
    BG->setTag(kStirring);
    Spoon->setPosition(design_pos(519, 310));
    hideHand();
    if (!Progress_Back->isVisible()) Progress_Back->setVisible(true);
  }
}

void Fill_The_Bottle::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // The stirring sound stops whenever the finger is lifted.
  PopUp_Frame->stopAllActions();
  eng::Audio::get().stopEffect(Stir_Sound_Id);
  if (!Is_Tool_Picked) return;
  const int stage = BG->getTag();
  if (stage == kStart) {
    Water_Bottle->setTexture("FTB_Water_Bottle.png");
    Go_Home(Water_Bottle);
  } else if (stage == kJugPoured) {
    Spoon->setTexture("FTB_Spoon.png");
    Go_Home(Spoon);
  }
  // While stirring the spoon stays in the bowl and stays picked.
}

void Fill_The_Bottle::Go_Home(eng::Sprite* tool) {
  tool->runAction(easeIn(moveTo(0.15f, design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y)), 1.0f));
  Hand_Indication_Show(4);
  Is_Tool_Picked = false;
}

void Fill_The_Bottle::Progress_Complete() {
  Spoon->setVisible(false);
  Progress_Back->setVisible(false);
  Bowl->runAction(moveTo(0.2f, design_pos(Tool_Home_Pos.x, Tool_Home_Pos.y) + eng::Vec2{90, 170}));
  Bowl->setScale(0.75f);
  // The bottle kept opacity 254 from its first tap, so when it returns it cannot be tapped away
  // again.
  Bottle_Liquid->runAction(seq(delay(0.5f), show()));
  Scale_Action(0.5f, 1, Bottle_Liquid, 0.15f, 1.0f, true);
  Bottle_Cap->runAction(
      seq(delay(0.7f), call([] { playOnce("Tool_Exit.mp3"); }), moveTo(0.15f, Cap_Off_Pos)));
  Hand_Indication_Show(8);
}

void Fill_The_Bottle::Tool_Complete_Call() {
  scheduleOnce(
      "View_Done", [this] { View_Done(); }, 1.0f);
}

// Hands control back to the scene that pushed this one; in the shop, the waiting sequence then
// fills the bottle's place on the stand.
void Fill_The_Bottle::View_Done() { eng::Director::get().popScene(); }
