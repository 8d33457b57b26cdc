/*
 * Runs the shop level by the step number in Tool_Step: litter and goods share steps 1 and 2, the
 * tools take 3 to 7, and two taps on broken items finish it. One shared sprite, Picked_Object,
 * stands in for whatever is dragged; a touch dresses it, moves pass it to the method for the
 * current step, and EndTool takes it away when the finger lifts or a tool is done. Tags count
 * finished work, names record whether a panel is in or out, and a running action on a node serves
 * as a lock. Some steps open another scene on top.
 */
#include "levels/mall_cleaning/mall_cleaning_view.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(Mall_Cleaning_View);

using namespace eng::a;

namespace {

// Far enough away that no bounding box on screen can touch it; the idle drag sprite and the rub
// probe wait here.
const eng::Vec2 kParked{1e8f, 1e8f};

Hand_Indication* hand(int n) { return hnd_MallCleaning[n].get(); }

// Every tap hint of the shop: a pulsing hand, 0.2 s late, until it is hidden.
void tapHint(int n, eng::Vec2 point, int angle) {
  if (auto* h = hand(n)) h->TapEffect(point, 0.2f, 1.2f, -1, angle);
}

void hideHand(int n) {
  if (auto* h = hand(n)) h->HideHand();
}

void praise(eng::Vec2 point, float delay) {
  if (auto* h = hand(1)) h->Particle(point, delay, false);
}

bool touching(const eng::Node* a, const eng::Node* b) {
  return a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

// The right-edge tools wait this far right of their places (not scaled).
float toolOffset() { return 1000.0f - IPHONEHEIGHT; }

}  // namespace

bool Mall_Cleaning_View::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  Tool_Step = 1;

  for (int n = 1; n <= 5; ++n) hnd_MallCleaning[n] = SceneSkeleton::addHand(this, 20);
  stn_MallCleaning = SceneSkeleton::addPanel(this, 20);

  const float m = design_mean();
  auto sprite = [this, m](const std::string& image, eng::Vec2 pos, int z = 0) {
    auto* s = addChild(eng::Sprite::create(image), z);
    s->setPosition(pos);
    s->setScale(m);
    return s;
  };

  BG = addBackground(this, "MC_BG.png");
  // Has to come before the sprites, which read the position arrays it fills.
  Position_Methos();

  BG_Item_Light = sprite("MC_BG_Item_1_1.png", design_pos(100, 499));
  BG_Item_Light->setVisible(false);
  for (int i = 1; i <= 4; ++i)
    BG_Item[i] = sprite(numbered("MC_BG_Item_%d.png", i), BG_Item_Pos[i]);

  // One loop over j, so that the groups are drawn interleaved in this order.
  for (int j = 1; j <= 6; ++j) {
    Dirt_Object[j] = sprite(numbered("MC_Dirt_Object_%d.png", j), Dirt_Object_Pos[j]);
    // The tag of a group's first sprite doubles as its counter (thrown, placed, cleaned), so it
    // must start at 0, not at the engine's default of -1.
    Dirt_Object[j]->setTag(0);
    if (j <= 2) {
      Broom_Dust[j] = sprite("MC_broomdust.png", Broom_Dust_Pos[j]);
      Broom_Dust[j]->setTag(0);
      Water_Puddle[j] = sprite("MC_water.png", Water_Puddle_Pos[j]);
      Water_Puddle[j]->setTag(0);
    }
    if (j <= 4) {
      Wall_Dirt[j] = sprite(numbered("MC_WallDirt_Object_%d.png", j), Wall_Dirt_Pos[j]);
      Wall_Dirt[j]->setTag(0);
    }
    if (j <= 5) {
      Stand_Object[j] = sprite(numbered("MC_StandObject_%d_1.png", j), Stand_Object_Pos[j]);
      // The empty place on the stand shows only while its item is carried or once it has been put
      // there.
      Stand_Object[j]->setVisible(false);
      Stand_Object[j]->setTag(0);
      Stand_Item_Floor[j] =
          sprite(numbered("MC_StandItem_Floor_%d.png", j), Stand_Item_Floor_Pos[j]);
    }
  }

  DustBin_Back = sprite("MC_DustBinBack.png", design_pos(1500, 118));
  DustBin_Back->setName("OUT");
  // Back at z 0 and front at z 4 leave room for a thrown item at z 3 to drop between them.
  DustBin_Front = sprite("MC_DustBinFront.png", design_pos(1500, 118), 4);

  for (int t = 1; t <= 5; ++t) {
    Cleaning_Tool[t] = sprite(numbered("MC_Tool_%d.png", t), Cleaning_Tool_Pos[t]);
    // Waits to the right; Cleaning_Tool_Pos stays the place where CleaningTool_Come will bring it,
    // since that moves by the same offset.
    Cleaning_Tool[t]->setPosition(Cleaning_Tool_Pos[t] + eng::Vec2{toolOffset(), 0});
  }

  Progress_Back = addChild(eng::Sprite::create("MC_Progress_Back.png"));
  Progress_Back->setPosition(design_pos(-557, 612));
  Progress_Back->setName("OUT");
  if (auto bar = eng::ProgressTimer::create(eng::Sprite::create("MC_Progress_Front.png"))) {
    const eng::Size frame = Progress_Back->getContentSize();
    bar->setPosition({frame.width / 2, frame.height / 2});
    bar->setMidpoint({1.0f, 0.0f});
    bar->setBarChangeRate({0.0f, 1.0f});
    bar->setPercentage(0);
    Progress_Bar = Progress_Back->addChild(bar);
  }

  Picked_Object = addChild(eng::Sprite::create(), 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  if (auto dust = eng::ParticleSystem::create("Mob_Dust_Particle.plist")) {
    dust->setPosition({85, 30});
    dust->stopSystem();
    Dust_Particle = Picked_Object->addChild(dust, -1);
  }
  Tool_Collider = sprite("CloseNormal.png", kParked, -10);

  Tool_Indication(1);

  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .withKeyboard = true, .keyBackAfter = 2.0f});
  return true;
}

void Mall_Cleaning_View::Position_Methos() {
  const double items[][2] = {{99, 499}, {933, 467}, {346, 278}, {855, 564}};
  const double dirt[][2] = {{590, 318}, {818, 304}, {575, 233}, {765, 246}, {450, 242}, {937, 293}};
  const double dust[][2] = {{287, 137}, {695, 130}};
  const double puddles[][2] = {{920, 228}, {406, 67}};
  const double wall[][2] = {{658, 499}, {149, 307}, {55, 112}, {65, 410}};
  const double stand[][2] = {{79, 230}, {323, 434}, {206, 511}, {463, 589}, {454, 437}};
  const double floor[][2] = {{443, 174}, {701, 326}, {469, 316}, {281, 211}, {681, 230}};
  const double tools[][2] = {{932, 311}, {908, 272}, {912, 104}, {931, 128}, {915, 107}};
  // The tables start at 0 and the member arrays at 1, so items[0] = (99, 499) becomes
  // BG_Item_Pos[1].
  for (int i = 0; i < 4; ++i) BG_Item_Pos[i + 1] = design_pos(items[i][0], items[i][1]);
  for (int i = 0; i < 6; ++i) Dirt_Object_Pos[i + 1] = design_pos(dirt[i][0], dirt[i][1]);
  for (int i = 0; i < 2; ++i) Broom_Dust_Pos[i + 1] = design_pos(dust[i][0], dust[i][1]);
  for (int i = 0; i < 2; ++i) Water_Puddle_Pos[i + 1] = design_pos(puddles[i][0], puddles[i][1]);
  for (int i = 0; i < 4; ++i) Wall_Dirt_Pos[i + 1] = design_pos(wall[i][0], wall[i][1]);
  for (int i = 0; i < 5; ++i) Stand_Object_Pos[i + 1] = design_pos(stand[i][0], stand[i][1]);
  for (int i = 0; i < 5; ++i) Stand_Item_Floor_Pos[i + 1] = design_pos(floor[i][0], floor[i][1]);
  for (int i = 0; i < 5; ++i) Cleaning_Tool_Pos[i + 1] = design_pos(tools[i][0], tools[i][1]);
}

// ---- touch routing ----------------------------------------------------------------------

bool Mall_Cleaning_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // Nothing is picked while a drop or a snap-back plays.
  if (busy(Picked_Object)) return true;

  // Hides the original and dresses the shared sprite as it. The tag keeps the index of the litter
  // or goods, which Tool_2_ObjTo_Stand and EndTool need later; tools pass 0 and leave the tag
  // alone, as they are found through Tool_Step.
  auto pick = [this](eng::Sprite* from, int k, const std::string& image) {
    PICK_SOUND();
    Is_Tool_Picked = true;
    from->setVisible(false);
    Tool_Collider->setScale(design_mean());
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    Picked_Object->setRotation(0);
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setLocalZOrder(5);
    if (k > 0) Picked_Object->setTag(k);
    Picked_Object->setTexture(image);
  };

  // Litter and goods may be taken in any order, so the thing touched decides between steps 1 and
  // 2. Once all eleven are hidden the loop finds nothing and the tool steps below get the touch.
  for (int k = 1; k <= 6; ++k) {
    if (Dirt_Object[k]->isVisible() && hits(Dirt_Object[k], Touch_Location)) {
      unschedule("Floor_Object_Indication");
      hideHand(1);
      Tool_Step = 1;
      pick(Dirt_Object[k], k, numbered("MC_Dirt_Object_%d.png", k));
      Tool_Pick_Indication(1);
      if (DustBin_Back->getName() == "OUT") DustBinCome();
      return true;
    }
    if (k <= 5 && Stand_Item_Floor[k]->isVisible() && hits(Stand_Item_Floor[k], Touch_Location)) {
      unschedule("Floor_Object_Indication");
      hideHand(1);
      Tool_Step = 2;
      pick(Stand_Item_Floor[k], k, numbered("MC_StandObject_%d.png", k));
      Stand_Object[k]->setVisible(true);
      Tool_Pick_Indication(2);
      if (DustBin_Back->getName() == "IN") DustBinOut();
      return true;
    }
  }

  const int s = Tool_Step;
  if (s >= 3 && s <= 7) {
    eng::Sprite* tool = Cleaning_Tool[s - 2];
    if (!hits(tool, Touch_Location)) return true;
    pick(tool, 0, numbered("MC_Tool_%d.png", s - 2));
    if (s == 4) Picked_Object->setAnchorPoint({0.5f, 0.5f});
    if (s == 3) {
      Picked_Object->setAnchorPoint({0.5f, 0.5f});
      Picked_Object->runAction(
          forever(seq(delay(0.2f), call([this] { Picked_Object->setTexture("MC_Tool_1_1.png"); }),
                      delay(0.2f), call([this] { Picked_Object->setTexture("MC_Tool_1.png"); }))));
      if (Dust_Particle) Dust_Particle->resetSystem();
    }
    if (s != 7) Progres_BarCome();
    Tool_Pick_Indication(s);
  } else if (s == 8 && hits(BG_Item[1], Touch_Location)) {
    TAP_SOUND();
    hideHand(1);
    // The 1.0 s delay does nothing but make the sprite busy, so taps are ignored past the 0.7 s at
    // which Tool_8_LightRepair moves the step on.
    Picked_Object->runAction(delay(1.0f));
    // Without the lamp popup in this build the lamp counts as repaired at once.
    Push_PopUp("MC_Lamp_Repair_PopUp", 0.5f);
    scheduleOnce(
        "Tool_8_LightRepair", [this] { Tool_8_LightRepair(); }, 0.7f);
  } else if (s == 9 && hits(BG_Item[2], Touch_Location)) {
    TAP_SOUND();
    hideHand(1);
    Picked_Object->runAction(delay(1.0f));
    // Without the machine popup in this build the machine counts as repaired at once.
    Push_PopUp("MC_MachineClean_PopUp", 0.5f);
    scheduleOnce(
        "Tool_9_MachineRepaired", [this] { Tool_9_MachineRepaired(); }, 0.7f);
  }
  return true;
}

void Mall_Cleaning_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // Cleared by a successful drop, so the rest of the same drag cannot trigger the step again.
  if (!Is_Tool_Picked) return;
  // The mop's own frame animation does not count as busy.
  if (Tool_Step != 3 && busy(Picked_Object)) return;
  Picked_Object->setPosition(Touch_Location);
  switch (Tool_Step) {
    case 1:
      Tool_1_ObjTo_DustBin();
      break;
    case 2:
      Tool_2_ObjTo_Stand();
      break;
    case 3:
      Tool_3_MobCleaning();
      break;
    case 4:
      Tool_4_WaterCleaning();
      break;
    case 5:
      Tool_5_WallCleaning();
      break;
    case 6:
      Tool_6_TowelClean();
      break;
    case 7:
      Tool_7_Hammer();
      break;
    default:
      break;
  }
}

void Mall_Cleaning_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // After a successful drop the flag is already false, so the drop's own sequence runs on
  // undisturbed.
  if (!Is_Tool_Picked) return;
  // Let go before the target: back to where it came from, the resting hint soon after.
  Picked_Object->stopAllActions();
  EndTool();
  // 15 is no step and falls to the default, which shows the resting hint for Tool_Step. Waiting
  // 0.3 s lets the 0.2 s snap-back end, so the item is visible again when the hint looks for it.
  runAction(seq(delay(0.3f), call([this] { Tool_Pick_Indication(15); })));
}

bool Mall_Cleaning_View::Push_PopUp(const char* className, float fade) {
  // An unregistered name or a factory that yields nothing gives false; the callers here ignore the
  // result and carry on with their timed steps. On success this scene stays below the new one on
  // the stack.
  auto factory = eng::registry::findScene(className);
  if (!factory) return false;
  auto scene = factory();
  if (!scene) return false;
  eng::Director::get().pushScene(eng::TransitionFade::create(fade, scene));
  return true;
}

// ---- phase 1: litter and goods ---------------------------------------------------------

void Mall_Cleaning_View::Tool_1_ObjTo_DustBin() {
  if (touching(Picked_Object, DustBin_Back)) {
    hideHand(1);
    Is_Tool_Picked = false;
    PanalCome_SOUND();
    const eng::Vec2 over = design_pos(936, 250) + eng::Vec2{IPHONEHEIGHT, 0};
    const eng::Vec2 inside = design_pos(936, 130) + eng::Vec2{IPHONEHEIGHT, 0};
    // The item goes above the bin, then drops behind its front at z 3. The closing delay keeps the
    // sprite busy for 1.4 s in all, so nothing new is picked meanwhile.
    Picked_Object->runAction(
        seq(moveTo(0.2f, over), call([this] { Picked_Object->setLocalZOrder(3); }),
            together(moveTo(0.2f, inside), rotateBy(0.2f, 360)), place(kParked), delay(1.0f)));
    praise(DustBin_Back->getPosition(), 0.3f);
    Dirt_Object[1]->setTag(Dirt_Object[1]->getTag() + 1);
    // The sixth piece sends the bin away at 0.4 s, just when the item has finished falling (0.2 +
    // 0.2).
    if (Dirt_Object[1]->getTag() >= 6)
      scheduleOnce(
          "DustBinOut", [this] { DustBinOut(); }, 0.4f);
    scheduleOnce(
        "Floor_Object_Indication", [this] { Floor_Object_Indication(); }, 2.0f);
  }
  // Six pieces of litter and five goods can be finished in either order, so both drop methods make
  // this test and whichever comes last starts the tools.
  if (Dirt_Object[1]->getTag() >= 6 && Stand_Object[1]->getTag() >= 5) {
    Tool_Step = 3;
    CleaningTool_Come(1, 0.5f);
  }
}

void Mall_Cleaning_View::Tool_2_ObjTo_Stand() {
  const int k = Picked_Object->getTag();
  if (k >= 1 && k <= 5 && touching(Picked_Object, Stand_Object[k])) {
    hideHand(1);
    Is_Tool_Picked = false;
    eng::Sprite* place_ = Stand_Object[k];
    auto fill = [place_, k] { place_->setTexture(numbered("MC_StandObject_%d.png", k)); };
    if (k == 5) {
      // The bottle is filled first; the rest of this sequence runs once that scene closes.
      Picked_Object->runAction(seq(moveTo(0.2f, place_->getPosition()), delay(0.6f), call(fill),
                                   place(kParked), delay(1.0f)));
      praise(place_->getPosition(), 0.9f);
      Push_PopUp("Fill_The_Bottle", 0.3f);
    } else {
      Picked_Object->runAction(
          seq(moveTo(0.2f, place_->getPosition()), call(fill), place(kParked), delay(1.0f)));
      praise(place_->getPosition(), 0.3f);
    }
    // The hand shows what is left on the floor; after the bottle this timer waits under the
    // bottle scene and runs out soon after it closes.
    scheduleOnce(
        "Floor_Object_Indication", [this] { Floor_Object_Indication(); }, 2.0f);
    Stand_Object[1]->setTag(Stand_Object[1]->getTag() + 1);
  }
  if (Dirt_Object[1]->getTag() >= 6 && Stand_Object[1]->getTag() >= 5) {
    Tool_Step = 3;
    CleaningTool_Come(1, 0.5f);
  }
}

void Mall_Cleaning_View::DustBinCome() {
  PanalCome_SOUND();
  const eng::Vec2 in = design_pos(940, 118) + eng::Vec2{IPHONEHEIGHT, 0};
  DustBin_Back->stopAllActions();
  DustBin_Front->stopAllActions();
  DustBin_Back->runAction(moveTo(0.2f, in));
  DustBin_Front->runAction(moveTo(0.2f, in));
  DustBin_Back->setName("IN");
}

void Mall_Cleaning_View::DustBinOut() {
  PanalOut_SOUND();
  const eng::Vec2 out = design_pos(1500, 118);
  DustBin_Back->stopAllActions();
  DustBin_Front->stopAllActions();
  DustBin_Back->runAction(moveTo(0.2f, out));
  DustBin_Front->runAction(moveTo(0.2f, out));
  DustBin_Back->setName("OUT");
}

// Ends a drag, whether the finger lifted or the job is done, and picks the destination from
// Tool_Step. After a release that is where the item came from. After a finished rub Tool_Step has
// already advanced, so the sprite flies to the next tool, which still waits at the right; the
// hammer calls this before its step changes and goes to its own place.
void Mall_Cleaning_View::EndTool() {
  Is_Tool_Picked = false;
  for (int n = 1; n <= 5; ++n) hideHints(hand(n));
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  Tool_Collider->setPosition(kParked);
  if (Dust_Particle) Dust_Particle->stopSystem();
  PanalOut_SOUND();

  eng::Sprite* home = nullptr;
  const int k = Picked_Object->getTag();
  if (Tool_Step == 1 && k >= 1 && k <= 6) home = Dirt_Object[k];
  if (Tool_Step == 2 && k >= 1 && k <= 5) {
    home = Stand_Item_Floor[k];
    Stand_Object[k]->setVisible(false);
  }
  if (Tool_Step >= 3 && Tool_Step <= 7) home = Cleaning_Tool[Tool_Step - 2];
  if (!home) return;
  // The flight and the wait both take 0.2 s, so the original reappears as the shared sprite is
  // parked.
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kParked)));
  home->runAction(seq(delay(0.2f), show()));
}

// ---- hints ------------------------------------------------------------------------------

void Mall_Cleaning_View::Tool_Indication(int step) {
  for (int n = 1; n <= 5; ++n) hideHand(n);
  if (step == 1) {
    if (Dirt_Object[1]->isVisible())
      tapHint(1, Dirt_Object[1]->getPosition() + eng::Vec2{30, 0}, 0);
    else
      Floor_Object_Indication();
  } else if (step >= 3 && step <= 7) {
    tapHint(1, Cleaning_Tool[step - 2]->getPosition(), 0);
  } else if (step == 8) {
    tapHint(1, design_pos(106, 574), 0);
  } else if (step == 9) {
    tapHint(1, BG_Item[2]->getPosition() + eng::Vec2{0, 30}, -90);
  }
}

void Mall_Cleaning_View::Floor_Object_Indication() {
  // Litter comes first: while fewer than six pieces are thrown, the first one still visible gets
  // the hand, then the goods. A carried or used item is hidden and so skipped.
  if (Dirt_Object[1]->getTag() <= 5) {
    for (int j = 1; j <= 6; ++j) {
      if (!Dirt_Object[j]->isVisible()) continue;
      tapHint(1, Dirt_Object[j]->getPosition() + eng::Vec2{30, 0}, 0);
      return;
    }
  } else if (Stand_Object[1]->getTag() < 5) {
    for (int j = 1; j <= 5; ++j) {
      if (!Stand_Item_Floor[j]->isVisible()) continue;
      tapHint(1, Stand_Item_Floor[j]->getPosition() + eng::Vec2{30, 0}, 0);
      return;
    }
  } else {
    unschedule("Floor_Object_Indication");
  }
}

void Mall_Cleaning_View::Tool_Pick_Indication(int step) {
  for (int n = 1; n <= 5; ++n) hideHints(hand(n));
  const eng::Vec2 up{0, 30};
  // A cleaned spot has opacity 0 and gets no hand, so a tool picked up again is shown just the
  // work left.
  auto at = [up](int n, eng::Sprite* target) {
    if (target->getOpacity() != 0) tapHint(n, target->getPosition() + up, -90);
  };
  switch (step) {
    case 1:
      tapHint(1, design_pos(940, 118 + 50) + eng::Vec2{IPHONEHEIGHT, 0}, -90);
      break;
    case 2: {
      const int k = Picked_Object->getTag();
      if (k >= 1 && k <= 5) tapHint(1, Stand_Object[k]->getPosition() + up, -90);
      break;
    }
    case 3:
      at(1, Broom_Dust[1]);
      at(2, Broom_Dust[2]);
      break;
    case 4:
      at(1, Water_Puddle[1]);
      at(2, Water_Puddle[2]);
      break;
    case 5:
      at(1, BG_Item[4]);
      break;
    case 6:
      for (int n = 1; n <= 4; ++n) at(n, Wall_Dirt[n]);
      break;
    case 7:
      tapHint(1, BG_Item[3]->getPosition() + up, -90);
      break;
    default:
      Tool_Indication(Tool_Step);
      break;
  }
}

// ---- phase 2: the tools -----------------------------------------------------------------

void Mall_Cleaning_View::CleaningTool_Come(int tool, float seconds) {
  PanalCome_SOUND();
  const int s = Tool_Step;
  Cleaning_Tool[tool]->runAction(
      seq(moveBy(seconds, {-toolOffset(), 0}), call([this, s] { Tool_Indication(s); })));
}

void Mall_Cleaning_View::CleaningTool_Out(int tool, float seconds) {
  PanalOut_SOUND();
  Cleaning_Tool[tool]->runAction(moveBy(seconds, {toolOffset(), 0}));
}

void Mall_Cleaning_View::Progres_BarCome() {
  // Picking up the same tool again finds the bar already in and returns here, so its progress
  // survives a lifted finger.
  if (Progress_Back->getName() != "OUT") return;
  playOnce("Panel_Entry.mp3");
  Progress_Back->stopAllActions();
  Progress_Back->setName("IN");
  // A tool picked the moment it arrives can stop the last tool's bar on its way out before
  // it was emptied: every tool starts with an empty bar.
  if (Progress_Bar) Progress_Bar->setPercentage(0);
  Progress_Back->runAction(backOut(moveTo(0.2f, design_pos(950, 612))));
}

void Mall_Cleaning_View::Progres_BarOut() {
  if (Progress_Back->getName() != "IN") return;
  Progress_Back->stopAllActions();
  Progress_Back->setName("OUT");
  // The name is OUT at once, but the bar leaves after 1.0 s and is emptied only when the slide
  // ends; Progres_BarCome may cut this short.
  Progress_Back->runAction(
      seq(delay(1.0f), backIn(moveTo(0.2f, design_pos(1500, 612))), call([this] {
            if (Progress_Bar) Progress_Bar->setPercentage(0);
          })));
}

// Shared by steps 3 to 6. A touched target loses opacityStep per rub: from 255 with a step of 6,
// 35 rubs bring it to 45, which is not above 50, so it snaps to 0 and is counted. With the 0.05 s
// gate that takes at least 1.75 s.
void Mall_Cleaning_View::Rub(const RubTool& tool) {
  Tool_Collider->setPosition(Touch_Location + eng::Vec2{0, tool.probeDy});
  // One rub per bar fill (0.05 s), however fast the finger moves.
  if (!Progress_Bar || busy(Progress_Bar)) return;
  for (int n = 1; n <= tool.count; ++n) {
    eng::Sprite* dirt = tool.targets[n];
    // A target still above 50 after a rub keeps its opacity and any other becomes 0, so 40 or less
    // means finished. The test also keeps the subtraction from wrapping below 0 with steps of 6 or
    // 8.
    if (!touching(Tool_Collider, dirt) || dirt->getOpacity() <= 40) continue;
    // The background's delay holds the sound back for soundLock seconds, so the clip is not
    // restarted at each rub.
    if (!busy(BG)) {
      if (tool.dust && Dust_Particle) Dust_Particle->resetSystem();
      BG->runAction(delay(tool.soundLock));
      playOnce(tool.sound);
    }
    hideHand(tool.handPerTarget ? n : 1);
    dirt->setOpacity(static_cast<uint8_t>(dirt->getOpacity() - tool.opacityStep));
    const float now = Progress_Bar->getPercentage();
    Progress_Bar->runAction(progressFromTo(0.05f, now, now + tool.progressStep));
    if (dirt->getOpacity() <= 50) {
      praise(dirt->getPosition(), 0.1f);
      dirt->setOpacity(0);
      if (tool.counter) tool.counter->setTag(tool.counter->getTag() + 1);
    }
  }
  const bool done =
      tool.counter ? tool.counter->getTag() >= tool.doneAt : tool.targets[1]->getOpacity() == 0;
  if (!done) return;
  Picked_Object->stopAllActions();
  // With the flag cleared, lifting the finger no longer stops the sequence queued below.
  Is_Tool_Picked = false;
  // For step 3, tool 1 leaves after 0.5 s and tool 2 arrives after 0.8 s. CleaningTool_Come reads
  // Tool_Step then, by which time it has been raised below.
  const int out = tool.step - 2;
  const int in = tool.step - 1;
  // EndTool runs a frame later, when the step has already moved on.
  Picked_Object->runAction(seq(call([this] { EndTool(); }), delay(0.5f),
                               call([this, out] { CleaningTool_Out(out, 0.2f); }), delay(0.3f),
                               call([this, in] { CleaningTool_Come(in, 0.2f); })));
  Tool_Step += 1;
  Progres_BarOut();
}

void Mall_Cleaning_View::Tool_3_MobCleaning() {
  // Two targets of 35 rubs at 1.5 give 105, enough to fill the bar by the time both are clean. The
  // probe sits 200 below the finger.
  Rub({3, -200, Broom_Dust, 2, true, "dust_brush (2).mp3", 0.55f, true, 6, 1.5f, Broom_Dust[1], 2});
}

void Mall_Cleaning_View::Tool_4_WaterCleaning() {
  Rub({4, -200, Water_Puddle, 2, true, "WaterClean.mp3", 3.37f, false, 6, 1.5f, Water_Puddle[1],
       2});
}

void Mall_Cleaning_View::Tool_5_WallCleaning() {
  // BG_Item + 3 makes targets[1] the fourth item, since Rub counts from 1. Steps of 8 need 26 rubs
  // (255 - 208 = 47), and 26 x 4 = 104 fills the bar.
  Rub({5, 100, BG_Item + 3, 1, false, "cream apply.mp3", 1.59f, false, 8, 4.0f, nullptr, 0});
}

void Mall_Cleaning_View::Tool_6_TowelClean() {
  Rub({6, 100, Wall_Dirt, 4, true, "MP_towelRub.mp3", 0.79f, false, 8, 1.0f, Wall_Dirt[1], 4});
}

void Mall_Cleaning_View::Tool_7_Hammer() {
  if (!touching(Picked_Object, BG_Item[3])) return;
  Is_Tool_Picked = false;
  hideHand(1);
  // Lasts 1.0 s. EndTool runs at 0.2 s while Tool_Step is still 7, so the hammer goes home before
  // it is moved out at 0.7 s.
  Picked_Object->runAction(seq(moveTo(0.2f, BG_Item_Pos[3]), call([this] { EndTool(); }),
                               delay(0.5f), call([this] { CleaningTool_Out(5, 0.2f); }),
                               delay(0.3f)));
  // Without the floor popup in this build the tile counts as mended at once.
  Push_PopUp("MC_Floor_Repair_PopUp", 0.3f);
  BG_Item[3]->runAction(seq(delay(1.0f), hide(), call([this] { Tool_8_LightRepairStart(); })));
  praise(BG_Item_Pos[3], 1.0f);
}

// ---- phase 3: the repairs ---------------------------------------------------------------

void Mall_Cleaning_View::Tool_8_LightRepairStart() {
  Tool_Step += 1;
  Tool_Indication(8);
}

void Mall_Cleaning_View::Tool_8_LightRepair() {
  BG_Item_Light->setVisible(true);
  praise(BG_Item_Light->getPosition(), 0.2f);
  BG_Item[1]->setTexture("MC_BG_Item_1_2.png");
  // Raised before the hint is shown; from step 9 on the machine, no longer the lamp, answers a
  // tap.
  Tool_Step += 1;
  Tool_Indication(9);
}

void Mall_Cleaning_View::Tool_9_MachineRepaired() {
  praise(BG_Item[2]->getPosition(), 0.2f);
  BG_Item[2]->setTexture("MC_BG_Item_2_1.png");
  // Step 10 matches no branch in the touch handlers, so further taps on the shop start nothing.
  Tool_Step += 1;
  if (auto* panel = stn_MallCleaning.get()) panel->Level_Complatestn();
  runAction(seq(delay(0.2f), call([] {
                  if (auto* h = hand(1)) h->Particle({512, 384}, 0.2f, true);
                })));
}
