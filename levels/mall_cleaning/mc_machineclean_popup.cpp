/*
 * Leads the player through repairing a machine in a fixed order of steps held in Tool_Step: 1, 2,
 * 3, then kSwitches while the switches are placed, back to 3 for a moment, 4 and 5. Touches pick
 * up a tool or switch as Picked_Object, the move handler passes it to the method of the current
 * step, and EndTool takes it home. Steps 1 and 2 open a puzzle layer that reports back through
 * Call_AfterKey or Call_AfterCircute. Tool_Complete advances the step, and the towel step ends by
 * popping the scene.
 */
#include "levels/mall_cleaning/mc_machineclean_popup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"
#include "levels/mall_cleaning/mc_machineclean_circutepopup.h"
#include "levels/mall_cleaning/mc_machineclean_keypopup.h"

REGISTER_SCENE(MC_MachineClean_PopUp);

using namespace eng::a;

namespace {

// Far off the screen, so parked sprites such as Tool_Collider and Picked_Object touch no target.
constexpr eng::Vec2 kAway{100000000, 100000000};
// Steps of the popup: the key, the circuit, the switch button, the switches being placed,
// the towel, done.
constexpr int kSwitches = 33;

Hand_Indication* hand() { return hnd_MCMachineClean.get(); }

// A design point moved left by the wide-screen edge offset.
eng::Vec2 edge(double x, double y) { return design_pos(x, y) - eng::Vec2{IPHONEHEIGHT, 0}; }

}  // namespace

bool MC_MachineClean_PopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  Tool_Step = 1;
  hnd_MCMachineClean = SceneSkeleton::addHand(this, 20);
  stn_MCMachineClean = SceneSkeleton::addPanel(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "MC_PopUp_bg.png");
  PopUp_Frame = add("MC_MC_popup.png", design_pos(603, 328));
  // The frame is stretched by width and height separately, unlike the sprites that take the mean
  // scale.
  PopUp_Frame->setScale(design_sx(), design_sy());
  Machine = add("MC_MC_machine.png", design_pos(600, 394));
  const eng::Vec2 switches[] = {{733, 424}, {809, 425}, {770, 395}, {725, 365}};
  for (int k = 1; k <= 4; ++k) {
    Machine_Switch[k] = add(numbered("MC_MC_Machine_Switch_%d.png", k),
                            design_pos(switches[k - 1].x, switches[k - 1].y));
    // A hidden switch means its place is still empty; Tool_3_Switch relies on this.
    Machine_Switch[k]->setVisible(false);
    // The tag of Machine_Switch[1] later counts the switches placed.
    Machine_Switch[k]->setTag(0);
  }
  Machine_Dust = add("MC_MC_machinedust.png", design_pos(600, 394));

  const double sideY[] = {512, 388, 272, 157};
  // Must be filled before MainPanal_Create, which takes the height of the side buttons from here;
  // Side_Panal_Come slides them to these points.
  for (int k = 1; k <= 4; ++k) Side_Button_Pos[k] = edge(230, sideY[k - 1]);
  MainPanal_Create();

  Progress_Back = add("MC_Progress_Back.png", design_pos(1500, 136));
  Progress_Back->setScale(1);
  // The name serves as the state of the bar, "OUT" or "IN", and decides whether it may slide in or
  // out.
  Progress_Back->setName("OUT");
  const eng::Size back = Progress_Back->getContentSize();
  Progress_Bar = Progress_Back->addChild(
      eng::ProgressTimer::create(eng::Sprite::create("MC_Progress_Front.png")));
  Progress_Bar->setPosition({back.width / 2, back.height / 2});
  Progress_Bar->setMidpoint({1.0f, 0.0f});
  // The bar grows in height only; its width does not follow the percentage.
  Progress_Bar->setBarChangeRate({0.0f, 1.0f});
  Progress_Bar->setPercentage(0);
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setScale(1);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Tool_Collider = add("CloseNormal.png", kAway, -10);
  // The two zones are markers at z -10: their boxes are the drop targets for the tools of steps 1
  // and 2, and their positions place the hints.
  Key_Zone = add("CloseNormal.png", design_pos(681, 259), -10);
  Circuit_Zone = add("CloseNormal.png", design_pos(672, 575), -10);

  Tool_Indication(1);
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// Builds the side panel with its buttons off to the left, where they wait for step 3, and the main
// panel at the left edge with a tool icon on each button.
void MC_MachineClean_PopUp::MainPanal_Create() {
  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos) {
    auto* sprite = addChild(eng::Sprite::create(image), 0);
    sprite->setPosition(pos);
    sprite->setScale(mean);
    return sprite;
  };
  Side_Panal = add("MC_Sub_side_penal.png", design_pos(-400, 338));
  for (int k = 1; k <= 4; ++k)
    Side_Button[k] =
        add(numbered("MC_MC_SideButton_%d.png", k), {design_pos(-400, 0).x, Side_Button_Pos[k].y});
  Main_Panal = add("MC_MC_Mainpenal.png", edge(67, 338));
  const double buttonY[] = {512, 389, 278, 168};
  for (int t = 1; t <= 4; ++t) {
    Main_Button[t] = add("MC_MC_button.png", edge(67, buttonY[t - 1]));
    const eng::Size size = Main_Button[t]->getContentSize();
    Main_Tool[t] =
        Main_Button[t]->addChild(eng::Sprite::create(numbered("MC_MC_MainTool_%d.png", t)));
    // The icon is a child of its button, so this is a point inside the button and not on the
    // layer.
    Main_Tool[t]->setPosition({size.width / 2, size.height / 2});
  }
}

bool MC_MachineClean_PopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // Is_Sub_PopUp_Open keeps this layer still while a puzzle lies over it; the busy test covers
  // tools in flight and the waits put on Picked_Object.
  if (busy(Picked_Object) || Is_Sub_PopUp_Open) return true;

  if (Tool_Step >= 1 && Tool_Step <= 4) {
    const int s = Tool_Step;
    // Only the button of the current step reacts, which is what keeps the tools in order.
    if (!hits(Main_Button[s], Touch_Location)) return true;
    TAP_SOUND();
    // Step 3 has no tool to carry: its button opens the side panel, and the new step value keeps
    // the button from opening it twice.
    if (s == 3) {
      Tap_Effect(Main_Button[3], 1.0f);
      Tool_Step = kSwitches;
      Side_Panal_Come();
      return true;
    }
    Is_Tool_Picked = true;
    Main_Tool[s]->setVisible(false);
    Tool_Collider->setScale(design_mean());
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setLocalZOrder(5);
    Picked_Object->setTexture(numbered("MC_MC_UseTool_%d.png", s));
    Tool_Pick_Indication(s);
    if (s == 4) Progres_BarCome();
  } else if (Tool_Step == kSwitches) {
    int b = 0;
    // Placed switches left their side button hidden, so they are not offered again.
    for (int k = 1; k <= 4 && !b; ++k)
      if (Side_Button[k]->isVisible() && hits(Side_Button[k], Touch_Location)) b = k;
    if (!b) return true;
    PICK_SOUND();
    Is_Tool_Picked = true;
    Side_Button[b]->setVisible(false);
    Tool_Collider->setScale(design_mean());
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setLocalZOrder(5);
    // Set for switches only; for the main tools Tool_Step already says which one is held.
    Picked_Object->setTag(b);
    Picked_Object->setTexture(numbered("MC_MC_PickButton_%d.png", b));
    Tool_Pick_Indication(kSwitches);
  }
  return true;
}

void MC_MachineClean_PopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (busy(Picked_Object) || Is_Sub_PopUp_Open || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  // Step 3 itself has no branch, since nothing is carried until the side panel has opened.
  if (Tool_Step == 1)
    Tool_1_Key();
  else if (Tool_Step == 2)
    Tool_2_Circute();
  else if (Tool_Step == 4)
    Tool_4_Towel();
  else if (Tool_Step == kSwitches)
    Tool_3_Switch();
}

void MC_MachineClean_PopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // False once a step's method has accepted the item, so lifting the finger afterwards does not
  // send it home a second time.
  if (!Is_Tool_Picked) return;
  EndTool();
  // The 0.3 s must stay longer than the 0.2 s after which EndTool shows the icon again:
  // Tool_Indication stops the actions of the icons and would otherwise leave it hidden.
  runAction(seq(delay(0.3f), call([this] {
                  hideHints(hand());
                  Tool_Indication(Tool_Step);
                })));
}

// Sends the carried item home by the current Tool_Step, so it has to run before the step changes.
// A step outside the known ones, such as 5, just drops the item state and returns.
void MC_MachineClean_PopUp::EndTool() {
  Is_Tool_Picked = false;
  hideHints(hand());
  // BG carries the pause between two rubbing sounds; stopping it lets the next rub sound at once.
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  Tool_Collider->setPosition(kAway);
  PanalOut_SOUND();
  eng::Vec2 target;
  eng::Sprite* home = nullptr;
  if (Tool_Step == kSwitches) {
    const int b = Picked_Object->getTag();
    if (b < 1 || b > 4) return;
    home = Side_Button[b];
    target = home->getPosition();
  } else if (Tool_Step >= 1 && Tool_Step <= 4) {
    home = Main_Tool[Tool_Step];
    // Uses the button's position, because the icon's own is relative to the button while
    // Picked_Object moves on the layer.
    target = Main_Button[Tool_Step]->getPosition();
  } else {
    return;
  }
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, target), 0.5f), place(kAway)));
  home->runAction(seq(delay(0.2f), show()));
}

void MC_MachineClean_PopUp::Tool_1_Key() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Key_Zone->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  Is_Tool_Picked = false;
  // The tool goes home after 1 s, behind the puzzle. The step is still 1 then, as the puzzle takes
  // input only after 1 s and waits again before it closes, so EndTool finds the right icon.
  Picked_Object->runAction(seq(delay(1.0f), call([this] { EndTool(); })));
  Is_Sub_PopUp_Open = true;
  if (auto popup = MC_MachineClean_KeyPopup::create()) addChild(popup, 10);
}

// Same course as Tool_1_Key, with the circuit zone and the circuit puzzle.
void MC_MachineClean_PopUp::Tool_2_Circute() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Circuit_Zone->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  Is_Tool_Picked = false;
  Picked_Object->runAction(seq(delay(1.0f), call([this] { EndTool(); })));
  Is_Sub_PopUp_Open = true;
  if (auto popup = MC_MachineClean_CircutePopUp::create()) addChild(popup, 10);
}

// Called by the puzzle as it starts to shrink. Tool_Step still holds the puzzle's own number, so
// one method serves both puzzles and Tool_Complete moves on from 1 to 2 or from 2 to 3.
void MC_MachineClean_PopUp::Call_AfterKey() {
  // No touch is taken for 2 s after a puzzle closes.
  Picked_Object->runAction(delay(2.0f));
  Is_Sub_PopUp_Open = false;
  Tool_Complete();
}

void MC_MachineClean_PopUp::Call_AfterCircute() { Call_AfterKey(); }

// The hint waits for the panel to arrive, since it points at a side button in its final place.
void MC_MachineClean_PopUp::Side_Panal_Come() {
  Side_Panal->runAction(
      seq(moveTo(0.2f, edge(224, 338)), call([this] { Tool_Indication(kSwitches); })));
  for (int k = 1; k <= 4; ++k) Side_Button[k]->runAction(moveTo(0.2f, Side_Button_Pos[k]));
}

void MC_MachineClean_PopUp::Side_Panal_Out() {
  Side_Panal->runAction(moveBy(0.2f, design_pos(-1000, 0)));
  for (int k = 1; k <= 4; ++k) Side_Button[k]->runAction(moveBy(0.2f, design_pos(-1000, 0)));
}

void MC_MachineClean_PopUp::Tool_3_Switch() {
  const int b = Picked_Object->getTag();
  if (b < 1 || b > 4) return;
  eng::Sprite* place_ = Machine_Switch[b];
  // Each switch fits only its own place.
  if (!place_->isVisible() &&
      Picked_Object->getBoundingBox().intersectsRect(place_->getBoundingBox())) {
    if (auto* h = hand()) h->HideHand();
    // Ends the drag at once, so neither further moves nor the release act on a switch that is
    // already placed.
    Is_Tool_Picked = false;
    Picked_Object->runAction(seq(moveTo(0.2f, place_->getPosition()), hide(), place(kAway)));
    place_->runAction(seq(delay(0.2f), show()));
    // Counts from 0 to 4 in any order of placing; the fourth switch meets the test below in the
    // same call.
    Machine_Switch[1]->setTag(Machine_Switch[1]->getTag() + 1);
    if (auto* h = hand()) h->Particle(place_->getPosition(), 0.2f, false);
  }
  if (Machine_Switch[1]->getTag() >= 4) {
    Side_Panal_Out();
    // Back from kSwitches to 3, because Tool_Complete uses the step as a button index and adds 1
    // to it to reach the towel.
    Tool_Step = 3;
    Tool_Complete();
  }
}

void MC_MachineClean_PopUp::Tool_4_Towel() {
  // The rubbing spot lies 100 design units from the finger, on the carried towel instead of under
  // the fingertip.
  Tool_Collider->setPosition(Touch_Location + design_pos(0, 100));
  // The bar's 0.05 s step also sets the pace: however fast the finger moves, at most about 20 rubs
  // a second count.
  if (busy(Progress_Bar)) return;
  if (!Tool_Collider->getBoundingBox().intersectsRect(Machine_Dust->getBoundingBox()) ||
      Machine_Dust->getOpacity() <= 40)
    return;
  // The rubbing sound plays at most once every 0.79 s.
  if (!busy(BG)) {
    BG->runAction(delay(0.79f));
    playOnce("MP_towelRub.mp3");
  }
  if (auto* h = hand()) h->HideHand();
  // The opacity is above 40 here, so taking 4 off can't wrap the unsigned value.
  Machine_Dust->setOpacity(static_cast<uint8_t>(Machine_Dust->getOpacity() - 4));
  const float from = Progress_Bar->getPercentage();
  Progress_Bar->runAction(progressFromTo(0.05f, from, from + 2));
  // From an opacity of 255, 52 rubs bring it to 47 and end the step; at 2 percent a rub the bar
  // has reached 100 after 50. What dust is left is then cleared in one go.
  if (Machine_Dust->getOpacity() > 50) return;
  if (auto* h = hand()) h->Particle(Machine_Dust->getPosition(), 0.1f, false);
  Machine_Dust->setOpacity(0);
  Picked_Object->stopAllActions();
  Is_Tool_Picked = false;
  // EndTool comes first, while the step is still 4, so the towel returns to its own button. Step 5
  // then accepts no more touches, and the scene pops 2 s later.
  Picked_Object->runAction(seq(call([this] {
                                 EndTool();
                                 Tool_Step = 5;
                               }),
                               delay(2.0f), call([this] { Pop_This(); })));
  Progres_BarOut();
}

// Closes steps 1 to 3; the towel step ends in Tool_4_Towel instead.
void MC_MachineClean_PopUp::Tool_Complete() {
  Is_Tool_Picked = false;
  playOnce("character give star.mp3");
  const int s = Tool_Step;
  if (s >= 1 && s <= 3) {
    // The used tool greys out and the next one gets an unlock burst.
    Main_Button[s]->setVisible(true);
    Main_Button[s]->setColor({200, 200, 200});
    if (auto* h = hand()) h->UnlockParticle(Main_Button[s + 1]->getPosition(), 0.5f, false);
  }
  // The callback reads Tool_Step when it runs, 0.5 s later, so it marks the new step although the
  // value changes only on the next line.
  Picked_Object->runAction(seq(delay(0.5f), call([this] { Tool_Indication(Tool_Step); })));
  Tool_Step = s + 1;
}

void MC_MachineClean_PopUp::Progres_BarCome() {
  // Picking the towel up again finds the bar already in, so it neither slides again nor loses its
  // progress.
  if (Progress_Back->getName() != "OUT") return;
  playOnce("Panel_Entry.mp3");
  Progress_Back->stopAllActions();
  Progress_Back->setName("IN");
  Progress_Back->runAction(backOut(moveTo(0.2f, design_pos(975, 136))));
}

void MC_MachineClean_PopUp::Progres_BarOut() {
  if (Progress_Back->getName() != "IN") return;
  Progress_Back->stopAllActions();
  Progress_Back->setName("OUT");
  // The percentage is cleared only after the bar has left the screen, so it is not seen emptying.
  Progress_Back->runAction(seq(delay(1.0f), backIn(moveTo(0.2f, design_pos(-557, 136))),
                               call([this] { Progress_Bar->setPercentage(0); })));
}

// The pulsing icon follows Tool_Step; the argument matters only for kSwitches. It works without a
// hand, which just leaves out the tap hint.
void MC_MachineClean_PopUp::Tool_Indication(int what) {
  Hand_Indication* h = hand();
  if (h) h->HideHand();
  if (Tool_Step <= 4) {
    // The icon of the tool to use pulses.
    for (int t = 1; t <= 4; ++t) {
      Main_Tool[t]->stopAllActions();
      // A pulse may be stopped at any size, so the scale is set back before a new one starts.
      Main_Tool[t]->setScale(design_mean());
    }
    if (Tool_Step >= 1) Scale_In_Out(Main_Tool[Tool_Step], 1.0f);
  }
  // The hint shows only until the first switch is placed.
  if (what == kSwitches && Machine_Switch[1]->getTag() == 0 && h)
    h->TapEffect(Side_Button_Pos[1] + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
}

// Shows where the item just picked up has to go; for the towel it is a stroke across the machine
// from x 526 to 823.
void MC_MachineClean_PopUp::Tool_Pick_Indication(int what) {
  Hand_Indication* h = hand();
  if (!h) return;
  hideHints(h);
  if (what == 1) {
    h->TapEffect(Key_Zone->getPosition(), 0.2f, 1.2f, -1, -90);
  } else if (what == 2) {
    h->TapEffect(Circuit_Zone->getPosition(), 0.2f, 1.2f, -1, -90);
  } else if (what == 4) {
    h->OneWayMove(design_pos(526, 310), design_pos(823, 310), 0, 0.1f, 0.8f, -1);
  } else if (what == kSwitches) {
    const int b = Picked_Object->getTag();
    // Points at the empty place that belongs to the switch being carried.
    if (b >= 1 && b <= 4) h->TapEffect(Machine_Switch[b]->getPosition(), 0.2f, 1.2f, -1, -90);
  } else {
    Tool_Indication(Tool_Step);
  }
}

// This popup is a scene of its own, so it leaves through the director, unlike the puzzle layers,
// which remove themselves.
void MC_MachineClean_PopUp::Pop_This() { eng::Director::get().popScene(); }
