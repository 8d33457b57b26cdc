/*
 * Builds the street once in init() and then turns taps into scene changes. The street and shop
 * builders place their sprites through add(), which converts design coordinates, and start endless
 * actions on some of them, so the scenery moves without any update code. shops_ is filled in level
 * order, index = level - 1, and onTouchBegan() relies on that to turn a hit into a level number. A
 * shop starts on press, the home button on release. Both share one lock, a delay run on bg_ that
 * isBusy() looks for, so bg_ must carry no other action.
 */
#include "menus/level_screen.h"

#include <string>
#include <vector>

#include "ads/brimlet.h"
#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/levels.h"
#include "common/scene_kit.h"
#include "common/skeleton.h"
#include "menus/main_screen.h"

using namespace eng::a;

REGISTER_SCENE(Level_screen_L);

namespace {

// The street's traffic runs between these two x positions.
constexpr float kLeftEdge = -200;
// Both edges are used as layer positions directly, while the cars' starting points go through
// design_pos().
constexpr float kRightEdge = 1200;

// Start of one car in design coordinates, its direction, and the seconds its first, partial
// crossing takes.
struct CarRun {
  double x, y;
  bool towardLeft;
  float firstRun;
};
// Row i belongs to the picture Car-(i+1).png, so reordering rows swaps cars. Within a direction,
// the farther a car starts from its edge, the longer its firstRun: leftbound, x = 951.9 gets 6 s
// and x = 131.6 gets 2 s.
constexpr CarRun kCars[6] = {
    {585.915466, 616.800415, true, 4},  {131.605499, 616.800415, true, 2},
    {951.887512, 618.000427, true, 6},  {274.028076, 607.200378, false, 6},
    {801.352234, 606.000366, false, 4}, {1005.070618, 606.000366, false, 2},
};

struct Spot {
  double x, y;
};

// An endless breath: down to 0.9 of the normal scale and back, half a second each way.
eng::Ptr<eng::Action> pulse(float mean) {
  // scaleTo() sets absolute scales, so `mean` has to be the scale add() gave the sprite; any other
  // value would make it jump in size on the first breath and stay there.
  return forever(seq(scaleTo(0.5f, 0.9f * mean), scaleTo(0.5f, mean)));
}

}  // namespace

eng::Ptr<eng::Scene> Level_screen_L::createScene() {
  return SceneSkeleton::createScene<Level_screen_L>();
}

eng::Ptr<Level_screen_L> Level_screen_L::create() { return eng::createNode<Level_screen_L>(); }

// Both axes get the same factor, so a picture keeps its proportions on any screen. The pointer
// returned is the one addChild() hands back; the members keep it merely to reach the sprite later.
eng::Sprite* Level_screen_L::add(const char* file, double x, double y, int z) {
  auto sprite = eng::Sprite::create(file);
  sprite->setPosition(design_pos(x, y));
  sprite->setScale(design_mean());
  return addChild(sprite, z);
}

bool Level_screen_L::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();

  // The donut level always starts from its first stage.
  DV_isSelectedItem = 1;

  hnd_LS = SceneSkeleton::addHand(this, 100);

  // The back key works as soon as input comes on.
  setKeyboardEnabled(true);

  buildStreet();
  buildCleaningShop();
  buildDressUpShop();
  buildMarketShop();
  buildReadyForMallShop();
  buildDonutShop();
  buildSpaShop();
  buildButtons();

  // Squeezes the whole layer, children included. Hit tests therefore take their point from
  // SceneSkeleton::touchPoint(), which is given this layer, and not from the raw touch.
  setScaleX(IPHONESCALE);

  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
  listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
  listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
  // A touch the system cancels takes the same path as a lifted finger.
  listener->onTouchCancelled = listener->onTouchEnded;
  addTouchListener(listener);

  // Input stays off for the first second. The buttons need 0.2 + 0.5 = 0.7 s to slide in, so they
  // are at rest before a tap can reach them. This also suspends the keyboard enabled above.
  Touch_Disable();
  scheduleOnce(
      "Touch_Enable", [this] { Touch_Enable(); }, 1.0f);
  return true;
}

void Level_screen_L::buildStreet() {
  bg_ = add("1 Bg.png", 512, 384);

  // Each car drives from its start to its edge, reappears at the other edge, and from then
  // on crosses the whole street every 9 s.
  for (int i = 0; i < 6; ++i) {
    const CarRun& run = kCars[i];
    eng::Sprite* car = add(numbered("Car-%d.png", i + 1).c_str(), run.x, run.y);
    cars_[i] = car;
    // Read back after add() has converted it, so that the moves below, which work in layer
    // coordinates, stay level.
    const float y = car->getPositionY();
    const eng::Vec2 edge{(run.towardLeft ? kLeftEdge : kRightEdge), y};
    const eng::Vec2 opposite{(run.towardLeft ? kRightEdge : kLeftEdge), y};
    // The first leg differs in length from the later ones, so it cannot be part of the loop. It
    // runs once and its last step starts the loop. The car is hidden during the 0.1 s jump back,
    // which makes a full round 9.1 s.
    car->runAction(seq(
        moveTo(run.firstRun, edge), hide(), moveTo(0.1f, opposite), show(),
        call([car, edge, opposite] {
          car->runAction(forever(seq(moveTo(9.0f, edge), hide(), moveTo(0.1f, opposite), show())));
        })));
  }

  streetLight_ = add("2 Street-Light-up.png", 512, 384);
  bgUp_ = add("3 Bg Up.png", 512, 384);
  wallGlass_ = add("4 Wall-Glass.png", 512, 384);
  object_ = add("Object.png", 512, 384);
}

void Level_screen_L::buildCleaningShop() {
  const float mean = design_mean();
  shops_[0] = add("Cleaning.png", 218.140732, 388.800323);

  cleaningLight_ = add("cleaning_Light-1.png", 294.760468, 459.600372);
  cleaningLight_->runAction(forever(
      animate(eng::Animation::create({"cleaning_Light-1.png", "cleaning_Light-2.png"}, 0.5f))));

  dust_[0] = add("Dust.png", 148.732254, 387.600342);
  dust_[1] = add("Dust.png", 210.929459, 368.40033);

  brush_[0] = add("Brush-1.png", 164.056213, 375.600311);
  brush_[0]->runAction(pulse(mean));
  brush_[1] = add("Brush-2.png", 284.844971, 374.40033);
  brush_[1]->runAction(pulse(mean));

  nailPolish_ = add("Nail-Polish.png", 138.816727, 357.600281);
  bottle_ = add("Bottle.png", 178.478745, 344.400299);

  // The broom sweeps to and fro and rocks while it goes.
  broom_ = add("Broom.png", 275.830902, 385.200287);
  // Pivot at 0.8 of the height, so the rocking below swings the lower end the most.
  broom_->setAnchorPoint({0.5f, 0.8f});
  const eng::Vec2 home = broom_->getPosition();
  broom_->runAction(forever(seq(moveTo(1.0f, design_pos(205.520996, 424.800354)), delay(1.0f),
                                moveTo(1.0f, home), delay(0.5f))));
  // Both loops last 3.5 s (1 + 1 + 1 + 0.5 and 1 + 0.8 + 1.7) and so stay in step: the rocking
  // falls between 1.0 and 1.8 s, within the pause at the far end. Changing a time in one loop
  // needs the same change in the other.
  broom_->runAction(forever(seq(delay(1.0f), rotateTo(0.2f, -10), rotateTo(0.2f, 0),
                                rotateTo(0.2f, 10), rotateTo(0.2f, 0), delay(1.7f))));
}

void Level_screen_L::buildDressUpShop() {
  const float mean = design_mean();
  shops_[1] = add("Dress-up.png", 519.211243, 439.200348);

  girls_[0] = add("Girl-1.png", 530.929565, 476.40033);
  girls_[1] = add("Girl-2.png", 582.309875, 420.000366);
  girls_[2] = add("Girl-3.png", 504.788727, 412.800323);

  shoes_[0] = add("Shoes-1.png", 447.999969, 433.200317);
  shoes_[0]->runAction(pulse(mean));
  shoes_[1] = add("Shoes-2.png", 447.098602, 480.000366);
  // A 3 s glimmer between opacity 130 and 255, with half a second of rest at either end.
  shoes_[1]->runAction(
      forever(seq(fadeTo(1.0f, 255), delay(0.5f), fadeTo(1.0f, 130), delay(0.5f))));

  dressUpText_ = add("dress_up_text.png", 518.309875, 440.40033);
}

void Level_screen_L::buildMarketShop() {
  shops_[2] = add("Market-veg-fruit.png", 822.084717, 372.000305);

  // The row chooses the picture and the column the copy: kVeg[1][2] is the third copy of
  // Veg-2.png, at (776.1, 441.6).
  constexpr Spot kVeg[3][3] = {
      {{727.436768, 343.200287}, {737.352234, 343.200287}, {747.169067, 343.200287}},
      {{754.478943, 439.200348}, {765.295837, 441.600342}, {776.112793, 441.600342}},
      {{854.535339, 402.000336}, {866.253723, 402.000336}, {876.169128, 402.000336}},
  };
  constexpr Spot kFruit[3][3] = {
      {{727.436768, 384.000336}, {738.253662, 386.400299}, {748.169067, 386.400299}},
      {{769.802917, 363.600281}, {778.816956, 362.40033}, {787.831116, 363.600281}},
      {{852.732605, 417.600342}, {862.648071, 417.600342}, {875.2677, 417.600342}},
  };
  for (int kind = 0; kind < 3; ++kind) {
    // Kept in a named string because c_str() is used in three add() calls and must stay valid
    // through all of them.
    const std::string file = numbered("Veg-%d.png", kind + 1);
    for (int i = 0; i < 3; ++i) veg_[kind][i] = add(file.c_str(), kVeg[kind][i].x, kVeg[kind][i].y);
  }
  for (int kind = 0; kind < 3; ++kind) {
    const std::string file = numbered("Fruit-%d.png", kind + 1);
    for (int i = 0; i < 3; ++i) {
      fruit_[kind][i] = add(file.c_str(), kFruit[kind][i].x, kFruit[kind][i].y);
    }
  }

  vegUp_ = add("veg-up.png", 821.183228, 373.200287);
  trolley_[0] = add("Trolley-1.png", 813.971863, 318.000305);
  trolley_[1] = add("Trolley-2.png", 743.662048, 318.000305);
  bag_ = add("Bag.png", 917.633972, 348.000305);

  vegyLight_ = add("vegy_Light.png", 917.633972, 348.000305);
  vegyLight_->runAction(forever(seq(show(), delay(1.5f), hide(), delay(0.5f))));

  vegyText_ = add("vegy_text.png", 822.084717, 372.000305);
}

void Level_screen_L::buildReadyForMallShop() {
  shops_[3] = add("Redy-for-mall-1.png", 216.337906, 141.600204);

  readyLight_ = add("ready_Light-1.png", 216.337906, 141.600204);
  readyLight_->runAction(
      forever(animate(eng::Animation::create({"ready_Light-1.png", "ready_Light-2.png"}, 0.3f))));

  ready1_ = add("ready_1.png", 218.140732, 134.400192);
  // The lift of 10 comes after the conversion to layer coordinates, so it does not grow or shrink
  // with the screen.
  ready1_->setPosition(ready1_->getPositionX(), ready1_->getPositionY() + 10);

  liner_[0] = add("Linner-1.png", 217.830872, 162.000229);
  liner_[1] = add("Linner-2.png", 191.09845, 163.200256);
  lipstick_ = add("Lipstick.png", 211.830872, 188.400192);
  tube_ = add("Tube.png", 243.380188, 164.400192);

  // The two pictures of the girls take turns, a second each.
  girlsTogether_ = add("Girls.png", 216.337906, 145.200241);
  // The loop begins with a wait, so without this both pictures would show during the first second.
  // After that the two loops, 2 s each with opposite steps, keep exactly one visible.
  girlsTogether_->setVisible(false);
  girlsTogether_->runAction(forever(seq(delay(1.0f), show(), delay(1.0f), hide())));
  girlsApart_ = add("Girls-1.png", 196.506927, 156.000229);
  girlsApart_->runAction(forever(seq(delay(1.0f), hide(), delay(1.0f), show())));

  book_ = add("Book.png", 140.619553, 105.600189);
  readyText_ = add("ready_Text.png", 216.337906, 141.600204);
}

void Level_screen_L::buildDonutShop() {
  shops_[4] = add("Dount.png", 521.014099, 174.000229);

  constexpr Spot kPlates[4] = {
      {585.915466, 171.60022},
      {518.309875, 111.600197},
      {466.929535, 169.200241},
      {525.521118, 216.000259},
  };
  for (int i = 0; i < 4; ++i) plates_[i] = add("donut_Plate.png", kPlates[i].x, kPlates[i].y);

  // The donuts wobble and hop one after another, each on its own plate.
  constexpr float kLead[4] = {0, 0.8f, 1.6f, 2.4f};
  // A round is lead + 0.8 s wobble + 0.5 s hop + trail, which gives 1.7, 3.8, 5.9 and 8.0 s. The
  // first hops follow each other 0.8 s apart; later the donuts drift out of that order, because
  // each loop repeats its own lead.
  constexpr float kTrail[4] = {0.4f, 1.7f, 3.0f, 4.3f};
  for (int i = 0; i < 4; ++i) {
    // The first two donuts get z 2, which keeps them in front of everything at z 0, including the
    // chair added after them.
    eng::Sprite* donut =
        add(numbered("donut_%d.png", i + 1).c_str(), kPlates[i].x, kPlates[i].y, i < 2 ? 2 : 0);
    donuts_[i] = donut;
    std::vector<eng::Ptr<eng::Action>> steps;
    if (kLead[i] > 0) steps.push_back(delay(kLead[i]));
    steps.push_back(rotateTo(0.2f, -10));
    steps.push_back(rotateTo(0.2f, 0));
    steps.push_back(rotateTo(0.2f, 10));
    steps.push_back(rotateTo(0.2f, 0));
    // The target is the donut's own position, so it lands where it took off and does not wander
    // over many rounds.
    steps.push_back(jumpTo(0.5f, donut->getPosition(), 50, 1));
    steps.push_back(delay(kTrail[i]));
    donut->runAction(forever(sequence(std::move(steps))));
  }

  donutChair_ = add("donut_Chair.png", 527.323914, 28.800135);
}

void Level_screen_L::buildSpaShop() {
  shops_[5] = add("Spa.png", 834.704346, 134.400192);
  spaBottle_[0] = add("Bottle-1.png", 883.380432, 218.400223);
  spaBottle_[1] = add("Bottle-2.png", 898.704346, 220.800217);
  pimple_ = add("Pimple.png", 840.112793, 171.60022);
  shower_ = add("Shower.png", 889.690247, 183.600235);
}

void Level_screen_L::buildButtons() {
  const float sx = design_sx();
  const float sy = design_sy();
  // The 30 is subtracted after scaling: with sy = 1 the buttons sit at 661, with sy = 2 at 1352.
  const float y = 691 * sy - 30;

  // Both slide in from the left; on a wide screen they end further left, and the layer's
  // squeeze brings them back on screen.
  auto home = eng::Sprite::create("KOV_btn_home.png");
  home->setPosition(-500, y);
  home->setScale(sx, sy);
  home_ = addChild(home);
  home_->runAction(seq(delay(0.2f), backOut(moveTo(0.5f, {61 * sx - IPHONEHEIGHT, y}))));

  auto more = eng::Sprite::create("KOV_btn_MoreGame.png");
  more->setPosition(-500, y);
  more->setScale(sx, sy);
  moreGames_ = addChild(more);
  moreGames_->runAction(seq(delay(0.2f), backOut(moveTo(0.5f, {181 * sx - IPHONEHEIGHT, y}))));
}

void Level_screen_L::Touch_Enable() { SceneSkeleton::touchEnable(this, true); }

void Level_screen_L::Touch_Disable() { SceneSkeleton::touchDisable(this, true); }

void Level_screen_L::Replace_MainScreen() {
  eng::Director::get().replaceScene(
      eng::TransitionFade::create(1.0f, KOV_Main_Screen::createScene()));
}

// True while a delay started by a shop or home tap is still running on bg_. An endless action on
// bg_ would lock the street for good.
bool Level_screen_L::isBusy() const { return bg_->getNumberOfRunningActions() > 0; }

bool Level_screen_L::onTouchBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);

  // More games does not end the tap: a shop front under the same point starts as well.
  if (moreGames_->getBoundingBox().containsPoint(touchPoint_)) {
    TAP_SOUND();
    Brimlet::showMoreApps();
  }
  // Still claims the touch while busy, so its end is delivered; onTouchEnded() makes its own check
  // of the lock.
  if (isBusy()) return true;

  for (int level = 1; level <= kShops; ++level) {
    eng::Sprite* shop = shops_[level - 1];
    // Fronts are tried in level order and the loop breaks after the first hit, so where two boxes
    // overlap the lower level wins.
    if (!shop->getBoundingBox().containsPoint(touchPoint_)) continue;
    // Taken before the ad and the level are started, so further taps on shops or home are ignored
    // meanwhile. It runs out after 10 s, or is lifted below when no scene comes back.
    bg_->runAction(delay(10.0f));
    TAP_SOUND();
    if (auto* hand = hnd_LS.get()) hand->Particle(shop->getPosition(), 0.1f, false);
    isSelectedLevel = level;
    Brimlet::showInterstitialAds();
    if (auto scene = createLevelScene(level)) {
      eng::Director::get().replaceScene(scene);
    } else {
      // A level that is not there yet starts nothing; the street stays usable.
      bg_->stopAllActions();
    }
    break;
  }
  return true;
}

void Level_screen_L::onTouchMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

void Level_screen_L::onTouchEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  // Just the point of release counts: a finger that came down elsewhere and lifts over the button
  // also goes home.
  if (!home_->getBoundingBox().containsPoint(touchPoint_) || isBusy()) return;

  Touch_Disable();
  BUTTON_TAPSOUND();
  home_->setOpacity(250);
  // Outlasts the 0.2 + 0.2 = 0.4 s press animation, at the end of which the scene is replaced.
  bg_->runAction(delay(0.5f));
  const float sx = design_sx();
  const float sy = design_sy();
  home_->runAction(seq(scaleTo(0.2f, 0.9f * sx, 0.9f * sy), scaleTo(0.2f, sx, sy),
                       call([this] { Replace_MainScreen(); }), fadeTo(0, 255)));
}

// Leaves at once, without the fade the home button uses. Touch_Disable() is what holds this back
// during the first second and after a tap on home.
void Level_screen_L::onKeyReleased(eng::Layer::KeyCode, eng::Event*) {
  eng::Director::get().replaceScene(KOV_Main_Screen::createScene());
}
