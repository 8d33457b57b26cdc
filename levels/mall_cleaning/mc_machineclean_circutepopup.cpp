/*
 * Runs a drag puzzle on a card that grows over the machine popup. A touch on a loose part hides it
 * and lets Picked_Object stand in for it under the finger, with the part's number kept in its tag.
 * Moving it over the matching place fixes it there, while letting go elsewhere sends it home. The
 * tag of Circute_Slot[1] counts the placed parts, and at four the card tells its parent and
 * removes itself.
 */
#include "levels/mall_cleaning/mc_machineclean_circutepopup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "levels/mall_cleaning/mc_machineclean_popup.h"

using namespace eng::a;

namespace {

// Parking point far off the screen, so that a finished Picked_Object overlaps nothing.
constexpr eng::Vec2 kAway{100000000, 100000000};

// May be null, so callers test the result before using it.
Hand_Indication* hand() { return hnd_MCMachineCircute.get(); }

}  // namespace

bool MC_MachineClean_CircutePopUp::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  hnd_MCMachineCircute = SceneSkeleton::addHand(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "Common_Tranferent.png");
  PopUp_Frame = add("MC_MC_CircutePopup.png", design_pos(582, 310));
  for (int k = 1; k <= 4; ++k) {
    Circute_Part[k] = add(numbered("MC_MC_Ciecut_Panal_%d.png", k), {0, 0});
    Circute_Slot[k] = add(numbered("MC_MC_Ciecut_Use_%d_1.png", k), {0, 0});
    Circute_Slot[k]->setVisible(false);
    Circute_Slot[k]->setTag(0);
  }
  // These arrays start at 0 while the sprites start at 1, so part 1 reads parts[0] and lies at
  // (394, 142), with its place at (527, 478).
  const eng::Vec2 parts[] = {{394, 142}, {535, 174}, {534, 110}, {718, 146}};
  const eng::Vec2 slots[] = {{527, 478}, {490, 330}, {489, 308}, {608, 414}};
  for (int k = 1; k <= 4; ++k) {
    Circute_Part[k]->setPosition(design_pos(parts[k - 1].x, parts[k - 1].y));
    Circute_Slot[k]->setPosition(design_pos(slots[k - 1].x, slots[k - 1].y));
  }
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setScale(1);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});

  if (auto* h = hand())
    h->TapEffect(Circute_Part[1]->getPosition() + design_pos(0, 30), 0.2f, 1.2f, -1, -90);
  // The card grows in.
  setScale(0);
  runAction(scaleTo(0.5f, 1.0f));
  PanalCome_SOUND();
  // Input comes on after 1 s, later than the 0.5 s growth, so parts are not picked from a card
  // that is still changing size.
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .squeeze = false, .keyBackAfter = 2.0f});
  return true;
}

bool MC_MachineClean_CircutePopUp::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // While Picked_Object still flies home or into a place, a new pick would change its tag and
  // texture under the running actions.
  if (busy(Picked_Object)) return true;
  int a = 0;
  for (int k = 1; k <= 4 && !a; ++k)
    if (Circute_Part[k]->isVisible() && hits(Circute_Part[k], Touch_Location)) a = k;
  // Placed parts stay hidden and are skipped by the loop, so a part that is in its place can't be
  // picked again.
  if (!a) return true;
  PICK_SOUND();
  Is_Tool_Picked = true;
  Circute_Part[a]->setVisible(false);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setLocalZOrder(5);
  // The tag is the link between the handlers: the move, the release and the delayed texture change
  // read the part number from it.
  Picked_Object->setTag(a);
  Picked_Object->setTexture(numbered("MC_MC_Ciecut_Panal_%d.png", a));
  // Its outline shows where it goes.
  Circute_Slot[a]->setVisible(true);
  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Circute_Slot[a]->getPosition() + design_pos(0, 30), 0.2f, 1.2f, -1, -90);
  }
  return true;
}

// Placing is decided here and not on release: the first overlap with the right place is enough,
// even if the finger stays down.
void MC_MachineClean_CircutePopUp::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (busy(Picked_Object) || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  const int a = Picked_Object->getTag();
  if (a < 1 || a > 4) return;
  // Each part fits only its own place.
  eng::Sprite* slot = Circute_Slot[a];
  if (!Picked_Object->getBoundingBox().intersectsRect(slot->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  // Cleared before the finger lifts, so onTouchesEnded returns early and does not send the placed
  // part back.
  Is_Tool_Picked = false;
  Picked_Object->runAction(seq(moveTo(0.2f, slot->getPosition()), place(kAway)));
  // The 0.2 s wait matches the flight, so the outline turns into the fitted part just as the
  // carried one arrives.
  slot->runAction(seq(delay(0.2f), call([this, slot] {
                        const int tag = Picked_Object->getTag();
                        if (tag >= 1 && tag <= 4)
                          slot->setTexture(numbered("MC_MC_Ciecut_Use_%d.png", tag));
                      })));
  if (auto* h = hand()) h->Particle(slot->getPosition(), 0.2f, false);
  // Circute_Slot[1] holds the count whichever part was placed: it goes 0, 1, 2, 3, and the fourth
  // part makes it 4 and starts the closing 1 s later.
  Circute_Slot[1]->setTag(Circute_Slot[1]->getTag() + 1);
  if (Circute_Slot[1]->getTag() == 4)
    Picked_Object->runAction(seq(show(), delay(1.0f), call([this] { PopUp_Close(); })));
}

void MC_MachineClean_CircutePopUp::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Tool_Picked) return;
  Is_Tool_Picked = false;
  const int a = Picked_Object->getTag();
  if (a < 1 || a > 4) return;
  // Released away from its place: back to where it lay, its outline goes.
  Circute_Slot[a]->setVisible(false);
  Picked_Object->runAction(
      seq(easeIn(moveTo(0.2f, Circute_Part[a]->getPosition()), 0.5f), place(kAway)));
  // Shown again after 0.2 s, when the carried copy has reached the same spot and is moved away.
  Circute_Part[a]->runAction(seq(delay(0.2f), show()));
  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Circute_Part[a]->getPosition() + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
  }
}

// The machine popup is told first, while this layer is still its child; the card then needs 0.5 s
// to shrink before it is removed. With another kind of parent the cast gives null and the card
// just closes.
void MC_MachineClean_CircutePopUp::PopUp_Close() {
  if (auto* machine = dynamic_cast<MC_MachineClean_PopUp*>(getParent()))
    machine->Call_AfterCircute();
  runAction(seq(scaleTo(0.5f, 0), removeSelf()));
}
