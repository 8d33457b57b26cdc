/*
 * Runs a lamp repair in four steps: sweep up broken glass, weld a crack, fit a lamp, tap a switch.
 * For each step Tool_Come slides a tool in, the touch handlers let Picked_Object carry it, and the
 * step's routine ends by queuing Tool_Out, which raises Tool_Step, and then Tool_Come for the next
 * one. State sits in the sprites: the opacity of the glass and of the crack, the tag of
 * Glass_Part[1] as a counter, and the names "IN" and "OUT" for the pan and the progress panel.
 * Delay actions on BG and Picked_Object serve as locks.
 */
#include "levels/mall_cleaning/mc_lamp_repair_popup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(MC_Lamp_Repair_PopUp);

using namespace eng::a;

namespace {

// Off-screen parking spot for the drag sprite and the probe, out of reach of the contact tests.
constexpr eng::Vec2 kAway{100000000, 100000000};

Hand_Indication* hand() { return hnd_MCLightRepair.get(); }

}  // namespace

bool MC_Lamp_Repair_PopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  Tool_Step = 1;
  hnd_MCLightRepair = SceneSkeleton::addHand(this, 20);
  stn_MCLightRepair = SceneSkeleton::addPanel(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "MC_PopUp_bg.png");
  PopUp_Frame = add("MC_LRP_popup.png", design_pos(601, 330));
  Light = add("MC_LRP_light.png", design_pos(577, 532));
  Light_Crack = add("MC_LRP_light_creke.png", design_pos(577, 532));
  Lamp_Fitted = add("MC_LRP_Lamp_Fited.png", design_pos(598, 458));
  // Stays hidden until the lamp is fitted, but its box already serves as the drop target in step
  // 3.
  Lamp_Fitted->setVisible(false);
  Lamp_On = add("MC_LRP_Lamp_ON.png", design_pos(592, 377));
  Lamp_On->setOpacity(0);
  Dust_Pan = add("MC_LRP_spadi.png", design_pos(1500, 215));
  // The name records whether the pan has been called in, so it slides in once.
  Dust_Pan->setName("OUT");
  const eng::Vec2 glass[] = {{662, 107}, {528, 98}, {485, 155}, {608, 180}, {533, 221}};
  for (int i = 1; i <= 5; ++i) {
    Glass_Part[i] =
        add(numbered("MC_LRP_Gladd_Part_%d.png", i), design_pos(glass[i - 1].x, glass[i - 1].y));
    // Piece 1's tag counts the swept pieces. Opacity tracks each piece: 255 scattered, 254 on the
    // pile, 253 in the pan.
    Glass_Part[i]->setTag(0);
  }
  const eng::Vec2 tools[] = {{361, 292}, {811, 268}, {434, 175}, {608, 246}};
  for (int t = 1; t <= 4; ++t) {
    Lamp_Tool_Pos[t] = design_pos(tools[t - 1].x, tools[t - 1].y);
    Lamp_Tool[t] = add(numbered("MC_LRP_Tool_%d.png", t), Lamp_Tool_Pos[t]);
    // Off the screen on the side each tool comes from.
    Lamp_Tool[t]->setPosition({(t == 1 || t == 3) ? -400.0f : 1500.0f, Lamp_Tool_Pos[t].y});
  }
  Progress_Back = add("MC_Progress_Back.png", design_pos(1500, 484));
  Progress_Back->setScale(1);
  Progress_Back->setName("OUT");
  const eng::Size back = Progress_Back->getContentSize();
  // As a child of the panel, the bar slides in and out with it.
  Progress_Bar = Progress_Back->addChild(
      eng::ProgressTimer::create(eng::Sprite::create("MC_Progress_Front.png")));
  Progress_Bar->setPosition({back.width / 2, back.height / 2});
  Progress_Bar->setMidpoint({1.0f, 0.0f});
  Progress_Bar->setBarChangeRate({0.0f, 1.0f});
  Progress_Bar->setPercentage(0);
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setScale(1);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  if (auto sparks = eng::ParticleSystem::create("welder.plist")) {
    // The sparks hang on the drag sprite and so follow the welding tool; they stay off until step
    // 2 picks it up. The pointer remains null if the effect could not be created, hence the checks
    // before each use.
    Welder_Particle = Picked_Object->addChild(sparks, -1);
    Welder_Particle->setPosition({9, 346});
    Welder_Particle->stopSystem();
  }
  Tool_Collider = add("CloseNormal.png", kAway, -10);

  Tool_Come();
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

void MC_Lamp_Repair_PopUp::Tool_Come() {
  PanalCome_SOUND();
  // Copied so that the hint after the slide belongs to the tool that was moved, even if Tool_Step
  // has changed by then.
  const int s = Tool_Step;
  if (s < 1 || s > 4) return;
  Lamp_Tool[s]->runAction(
      seq(moveTo(0.5f, Lamp_Tool_Pos[s]), call([this, s] { Tool_Indication(s); })));
}

// Sends the current tool off and advances the step. EndTool looks up the tool's home by Tool_Step,
// so where both are needed it has to run first.
void MC_Lamp_Repair_PopUp::Tool_Out() {
  const int s = Tool_Step;
  if (s >= 1 && s <= 4) {
    // Each tool leaves on the side it came from.
    const float dx = (s == 1 || s == 3) ? -1000.0f : 1000.0f;
    Lamp_Tool[s]->runAction(moveBy(0.5f, {dx, 0}));
  }
  Tool_Step += 1;
}

bool MC_Lamp_Repair_PopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // A running action on the drag sprite swallows the touch, which covers flights home and the
  // pauses between steps.
  if (busy(Picked_Object) || Tool_Step > 4 || Tool_Step < 1) return true;
  const int s = Tool_Step;
  eng::Sprite* tool = Lamp_Tool[s];
  if (!hits(tool, Touch_Location)) return true;
  PICK_SOUND();

  if (s == 4) {
    // The switch is tapped: the lamp lights up and the popup closes 2 s later.
    Lamp_On->runAction(fadeIn(0.5f));
    if (auto* h = hand()) h->HideHand();
    // This delay is purely a lock: it outlasts the 2 s until the popup closes, so a second tap
    // cannot restart the sequence.
    Picked_Object->runAction(delay(10.0f));
    // One second of turning, then Tool_Out, then one more second before the scene is popped.
    tool->runAction(seq(rotateBy(1.0f, 360), call([this] { Tool_Out(); }), delay(1.0f),
                        call([this] { Pop_This(); })));
    return true;
  }

  Is_Tool_Picked = true;
  tool->setVisible(false);
  Tool_Collider->setScale(design_mean());
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setLocalZOrder(5);
  Picked_Object->setTexture(numbered("MC_LRP_Tool_%d.png", s));
  if (s == 1) {
    Picked_Object->setAnchorPoint({0.5f, 0.5f});
    // Swaps two pictures every 0.2 s while the broom is held. The loop has no end of its own, so
    // whoever finishes with the broom must stop it or the drag sprite stays busy.
    Picked_Object->runAction(forever(
        seq(delay(0.2f), call([this] { Picked_Object->setTexture("MC_LRP_Tool_1_1.png"); }),
            delay(0.2f), call([this] { Picked_Object->setTexture("MC_LRP_Tool_1.png"); }))));
  } else if (s == 2) {
    // The panel stays in if the tool is let go early, and the bar keeps its value for the next
    // pick.
    Progres_BarCome();
    Picked_Object->setAnchorPoint({0.5f, 0.5f});
    if (Welder_Particle) Welder_Particle->resetSystem();
    // Runs until EndTool stops every effect.
    eng::Audio::get().playEffect("hair_spray.mp3", true, 1.0f, 0.0f, 1.0f);
  } else {
    Picked_Object->setTexture("MC_LRP_Tool_3_1.png");
  }
  Tool_Pick_Indication(s);
  return true;
}

// Drives the current step. The step routines are called from here, so sweeping and welding advance
// only while the finger moves.
void MC_Lamp_Repair_PopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Tool_Picked) return;
  // The broom's own frame animation does not block it.
  if (Tool_Step != 1 && busy(Picked_Object)) return;
  Picked_Object->setPosition(Touch_Location);
  if (Tool_Step == 1)
    Tool_1_Broom();
  else if (Tool_Step == 2)
    Tool_2_Welding();
  else if (Tool_Step == 3)
    Tool_3_Lamp();
}

void MC_Lamp_Repair_PopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // Once a step is complete the flag is already clear; going on would stop the queued actions that
  // bring the next tool.
  if (!Is_Tool_Picked) return;
  Picked_Object->stopAllActions();
  EndTool();
  runAction(seq(delay(0.3f), call([this] {
                  hideHints(hand());
                  Tool_Indication(Tool_Step);
                })));
}

// Sends the held tool back to its resting place and switches off sound and sparks. It leaves
// Tool_Step alone, so the same tool can be picked up again.
void MC_Lamp_Repair_PopUp::EndTool() {
  Is_Tool_Picked = false;
  hideHints(hand());
  // Also releases the sweep lock held on BG.
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  if (Welder_Particle) Welder_Particle->stopSystem();
  Tool_Collider->setPosition(kAway);
  PanalOut_SOUND();
  if (Tool_Step < 1 || Tool_Step > 4) return;
  eng::Sprite* home = Lamp_Tool[Tool_Step];
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kAway)));
  home->runAction(seq(delay(0.2f), show()));
}

// First gathers the five pieces into a pile, one at a time, then calls in the pan and pushes the
// pile into it. The probe sits 143 design units below the finger.
void MC_Lamp_Repair_PopUp::Tool_1_Broom() {
  Tool_Collider->setPosition(Touch_Location + design_pos(0, -143));
  // The sweep lock: at most one piece every 0.48 s.
  if (busy(BG)) return;
  for (int i = 1; i <= 5; ++i) {
    eng::Sprite* piece = Glass_Part[i];
    if (piece->getOpacity() != 255 ||
        !Tool_Collider->getBoundingBox().intersectsRect(piece->getBoundingBox()))
      continue;
    // With this lock, sweeping five pieces takes at least 4 x 0.48 = 1.92 s from first to last.
    BG->runAction(delay(0.48f));
    playOnce("glass tank put.mp3");
    if (auto* h = hand()) h->HideHand();
    // 254 looks the same as 255 but keeps the piece from being swept and counted again.
    piece->setOpacity(254);
    piece->runAction(moveTo(0.1f, design_pos(593, 133)));
    Glass_Part[1]->setTag(Glass_Part[1]->getTag() + 1);
    break;
  }
  if (Glass_Part[1]->getTag() < 5) return;
  if (Dust_Pan->getName() == "OUT") {
    PanalCome_SOUND();
    Dust_Pan->setName("IN");
    Dust_Pan->runAction(moveTo(0.2f, design_pos(732, 215)));
  }
  // The broom itself, not its probe, pushes the pile into the pan.
  if (Picked_Object->getBoundingBox().intersectsRect(Glass_Part[1]->getBoundingBox()) &&
      Glass_Part[1]->getOpacity() == 254 && !busy(Dust_Pan)) {
    // The pan must have finished sliding in, and the 254 test lets this part run once, since the
    // pieces turn 253 below.
    playOnce("glass tank put.mp3");
    if (auto* h = hand()) h->HideHand();
    for (int i = 1; i <= 5; ++i) {
      Glass_Part[i]->setOpacity(253);
      Glass_Part[i]->runAction(
          seq(moveTo(0.2f, design_pos(732, 202)), delay(2.0f), moveBy(0.5f, design_pos(1000, 0))));
    }
    // The 2.2 s match the pieces' 0.2 s move plus 2.0 s wait, so pan and glass leave together.
    Dust_Pan->runAction(seq(delay(2.2f), moveBy(0.5f, design_pos(1000, 0))));
    if (auto* h = hand()) h->Particle(design_pos(732, 202), 0.2f, false);
    Is_Tool_Picked = false;
    // Ends the picture loop, which would otherwise keep the broom animating and the drag sprite
    // busy.
    Picked_Object->stopAllActions();
    // The 0.3 s after EndTool cover the 0.2 s flight home, so the broom is visible again before
    // Tool_Out slides it away. The next tool comes 2.4 s after the pile is pushed.
    Picked_Object->runAction(seq(delay(1.5f), call([this] { EndTool(); }), delay(0.3f),
                                 call([this] { Tool_Out(); }), delay(0.6f),
                                 call([this] { Tool_Come(); })));
  }
}

// Fades the crack by 4 and raises the bar by 2 for each step of contact. From 255 the opacity
// falls to 47 on step 52, the first value not above 50, so the weld takes at least about 2.6 s;
// the bar reaches 100 at step 50.
void MC_Lamp_Repair_PopUp::Tool_2_Welding() {
  Tool_Collider->setPosition(Touch_Location + design_pos(-100, 200));
  // One step of the bar every 0.05 s.
  if (busy(Progress_Bar)) return;
  if (!Tool_Collider->getBoundingBox().intersectsRect(Light_Crack->getBoundingBox()) ||
      Light_Crack->getOpacity() <= 40)
    return;
  if (auto* h = hand()) h->HideHand();
  Light_Crack->setOpacity(static_cast<uint8_t>(Light_Crack->getOpacity() - 4));
  const float from = Progress_Bar->getPercentage();
  Progress_Bar->runAction(progressFromTo(0.05f, from, from + 2));
  if (Light_Crack->getOpacity() > 50) return;
  if (auto* h = hand()) h->Particle(Light_Crack->getPosition(), 0.1f, false);
  // Zero removes the last trace and fails the contact test above, so no further welding step can
  // run.
  Light_Crack->setOpacity(0);
  Picked_Object->stopAllActions();
  // Cleared now so that lifting the finger does not cancel the sequence below.
  Is_Tool_Picked = false;
  Picked_Object->runAction(seq(call([this] { EndTool(); }), delay(0.5f),
                               call([this] { Tool_Out(); }), delay(1.0f),
                               call([this] { Tool_Come(); })));
  Progres_BarOut();
}

// Tests the lamp's own box rather than the probe. EndTool is not used here: the drag sprite hides
// in the fitting, the original stays hidden, and Lamp_Fitted appears as the 0.2 s move ends.
void MC_Lamp_Repair_PopUp::Tool_3_Lamp() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Lamp_Fitted->getBoundingBox())) return;
  Is_Tool_Picked = false;
  if (auto* h = hand()) h->HideHand();
  Picked_Object->runAction(seq(moveTo(0.2f, Lamp_Fitted->getPosition()), hide(),
                               call([this] { Tool_Out(); }), delay(1.0f),
                               call([this] { Tool_Come(); })));
  Lamp_Fitted->runAction(seq(delay(0.2f), show()));
  if (auto* h = hand()) h->Particle(Lamp_Fitted->getPosition(), 0.2f, false);
}

// Does nothing when the panel is already in, so picking the tool up again does not replay the
// entry.
void MC_Lamp_Repair_PopUp::Progres_BarCome() {
  if (Progress_Back->getName() != "OUT") return;
  playOnce("Panel_Entry.mp3");
  Progress_Back->stopAllActions();
  Progress_Back->setName("IN");
  Progress_Back->runAction(backOut(moveTo(0.2f, design_pos(990, 484))));
}

void MC_Lamp_Repair_PopUp::Progres_BarOut() {
  if (Progress_Back->getName() != "IN") return;
  Progress_Back->stopAllActions();
  Progress_Back->setName("OUT");
  // The bar is emptied after the panel has left, so the player does not see it drop.
  Progress_Back->runAction(seq(delay(1.0f), backIn(moveTo(0.2f, design_pos(1500, 484))),
                               call([this] { Progress_Bar->setPercentage(0); })));
}

// Points at the resting place of a step's tool; a step outside 1 to 4, as after the last Tool_Out,
// just hides the hand.
void MC_Lamp_Repair_PopUp::Tool_Indication(int step) {
  Hand_Indication* h = hand();
  if (!h) return;
  h->HideHand();
  if (step >= 1 && step <= 4)
    h->TapEffect(Lamp_Tool_Pos[step] + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
}

// Points at the target of the held tool. Step 1 reads piece 1's current position, so once that
// piece is swept a new pick points at the pile.
void MC_Lamp_Repair_PopUp::Tool_Pick_Indication(int step) {
  Hand_Indication* h = hand();
  if (!h) return;
  hideHints(h);
  if (step == 1)
    h->TapEffect(Glass_Part[1]->getPosition(), 0.2f, 1.2f, -1, 0);
  else if (step == 2)
    h->TapEffect(Light_Crack->getPosition() + design_pos(0, 30), 0.2f, 1.2f, -1, -90);
  else if (step == 3)
    h->TapEffect(Lamp_Fitted->getPosition() + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
  else
    Tool_Indication(Tool_Step);
}

// Runs at the end of the switch's sequence and returns to the scene below on the stack.
void MC_Lamp_Repair_PopUp::Pop_This() { eng::Director::get().popScene(); }
