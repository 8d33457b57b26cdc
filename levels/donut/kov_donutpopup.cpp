/*
 * Runs the dough scene, where Tool_Step counts from 1 to 3 and Tool_Come() is what moves it on. A
 * touch picks up the tool of the step, or the raw donut in step 3, and Tool_Collider follows the
 * finger until it meets the target. The step method then takes the drag over by clearing
 * Is_Tool_Picked and plays a timed sequence, which for the first two steps ends in EndTool() and
 * then Tool_Come(). A release before the target goes through EndTool() alone and leaves the step
 * as it is.
 */
#include "levels/donut/kov_donutpopup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"
#include "levels/donut/kov_donutfrie_popup.h"

REGISTER_SCENE(KOV_DonutPopUp);

using namespace eng::a;

namespace {

// Out of reach of all targets, so a parked sprite cannot collide with anything on the screen.
const eng::Vec2 kParked{1e8f, 1e8f};

// File numbers start at 1: a count of 4 with "DVP_Belan_%d.png" gives DVP_Belan_1.png to
// DVP_Belan_4.png.
eng::Ptr<eng::Animation> frames(const char* format, int count, float seconds) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back(numbered(format, i));
  return eng::Animation::create(std::move(files), seconds);
}

}  // namespace

bool KOV_DonutPopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  setTag(1500);
  Tool_Step = 0;

  hnd_DonutPopup = SceneSkeleton::addHand(this, 20);
  stn_DonutPopup = SceneSkeleton::addPanel(this, 20);

  const float m = design_mean();
  auto sprite = [this, m](const std::string& image, eng::Vec2 pos, int z = 0) {
    auto* s = addChild(eng::Sprite::create(image), z);
    s->setPosition(pos);
    s->setScale(m);
    return s;
  };

  BG = addBackground(this, "DV_PBG.png");
  Popup_Frame = addChild(eng::Sprite::create("DV_popup.png"));
  Popup_Frame->setPosition(design_pos(512, 331));
  Popup_Frame->setScale(design_sx(), design_sy());

  Board = sprite("DVP_board.png", design_pos(525, 254));
  Dough = sprite("DVP_loat_1.png", design_pos(524, 272));
  Dough->setTag(1);
  Raw_Donut = sprite("DVP_DonutRaw.png", design_pos(529, 289));
  // Opacity is the lock on the raw donut: onTouchesBegan() lets it be picked only at 255, which it
  // reaches when the cutter has done its work.
  Raw_Donut->setOpacity(0);

  const eng::Vec2 toolPos[4] = {{}, {698, 524}, {709, 505}, {727, 497}};
  for (int t = 1; t <= 3; ++t) {
    Dough_Tool_Pos[t] = design_pos(toolPos[t].x, toolPos[t].y);
    Dough_Tool[t] = sprite(numbered("DVP_Tool_%d.png", t), Dough_Tool_Pos[t]);
    // Tools wait in place at scale 0, unlike those that slide in from the side, and Tool_Come()
    // grows them to design_mean().
    Dough_Tool[t]->setScale(0);
    Dough_Tool[t]->setVisible(false);
    Dough_Tool[t]->setTag(0);
  }

  Picked_Object = addChild(eng::Sprite::create(), 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Tool_Collider = sprite("CloseNormal.png", kParked, -10);

  Tool_Come();

  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// Hides the tool of the finished step, then counts up and shows the next. From 0 there is nothing
// to hide, so the first call in init() just brings tool 1. At 3 it returns, which keeps the step
// from running past the last tool.
void KOV_DonutPopUp::Tool_Come() {
  if (Tool_Step >= 3) return;
  if (Tool_Step > 0) {
    Dough_Tool[Tool_Step]->setScale(0);
    Dough_Tool[Tool_Step]->setVisible(false);
  }
  ++Tool_Step;
  Dough_Tool[Tool_Step]->runAction(seq(show(), easeIn(scaleTo(0.2f, design_mean()), 0.15f)));
  Tool_Indication(Tool_Step);
}

void KOV_DonutPopUp::Tool_Indication(int step) {
  Hand_Indication* hand = hnd_DonutPopup.get();
  if (!hand) return;
  hand->HideHand();
  eng::Node* what = nullptr;
  // Step 3 points at the raw donut because tool 3 is the plate it is carried to, not something to
  // pick up.
  if (step == 1 || step == 2) what = Dough_Tool[step];
  if (step == 3) what = Raw_Donut;
  if (what) hand->TapEffect(what->getPosition() + eng::Vec2{30, 0}, 0.2f, 1.2f, -1, 0);
}

// Points at the place to drop. In step 2 that is the raw donut, still transparent but already
// standing where the ring will be cut.
void KOV_DonutPopUp::Tool_Pick_Indication(int step) {
  Hand_Indication* hand = hnd_DonutPopup.get();
  if (!hand) return;
  hideHints(hand);
  eng::Node* target = nullptr;
  if (step == 1) target = Dough;
  if (step == 2) target = Raw_Donut;
  if (step == 3) target = Dough_Tool[3];
  if (!target) {
    Tool_Indication(Tool_Step);
    return;
  }
  hand->TapEffect(target->getPosition() + eng::Vec2{0, 30}, 0.2f, 1.2f, -1, -90);
}

bool KOV_DonutPopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (busy(Picked_Object)) return true;

  auto pick = [this](eng::Sprite* thing, const std::string& image) {
    PICK_SOUND();
    Tool_Pick_Indication(Tool_Step);
    Is_Tool_Picked = true;
    thing->setVisible(false);
    Tool_Collider->setScale(design_mean());
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setTexture(image);
  };

  if (Tool_Step >= 1 && Tool_Step <= 2) {
    // A hidden tool keeps its box, so visibility is checked too. If the tool is not hit, control
    // falls through to the raw donut, which has no test of the step and relies on its opacity.
    eng::Sprite* tool = Dough_Tool[Tool_Step];
    if (hits(tool, Touch_Location) && tool->isVisible()) {
      pick(tool, numbered("DVP_UseTool_%d.png", Tool_Step));
      return true;
    }
  }
  if (hits(Raw_Donut, Touch_Location) && Raw_Donut->getOpacity() == 255) {
    pick(Raw_Donut, "DVP_DonutRaw.png");
  }
  return true;
}

void KOV_DonutPopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (busy(Picked_Object) || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  if (Tool_Step == 1) Tool_1_Belan();
  if (Tool_Step == 2) Tool_2_DonutShap();
  if (Tool_Step == 3) Tool_3_Donut_to_Plate();
}

void KOV_DonutPopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // The flag is already false when the target was reached, so the sequence started there runs on
  // after the finger is lifted.
  if (!Is_Tool_Picked) return;
  // Dropped before the target: the thing flies back and the hint comes again.
  EndTool();
  runAction(seq(delay(0.3f), call([this] {
                  hideHints(hnd_DonutPopup.get());
                  Tool_Indication(Tool_Step);
                })));
}

void KOV_DonutPopUp::EndTool() {
  Is_Tool_Picked = false;
  hideHints(hnd_DonutPopup.get());
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  Tool_Collider->setPosition(kParked);
  PanalOut_SOUND();
  // From step 3 on the carried thing is the raw donut. Index 0 holds no sprite, so the null check
  // below covers a call before any tool has come.
  eng::Sprite* home = Tool_Step > 2 ? Raw_Donut : Dough_Tool[Tool_Step];
  if (!home) return;
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kParked)));
  home->runAction(seq(delay(0.2f), show()));
}

// Rolling is made of separate actions that run at the same time: the pin's frames, the dough
// getting flatter and five sounds at 0, 0.5, 1.0, 1.5 and 2.0 s. Tool_1_Belan() moves the pin
// meanwhile.
void KOV_DonutPopUp::Belan_Animation() {
  Picked_Object->runAction(repeat(animate(frames("DVP_Belan_%d.png", 4, 0.1f)), 10));
  Dough->runAction(animate(frames("DVP_loat_%d.png", 5, 0.5f)));
  Dough->runAction(
      repeat(seq(call([] { eng::Audio::get().playEffect("object out.mp3"); }), delay(0.5f)), 5));
}

void KOV_DonutPopUp::Tool_1_Belan() {
  // The collider sits right at the finger, while the tool's picture stands above it on its bottom
  // anchor. The finger and not the picture therefore decides when the target is reached.
  Tool_Collider->setPosition(Touch_Location);
  if (!Tool_Collider->getBoundingBox().intersectsRect(Dough->getBoundingBox())) return;
  if (auto* hand = hnd_DonutPopup.get()) hand->HideHand();
  Is_Tool_Picked = false;
  const eng::Vec2 low = design_pos(526, 192);
  const eng::Vec2 high = design_pos(521, 323);
  // The pin reaches the dough after 0.2 s and makes five strokes of 0.4 s, so EndTool() runs at
  // 2.2 s. It must come before Tool_Come(), because it needs Tool_Step to name the pin; the 0.5 s
  // between them lets the pin fly back before it is hidden.
  Picked_Object->runAction(seq(moveTo(0.2f, low), call([this] { Belan_Animation(); }),
                               repeat(seq(moveTo(0.2f, high), moveTo(0.2f, low)), 5),
                               call([this] { EndTool(); }), delay(0.5f),
                               call([this] { Tool_Come(); })));
}

void KOV_DonutPopUp::Tool_2_DonutShap() {
  Tool_Collider->setPosition(Touch_Location);
  if (!Tool_Collider->getBoundingBox().intersectsRect(Raw_Donut->getBoundingBox())) return;
  Hand_Indication* hand = hnd_DonutPopup.get();
  if (hand) hand->HideHand();
  Is_Tool_Picked = false;
  const float m = design_mean();
  // Moving, pressing to 0.8 of the size, holding and letting go take 0.2 + 0.4 + 0.5 + 0.4 = 1.5
  // s, and the next step comes at 2.0 s. Dough and ring finish their cross-fade at 1.2 s, so the
  // donut is at full opacity before step 3 asks for it.
  Picked_Object->runAction(seq(moveTo(0.2f, design_pos(528, 236)),
                               call([] { eng::Audio::get().playEffect("Shape_Click.mp3"); }),
                               easeIn(scaleTo(0.4f, m * 0.8f), 0.15f), delay(0.5f),
                               easeIn(scaleTo(0.4f, m), 0.15f), call([this] { EndTool(); }),
                               delay(0.5f), call([this] { Tool_Come(); })));
  Dough->runAction(seq(delay(0.2f), fadeOut(1.0f)));
  Raw_Donut->runAction(seq(delay(0.2f), fadeIn(1.0f)));
  if (hand) hand->Particle(Raw_Donut->getPosition(), 1.8f, false);
}

void KOV_DonutPopUp::Tool_3_Donut_to_Plate() {
  Tool_Collider->setPosition(Touch_Location);
  if (!Tool_Collider->getBoundingBox().intersectsRect(Dough_Tool[3]->getBoundingBox())) return;
  Hand_Indication* hand = hnd_DonutPopup.get();
  if (hand) hand->HideHand();
  Is_Tool_Picked = false;
  // EndTool() is left out here on purpose of the picture: the carried donut stays lying on the
  // plate for a second until the scene changes.
  Picked_Object->runAction(
      seq(moveTo(0.2f, design_pos(727, 455)), delay(1.0f), call([this] { Replace_FriePopup(); })));
  if (hand) hand->Particle(Dough_Tool_Pos[3], 0.2f, false);
}

void KOV_DonutPopUp::Replace_FriePopup() {
  eng::Director::get().replaceScene(
      eng::TransitionFade::create(0.5f, KOV_DonutFrie_PopUp::createScene()));
}
