/*
 * Runs the frying scene as a state machine held in Tool_Step, which takes the values 1, 4, 3, 5
 * and 6 in that order. A touch picks up what the current step allows, Picked_Object carries it,
 * and once its box meets the target a step method clears Is_Tool_Picked and plays the rest as
 * timed actions. A release while the flag is still set goes through EndTool(), which sends the
 * thing home. Step 4 is set at the end of the pouring sequence, 3 by the fryer button, 5 and 6 by
 * the drops themselves.
 */
#include "levels/donut/kov_donutfrie_popup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"
#include "levels/donut/kov_donut_view.h"

REGISTER_SCENE(KOV_DonutFrie_PopUp);

using namespace eng::a;

namespace {

// Far outside the screen, so the box of a sprite left here meets no target and covers nothing.
const eng::Vec2 kParked{1e8f, 1e8f};

// Null is accepted because the particles helper in init() returns null when no system can be
// created from its file.
void restart(eng::ParticleSystem* system) {
  if (system) system->resetSystem();
}

void halt(eng::ParticleSystem* system) {
  if (system) system->stopSystem();
}

}  // namespace

bool KOV_DonutFrie_PopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  setTag(1400);
  Tool_Step = 1;

  hnd_DonutFrie_PopUp = SceneSkeleton::addHand(this, 20);
  stn_DonutFrie_PopUp = SceneSkeleton::addPanel(this, 20);

  const eng::Size win = eng::Director::get().getWinSize();
  const eng::Vec2 centre{win.width / 2, win.height / 2};
  const float m = design_mean();
  auto sprite = [this, m](const std::string& image, eng::Vec2 pos, int z = 0) {
    auto* s = addChild(eng::Sprite::create(image), z);
    s->setPosition(pos);
    s->setScale(m);
    return s;
  };
  auto particles = [this](const char* file, eng::Vec2 pos) -> eng::ParticleSystem* {
    auto system = eng::ParticleSystem::create(file);
    if (!system) return nullptr;
    system->setPosition(pos);
    system->stopSystem();
    return addChild(system);
  };

  BG = addBackground(this, "DV_PBG.png");
  Popup_Frame = addChild(eng::Sprite::create("DV_popup.png"));
  Popup_Frame->setPosition(design_pos(512, 331));
  Popup_Frame->setScale(design_sx(), design_sy());

  // The fryer parts share z 0 and are added from back to front, which places oil, donut and
  // particles between the back and the front of the machine. Moving one of these calls changes
  // what covers what.
  Fryer_Back = sprite("DV_F_Machine_back.png", design_pos(497, 292));
  Pan_Oil = sprite("DV_F_oil.png", design_pos(497, 292));
  Pan_Oil->setOpacity(0);
  Oil_Pour_Particle = particles("Oil_Liquid.plist", design_pos(484, 470));
  Pan_Donut = sprite("DV_FStove_1.png", design_pos(485, 353));
  Pan_Donut->setOpacity(0);
  Smoke_Particle = particles("Oil_Boil_Smoke.plist", design_pos(496, 320));
  Boil_Particle = particles("Oil_Boil.plist", design_pos(496, 320));
  Fryer_Front = sprite("DV_F_Machine_front.png", design_pos(497, 292));
  Fryer_Button = sprite("DV_F_b_off.png", design_pos(487, 233));
  // The tag holds the switch state, 0 for off and 1 for on; onTouchesBegan() reads it to tell the
  // first tap from the second.
  Fryer_Button->setTag(0);

  // Each tool waits 1000 units right of where it stops.
  const eng::Vec2 toolPos[4] = {{}, {772, 232}, {748, 166}, {747, 175}};
  for (int t = 1; t <= 3; ++t) {
    // With design_sx() at 1, tool 2 waits at x 1748 and stops at 748. Tool_Come() and Tool_Out()
    // move by the same 1000, so the three numbers must change together.
    Fry_Tool_Pos[t] = {toolPos[t].x * design_sx() + 1000, toolPos[t].y * design_sy()};
    Fry_Tool[t] = sprite(numbered("DV_FTool_%d.png", t), Fry_Tool_Pos[t]);
    Fry_Tool[t]->setVisible(false);
    Fry_Tool[t]->setTag(0);
  }

  Clock_Overlay = addChild(eng::Sprite::create("Common_Tranferent.png"), 11);
  Clock_Overlay->setPosition(centre);
  Clock_Overlay->setOpacity(0);
  // Visibility doubles as a touch lock: the touch handlers ignore picks and drags while the
  // overlay is visible, so it has to start hidden.
  Clock_Overlay->setVisible(false);
  Clock = addChild(eng::Sprite::create("SV_clock.png"), 11);
  Clock->setPosition({1800, 384});
  const eng::Size face = Clock->getContentSize();
  const eng::Vec2 middle{face.width / 2, face.height / 2};
  Clock_Green = Clock->addChild(eng::Sprite::create("SV_Clock_Green.png"));
  Clock_Green->setPosition(middle);
  // Green hangs from its top edge and yellow stands on its bottom edge, both at the middle of the
  // face, so rotating yellow swings it round the centre like a hand.
  Clock_Green->setAnchorPoint({0.5f, 1.0f});
  Clock_Yellow = Clock->addChild(eng::Sprite::create("SV_Clock_Yellow.png"));
  Clock_Yellow->setPosition(middle);
  Clock_Yellow->setAnchorPoint({0.5f, 0.0f});
  Clock_Dot = Clock->addChild(eng::Sprite::create("SV_Clock_dot.png"));
  Clock_Dot->setPosition(middle);

  Picked_Object = addChild(eng::Sprite::create(), 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Tool_Collider = sprite("CloseNormal.png", kParked, -10);
  Pan_Target = sprite("CloseNormal.png", design_pos(476, 372), -10);

  Tool_Come();

  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// Slides in the tool for the current step and gives the hint when it has arrived. Step 3 also
// brings tool 2, which gets no hint because it is not picked up: it is the target
// Tool_4_Donut_InPlate() tests against. Other steps have no tool to bring.
void KOV_DonutFrie_PopUp::Tool_Come() {
  const eng::Vec2 in{-1000, 0};
  if (Tool_Step == 3) Fry_Tool[2]->runAction(seq(show(), moveTo(0.5f, Fry_Tool_Pos[2] + in)));
  if (Tool_Step < 1 || Tool_Step > 3) return;
  const int step = Tool_Step;
  Fry_Tool[step]->runAction(seq(show(), moveTo(0.5f, Fry_Tool_Pos[step] + in),
                                call([this, step] { Tool_Indication(step); })));
}

void KOV_DonutFrie_PopUp::Tool_Indication(int step) {
  Hand_Indication* hand = hnd_DonutFrie_PopUp.get();
  if (!hand) return;
  hand->HideHand();
  eng::Node* what = nullptr;
  if (step == 1) what = Fry_Tool[1];
  if (step == 3) what = Fry_Tool[3];
  if (step == 4) what = Fryer_Button;
  if (step == 5) what = Pan_Donut;
  if (what) hand->TapEffect(what->getPosition() + eng::Vec2{30, 0}, 0.2f, 1.2f, -1, 0);
}

// Swaps the hint from the thing to pick to the place where it goes. Step 5 points at Fry_Tool[3],
// which is hidden by then but still stands at the plate, so its position serves as the mark.
void KOV_DonutFrie_PopUp::Tool_Pick_Indication(int step) {
  Hand_Indication* hand = hnd_DonutFrie_PopUp.get();
  if (!hand) return;
  hideHints(hand);
  eng::Node* target = nullptr;
  if (step == 1 || step == 3) target = Pan_Target;
  if (step == 5) target = Fry_Tool[3];
  if (!target) {
    Tool_Indication(Tool_Step);
    return;
  }
  hand->TapEffect(target->getPosition() + eng::Vec2{0, 30}, 0.2f, 1.2f, -1, -90);
}

// Sends the used tool back off to the right. After the oil the next step is 4, the button, and not
// 2; the raw donut comes only when the fryer has been switched off again.
void KOV_DonutFrie_PopUp::Tool_Out() {
  if (Tool_Step >= 1 && Tool_Step <= 3) Fry_Tool[Tool_Step]->runAction(moveBy(0.5f, {1000, 0}));
  if (Tool_Step != 1) return;
  Tool_Step = 4;
  if (auto* hand = hnd_DonutFrie_PopUp.get()) {
    hand->HideHand();
    hand->TapEffect(Fryer_Button->getPosition() + eng::Vec2{30, 0}, 0.2f, 1.2f, -1, 0);
  }
}

// Ends a drag, whether missed or used up: Picked_Object flies to the thing's own place in 0.2 s
// and is parked, and the real sprite shows again at that moment. Tool_Step must still name the
// carried thing when this runs, as it selects the home sprite.
void KOV_DonutFrie_PopUp::EndTool() {
  Is_Tool_Picked = false;
  hideHints(hnd_DonutFrie_PopUp.get());
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  Tool_Collider->setPosition(kParked);
  PanalOut_SOUND();
  eng::Sprite* home = nullptr;
  if (Tool_Step == 5) home = Pan_Donut;
  if (Tool_Step >= 1 && Tool_Step <= 3) home = Fry_Tool[Tool_Step];
  if (!home) return;
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kParked)));
  home->runAction(seq(delay(0.2f), show()));
}

bool KOV_DonutFrie_PopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (busy(Picked_Object) || Clock_Overlay->isVisible()) return true;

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

  // Visibility is tested as well as the box, since a tool that has been picked up is hidden but
  // keeps its position.
  if (Tool_Step >= 1 && Tool_Step <= 3 && Fry_Tool[Tool_Step]->isVisible() &&
      hits(Fry_Tool[Tool_Step], Touch_Location)) {
    pick(Fry_Tool[Tool_Step], numbered("DV_FUseTool_%d.png", Tool_Step));
  } else if (Tool_Step == 4 && hits(Fryer_Button, Touch_Location)) {
    eng::Audio::get().playEffect("oven on off.mp3");
    if (auto* hand = hnd_DonutFrie_PopUp.get()) hand->HideHand();
    // Switching on leaves Tool_Step at 4, so the second tap comes here again, finds tag 1,
    // switches off and goes on to step 3.
    if (Fryer_Button->getTag() != 0) {
      Fryer_Button->setTexture("DV_F_b_off.png");
      Fryer_Button->setTag(0);
      Tool_Step = 3;
      Tool_Come();
    } else {
      Fryer_Button->setTexture("DV_F_b_on.png");
      Fryer_Button->setTag(1);
      Clock_Entry_Exit();
    }
  } else if (Tool_Step == 5 && !Donut_Browning && hits(Pan_Donut, Touch_Location)) {
    pick(Pan_Donut, "DV_FTool_3_1.png");
  }
  return true;
}

void KOV_DonutFrie_PopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (busy(Picked_Object) || Clock_Overlay->isVisible() || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  if (Tool_Step == 1) Tool_1_OilBottle();
  if (Tool_Step == 3) Tool_3_Donut_InBucket();
  if (Tool_Step == 5) Tool_4_Donut_InPlate();
}

void KOV_DonutFrie_PopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // A step method that reached its target has already cleared the flag, so lifting the finger
  // afterwards does not disturb its running sequence.
  if (!Is_Tool_Picked) return;
  // Dropped before the target: the thing flies back and the hint for the step comes again.
  EndTool();
  // The wait of 0.3 s outlasts the 0.2 s flight home, so the hint points at a thing that is
  // visible again.
  runAction(seq(delay(0.3f), call([this] {
                  hideHints(hnd_DonutFrie_PopUp.get());
                  Tool_Indication(Tool_Step);
                })));
}

void KOV_DonutFrie_PopUp::Tool_1_OilBottle() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Pan_Target->getBoundingBox())) return;
  Is_Tool_Picked = false;
  Hand_Indication* hand = hnd_DonutFrie_PopUp.get();
  if (hand) hand->HideHand();
  // Tilting ends after 0.2 + 0.2 = 0.4 s, pouring lasts 3.92 s, and the bottle is upright at 4.52
  // s. EndTool() has to come before Tool_Out(), which changes Tool_Step from 1 to 4 and would make
  // EndTool() find no home.
  Picked_Object->runAction(
      seq(moveTo(0.2f, design_pos(643, 446)), rotateTo(0.2f, -70), call([this] {
            Picked_Object->setTexture("DV_FUseTool_1_1.png");
            eng::Audio::get().playEffect("oil_Pour.mp3");
            restart(Oil_Pour_Particle);
          }),
          delay(3.92f), call([this] { halt(Oil_Pour_Particle); }), rotateTo(0.2f, 0), call([this] {
            Picked_Object->setTexture("DV_FUseTool_1.png");
            EndTool();
          }),
          delay(1.0f), call([this] { Tool_Out(); })));
  // The oil starts to show at 0.4 s, with the pouring, and is full at 3.4 s, before the stream
  // stops at 4.32 s.
  Pan_Oil->runAction(seq(delay(0.4f), fadeIn(3.0f)));
  if (hand) hand->Particle(Pan_Target->getPosition(), 4.9f, false);
}

// Three sequences run side by side. The overlay blocks touches for 1 + 3.2 + 1 + 1 = 6.2 s; the
// clock slides in, gives the hint for the button at 5.5 s and is gone at 6.0 s; yellow makes one
// turn from 0.5 to 4.0 s, then smoke, bubbles and the looping fry sound start. Changing one delay
// means checking the other two.
void KOV_DonutFrie_PopUp::Clock_Entry_Exit() {
  Clock_Overlay->runAction(
      seq(show(), fadeIn(1.0f), delay(3.2f), fadeOut(1.0f), delay(1.0f), hide()));
  Clock->runAction(seq(backOut(moveTo(0.5f, {512, 384})), delay(5.0f),
                       call([this] { Tool_Indication(Tool_Step); }),
                       backIn(moveTo(0.5f, {1800, 384}))));
  Clock_Yellow->runAction(seq(delay(0.5f),
                              call([] { eng::Audio::get().playEffect("clock_ticking.mp3"); }),
                              rotateBy(3.5f, 360), call([this] {
                                auto& audio = eng::Audio::get();
                                audio.stopAllEffects();
                                restart(Smoke_Particle);
                                restart(Boil_Particle);
                                Fry_Sound_Id = audio.playEffect("fry_sound.mp3", true);
                              })));
}

void KOV_DonutFrie_PopUp::Tool_3_Donut_InBucket() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Pan_Target->getBoundingBox())) return;
  Is_Tool_Picked = false;
  Tool_Step = 5;
  Donut_Browning = true;
  Hand_Indication* hand = hnd_DonutFrie_PopUp.get();
  if (hand) hand->HideHand();
  Picked_Object->runAction(seq(moveTo(0.2f, Pan_Target->getPosition()), place(kParked)));
  // The donut appears just as the carried one arrives and is parked. Donut_Browning was set before
  // this, so a tap during the fade or the frames cannot lift it.
  Pan_Donut->runAction(seq(delay(0.2f), fadeIn(0.2f), call([this] { Donut_Animation(); }),
                           delay(1.4f), call([this] { Tool_Indication(5); })));
  if (hand) hand->Particle(Pan_Donut->getPosition(), 2.0f, false);
}

void KOV_DonutFrie_PopUp::Donut_Animation() {
  Pan_Donut->setOpacity(255);
  std::vector<std::string> files;
  for (int i = 1; i <= 4; ++i) files.push_back(numbered("DV_FStove_%d.png", i));
  // The lock opens when the frames have run, so a longer animation keeps the donut in the oil
  // longer without another change.
  Pan_Donut->runAction(seq(animate(eng::Animation::create(std::move(files), 0.3f)),
                           call([this] { Donut_Browning = false; })));
}

void KOV_DonutFrie_PopUp::Tool_4_Donut_InPlate() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Fry_Tool[2]->getBoundingBox())) return;
  Is_Tool_Picked = false;
  Tool_Step = 6;
  Hand_Indication* hand = hnd_DonutFrie_PopUp.get();
  if (hand) hand->HideHand();
  Picked_Object->runAction(seq(moveTo(0.2f, Fry_Tool[2]->getPosition()), place(kParked)));
  // Tool 3 is reused as the finished donut: it takes the picture that was carried and shows after
  // 0.2 s, when Picked_Object reaches the plate and is parked.
  Fry_Tool[3]->runAction(
      seq(call([this] { Fry_Tool[3]->setTexture("DV_FTool_3_1.png"); }), delay(0.2f), show()));
  if (hand) hand->Particle(Fry_Tool[3]->getPosition(), 0.2f, false);
  scheduleOnce(
      "Replace_Decoration", [this] { Replace_Decoration(); }, 2.0f);
}

void KOV_DonutFrie_PopUp::Replace_Decoration() {
  // The sound was started as a loop and has to be stopped by its id. The global is written before
  // createScene() runs, so code called from there already finds 2.
  eng::Audio::get().stopEffect(Fry_Sound_Id);
  DV_isSelectedItem = 2;
  eng::Director::get().replaceScene(
      eng::TransitionFade::create(0.2f, KOV_Donut_View::createScene()));
}
