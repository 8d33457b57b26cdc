/*
 * Runs a drag-and-drop repair in three steps held in Tool_Step: strips into slots, nails into
 * holes, then a hammer on the nails. A touch hides the part under the finger and Picked_Object
 * carries its picture; the move handler calls the routine of the current step, which tests for
 * contact and finishes the placement. Progress lives in sprite properties: a slot's opacity tells
 * whether it is empty, filled or struck, and the tags of Patti_Slot[1], Kill_Slot[1] and
 * PopUp_Frame are counters. Is_Tool_Picked is cleared once a part lands, so later moves and the
 * release leave the running animation alone.
 */
#include "levels/mall_cleaning/mc_floor_repair_popup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(MC_Floor_Repair_PopUp);

using namespace eng::a;

namespace {

// Parking spot far off the screen, where the drag sprite and the probe touch no target.
constexpr eng::Vec2 kAway{100000000, 100000000};
// Hands are indexed from 1; marking six open holes at once takes hands 1 to 6.
constexpr int kHands = 7;

Hand_Indication* hand(int i) { return hnd_MCFloor[i].get(); }

}  // namespace

bool MC_Floor_Repair_PopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  Tool_Step = 1;
  for (int i = 1; i <= kHands; ++i) hnd_MCFloor[i] = SceneSkeleton::addHand(this, 20);
  stn_MCFloor = SceneSkeleton::addPanel(this, 20);

  // Has to run before the sprites are made, since they read the position arrays it fills.
  All_Position();
  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "MC_PopUp_bg.png");
  PopUp_Frame = add("MC_FR_popup.png", design_pos(561, 344));
  PopUp_Frame->setScale(design_sx(), design_sy());
  PopUp_Frame->setTag(0);

  for (int j = 1; j <= 3; ++j) {
    Patti_Slot[j] = add("MC_FR_Fittedpati.png", Patti_Slot_Pos[j]);
    // Opacity doubles as state: 0 is an empty slot, and the fade to 255 fills it.
    Patti_Slot[j]->setOpacity(0);
    // The tag of slot 1 counts the strips laid, so it must start at 0.
    Patti_Slot[j]->setTag(0);
    // Waits 500 design units left of its resting place until Patti_Come slides it in.
    Patti[j] = add("MC_FR_Fittedpati.png", Patti_Pos[j] - design_pos(500, 0), 2);
  }
  for (int k = 1; k <= 6; ++k) {
    Kill_Slot[k] = add("MC_FR_Kill_1.png", Kill_Slot_Pos[k]);
    Kill_Slot[k]->setOpacity(0);
    Kill_Slot[k]->setTag(0);
    // The nails grow in once the strips are down.
    Kill[k] = add("MC_FR_Kill_1.png", Kill_Pos[k], 2);
    Kill[k]->setScale(0);
  }
  Hammer = add("MC_FR_hammer.png", design_pos(-400, 134));
  Hammer->setScale(design_sx(), design_sy());
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setScale(1);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Tool_Collider = add("CloseNormal.png", kAway, -10);

  // The strips arrive after 0.5 s and input opens after 1.0 s, so they are at rest before the
  // first touch.
  Patti_Come();
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// Fills the position arrays in design coordinates. The local tables count from 0 and the members
// from 1, so Kill_Slot_Pos[4] comes from killSlot[3], (664, 478), the first hole of the second
// column.
void MC_Floor_Repair_PopUp::All_Position() {
  const eng::Vec2 killSlot[] = {{438, 478}, {438, 385}, {438, 300},
                                {664, 478}, {664, 385}, {664, 300}};
  const eng::Vec2 kill[] = {{342, 514}, {342, 395}, {342, 268}, {770, 534}, {770, 410}, {770, 286}};
  for (int k = 1; k <= 6; ++k) {
    Kill_Slot_Pos[k] = design_pos(killSlot[k - 1].x, killSlot[k - 1].y);
    Kill_Pos[k] = design_pos(kill[k - 1].x, kill[k - 1].y);
  }
  const eng::Vec2 slot[] = {{552, 457}, {552, 373}, {552, 289}};
  const eng::Vec2 strip[] = {{148, 487}, {148, 356}, {148, 217}};
  for (int j = 1; j <= 3; ++j) {
    Patti_Slot_Pos[j] = design_pos(slot[j - 1].x, slot[j - 1].y);
    Patti_Pos[j] = design_pos(strip[j - 1].x, strip[j - 1].y);
  }
}

void MC_Floor_Repair_PopUp::Patti_Come() {
  PanalCome_SOUND();
  for (int j = 1; j <= 3; ++j) Patti[j]->runAction(moveTo(0.5f, Patti_Pos[j]));
  Tool_Indication(Tool_Step);
}

// Opens step 2 when the third strip lands. Raising Tool_Step also keeps Tool_1_Patti from being
// called again, so the nails grow in once.
void MC_Floor_Repair_PopUp::Kill_Come() {
  Tool_Step += 1;
  PanalCome_SOUND();
  for (int k = 1; k <= 6; ++k) Kill[k]->runAction(scaleTo(0.2f, design_mean()));
  Tool_Indication(Tool_Step);
}

// Picks the first visible part under the finger that belongs to the current step. A placed part
// stays hidden, so the visibility test keeps it from being picked twice.
bool MC_Floor_Repair_PopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // An action still running on the drag sprite, such as a flight home or a hammer swing, blocks a
  // new pick.
  if (busy(Picked_Object)) return true;

  eng::Sprite* picked = nullptr;
  int index = -1;
  if (Tool_Step == 1) {
    for (int j = 1; j <= 3 && !picked; ++j)
      if (Patti[j]->isVisible() && hits(Patti[j], Touch_Location)) picked = Patti[j], index = j;
  } else if (Tool_Step == 2) {
    for (int k = 1; k <= 6 && !picked; ++k)
      if (Kill[k]->isVisible() && hits(Kill[k], Touch_Location)) picked = Kill[k], index = k;
  } else if (Tool_Step == 3) {
    if (Hammer->isVisible() && hits(Hammer, Touch_Location)) picked = Hammer;
  }
  if (!picked) return true;

  PICK_SOUND();
  Is_Tool_Picked = true;
  picked->setVisible(false);
  Tool_Collider->setScale(design_mean());
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setLocalZOrder(5);
  if (Tool_Step == 3) {
    // Held at the handle; the head is the probe.
    Picked_Object->setAnchorPoint({0.0f, 0.5f});
    // A swing ends at 5 degrees, so the hammer is straightened on each pick.
    Picked_Object->setRotation(0);
    Picked_Object->setTexture("MC_FR_hammer.png");
  } else {
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    // EndTool finds the part's home sprite through this index.
    Picked_Object->setTag(index);
    Picked_Object->setTexture(Tool_Step == 1 ? "MC_FR_Fittedpati.png" : "MC_FR_Kill_1.png");
  }
  Tool_Pick_Indication(Tool_Step);
  return true;
}

void MC_Floor_Repair_PopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (busy(Picked_Object) || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  if (Tool_Step == 1)
    Tool_1_Patti();
  else if (Tool_Step == 2)
    Tool_2_Kill();
  else if (Tool_Step == 3)
    Tool_3_Hammer();
}

void MC_Floor_Repair_PopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // A part that has landed already cleared the flag; lifting the finger must not send it home.
  if (!Is_Tool_Picked) return;
  EndTool();
  // 15 is no phase: the resting hint of the current one comes back.
  runAction(seq(delay(0.3f), call([this] { Tool_Pick_Indication(15); })));
}

// Puts the held part back: the drag sprite flies to the hidden original, which reappears as the
// flight ends. Called on release and after a hammer blow.
void MC_Floor_Repair_PopUp::EndTool() {
  Is_Tool_Picked = false;
  for (int i = 1; i <= kHands; ++i) hideHints(hand(i));
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  Tool_Collider->setPosition(kAway);
  PanalOut_SOUND();
  eng::Sprite* home = nullptr;
  // The tag names the strip or nail in steps 1 and 2; the hammer has a single home and ignores it.
  const int tag = Picked_Object->getTag();
  if (Tool_Step == 1 && tag >= 1 && tag <= 3)
    home = Patti[tag];
  else if (Tool_Step == 2 && tag >= 1 && tag <= 6)
    home = Kill[tag];
  else if (Tool_Step == 3)
    home = Hammer;
  if (!home) return;
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kAway)));
  // The 0.2 s delay equals the flight time, so the original shows up just as the drag sprite is
  // parked.
  home->runAction(seq(delay(0.2f), show()));
}

// Drops the held strip into the first empty slot its box touches; strips are interchangeable, so
// the index of the strip does not matter.
void MC_Floor_Repair_PopUp::Tool_1_Patti() {
  eng::Sprite* place_ = nullptr;
  for (int j = 1; j <= 3 && !place_; ++j) {
    if (Patti_Slot[j]->getOpacity() == 0 &&
        Picked_Object->getBoundingBox().intersectsRect(Patti_Slot[j]->getBoundingBox()))
      place_ = Patti_Slot[j];
  }
  if (place_) {
    if (auto* h = hand(1)) h->HideHand();
    Is_Tool_Picked = false;
    Picked_Object->runAction(seq(moveTo(0.2f, place_->getPosition()), hide(), place(kAway)));
    place_->runAction(seq(delay(0.2f), fadeIn(0.2f)));
    Patti_Slot[1]->setTag(Patti_Slot[1]->getTag() + 1);
    if (auto* h = hand(1)) h->Particle(place_->getPosition(), 0.2f, false);
  }
  // The count reaches 3 in the same call that places the last strip, so the nails come without
  // another touch.
  if (Patti_Slot[1]->getTag() >= 3) Kill_Come();
}

// Works as Tool_1_Patti does, for six interchangeable nails, and brings in the hammer after the
// sixth.
void MC_Floor_Repair_PopUp::Tool_2_Kill() {
  eng::Sprite* hole = nullptr;
  for (int k = 1; k <= 6 && !hole; ++k) {
    if (Kill_Slot[k]->getOpacity() == 0 &&
        Picked_Object->getBoundingBox().intersectsRect(Kill_Slot[k]->getBoundingBox()))
      hole = Kill_Slot[k];
  }
  if (hole) {
    for (int i = 1; i <= 6; ++i)
      if (auto* h = hand(i)) h->HideRound1();
    Is_Tool_Picked = false;
    Picked_Object->runAction(seq(moveTo(0.2f, hole->getPosition()), hide(), place(kAway)));
    hole->runAction(seq(delay(0.2f), fadeIn(0.2f)));
    Kill_Slot[1]->setTag(Kill_Slot[1]->getTag() + 1);
    if (auto* h = hand(1)) h->Particle(hole->getPosition(), 0.2f, false);
  }
  if (Kill_Slot[1]->getTag() >= 6) {
    PanalCome_SOUND();
    Tool_Step += 1;
    // The hint waits until the hammer has arrived, 1.2 s after the last nail is placed.
    Hammer->runAction(
        seq(delay(1.0f), moveTo(0.2f, design_pos(191, 134)), call([this] { Tool_Indication(3); })));
  }
}

// Strikes one nail per pick: contact clears Is_Tool_Picked, the swing plays and EndTool returns
// the hammer, which must be picked up again for the next nail.
void MC_Floor_Repair_PopUp::Tool_3_Hammer() {
  Tool_Collider->setPosition(Touch_Location + design_pos(180, -80));
  int hit = 0;
  for (int k = 1; k <= 6 && !hit; ++k) {
    // Opacity 255 means a nail that has fully faded in and is not struck yet; 254 marks a struck
    // one, so no nail counts twice.
    if (Kill_Slot[k]->getOpacity() == 255 &&
        Tool_Collider->getBoundingBox().intersectsRect(Kill_Slot[k]->getBoundingBox()))
      hit = k;
  }
  if (!hit) return;
  if (auto* h = hand(1)) h->HideHand();
  Is_Tool_Picked = false;
  // Remembers the nail for the callback that swaps its picture once the blows are done.
  Picked_Object->setTag(hit);
  auto swing =
      seq(rotateTo(0.1f, -30), rotateTo(0.1f, 5),
          call([] { eng::Audio::get().playEffect("hammer.mp3", false, 1.0f, 0.0f, 1.0f); }));
  // The handle goes to the left of the nail so that the head meets it. Move, two swings and pause
  // take 0.2 + 0.4 + 0.3 = 0.9 s before EndTool.
  Picked_Object->runAction(seq(moveTo(0.2f, Kill_Slot_Pos[hit] + design_pos(-170, 60)),
                               repeat(swing, 2), call([this] {
                                 const int k = Picked_Object->getTag();
                                 if (k >= 1 && k <= 6) Kill_Slot[k]->setTexture("MC_FR_Kill_2.png");
                               }),
                               delay(0.3f), call([this] { EndTool(); })));
  Kill_Slot[hit]->setOpacity(254);
  // The tag of the frame counts struck nails.
  PopUp_Frame->setTag(PopUp_Frame->getTag() + 1);
  // The end starts with the sixth blow only: rubbing the hammer on afterwards must not
  // keep putting the close off.
  if (PopUp_Frame->getTag() == 6) {
    if (auto* h = hand(1)) h->Particle(design_pos(549, 364), 1.0f, false);
    // Two seconds leave room for the 0.9 s of hammering and the 0.2 s flight home.
    scheduleOnce(
        "Pop_This", [this] { Pop_This(); }, 2.0f);
  }
}

// Points at the part to pick up. In steps 1 and 2 the hint stops once the first piece has been
// placed.
void MC_Floor_Repair_PopUp::Tool_Indication(int step) {
  for (int i = 1; i <= kHands; ++i)
    if (auto* h = hand(i)) h->HideHand();
  Hand_Indication* h = hand(1);
  if (!h) return;
  if (step == 1 && Patti_Slot[1]->getTag() == 0)
    h->TapEffect(Patti_Pos[1], 0.5f, 1.2f, -1, 0);
  else if (step == 2 && Kill_Slot[1]->getTag() == 0)
    h->TapEffect(Kill_Pos[1], 0.5f, 1.2f, -1, 0);
  else if (step == 3)
    h->TapEffect(design_pos(191, 134), 0.5f, 1.2f, -1, 0);
}

// Points at where the held part goes: one fixed spot for strips, a separate hand for each open
// hole, and the first nail until a blow has landed. Other values fall back to the resting hint.
void MC_Floor_Repair_PopUp::Tool_Pick_Indication(int step) {
  for (int i = 1; i <= kHands; ++i) hideHints(hand(i));
  if (step == 1) {
    if (auto* h = hand(1)) h->TapEffect(design_pos(595, 418), 0.2f, 1.2f, -1, -90);
  } else if (step == 2) {
    for (int k = 1; k <= 6; ++k)
      if (Kill_Slot[k]->getOpacity() == 0)
        if (auto* h = hand(k)) h->Round1Indi1(Kill_Slot_Pos[k], 0.1f, -1);
  } else if (step == 3) {
    if (PopUp_Frame->getTag() == 0)
      if (auto* h = hand(1))
        h->TapEffect(Kill_Slot_Pos[1] + design_pos(0, 30), 0.2f, 1.2f, -1, -90);
  } else {
    Tool_Indication(Tool_Step);
  }
}

// Returns to the scene below this one on the director's stack.
void MC_Floor_Repair_PopUp::Pop_This() { eng::Director::get().popScene(); }
