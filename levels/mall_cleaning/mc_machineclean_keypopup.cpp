/*
 * Lets the player drag one of four keys to the keyhole, on a card that grows over the machine
 * popup. The touched key is hidden and Picked_Object carries its picture and number until release,
 * where the outcome is decided. Key 1 over the hole shows Key_In_Hole and then closes the card
 * through PopUp_Close. Any other key, or a release off the hole, ends with the key back in its
 * row.
 */
#include "levels/mall_cleaning/mc_machineclean_keypopup.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "levels/mall_cleaning/mc_machineclean_popup.h"

using namespace eng::a;

namespace {

// Parking point far off the screen for Picked_Object between two picks.
constexpr eng::Vec2 kAway{100000000, 100000000};
// Shared by init and the end of the shake, so the keyhole returns to the very point where it was
// built.
constexpr eng::Vec2 kKeyHole{574, 415};

Hand_Indication* hand() { return hnd_MCMachineKey.get(); }

}  // namespace

bool MC_MachineClean_KeyPopup::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  hnd_MCMachineKey = SceneSkeleton::addHand(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "Common_Tranferent.png");
  PopUp_Frame = add("MC_MC_Keypopoup.png", design_pos(582, 310));
  Key_Hole = add("MC_MC_keyHole.png", design_pos(kKeyHole.x, kKeyHole.y));
  Key_In_Hole = add("MC_MC_UseKey_1_1.png", design_pos(601, 386));
  // Hidden until the right key is in, but its position and bounding box already serve as the hint
  // point and the drop target.
  Key_In_Hole->setVisible(false);
  // One random bit: the right key lies at the far left (A) or at the far right (B).
  const eng::Vec2 places[] = {{377, 146}, {523, 148}, {661, 143}, {795, 140}};
  const bool rightAtRight = (eng::Random::crand() & 1u) != 0;
  for (int k = 1; k <= 4; ++k) {
    // With the bit set, key 1 takes place 3 (x 795) and keys 2, 3 and 4 move to places 0, 1 and 2;
    // otherwise key k takes place k - 1. Either way the four places are used once each.
    const int place_ = rightAtRight ? (k == 1 ? 3 : k - 2) : k - 1;
    Panal_Key[k] =
        add(numbered("MC_MC_PanalKey_%d.png", k), design_pos(places[place_].x, places[place_].y));
  }
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setScale(1);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});

  // The hint follows key 1 to whichever end it was put, so it points at the right key.
  if (auto* h = hand())
    h->TapEffect(Panal_Key[1]->getPosition() + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
  // The card grows in.
  setScale(0);
  runAction(scaleTo(0.5f, 1.0f));
  PanalCome_SOUND();
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .squeeze = false, .keyBackAfter = 2.0f});
  return true;
}

bool MC_MachineClean_KeyPopup::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // Refuses a pick while the last key is still flying back, and also after the right key was used,
  // because Picked_Object then stays busy for about 10 s.
  if (busy(Picked_Object)) return true;
  int a = 0;
  for (int k = 1; k <= 4 && !a; ++k)
    if (Panal_Key[k]->isVisible() && hits(Panal_Key[k], Touch_Location)) a = k;
  if (!a) return true;
  PICK_SOUND();
  Is_Tool_Picked = true;
  Panal_Key[a]->setVisible(false);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setLocalZOrder(5);
  // The number stays in the tag until release, where it tells the right key from the wrong ones
  // and finds the home place.
  Picked_Object->setTag(a);
  Picked_Object->setTexture(numbered("MC_MC_UseKey_%d.png", a));
  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Key_In_Hole->getPosition() + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
  }
  return true;
}

void MC_MachineClean_KeyPopup::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // Nothing is decided while moving: the key is tried when it is let go.
  if (busy(Picked_Object) || !Is_Tool_Picked) return;
  Picked_Object->setPosition(Touch_Location);
}

void MC_MachineClean_KeyPopup::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Tool_Picked) return;
  if (auto* h = hand()) h->HideHand();
  // Cleared before the tag check, so every later return leaves no key marked as held.
  Is_Tool_Picked = false;
  const int a = Picked_Object->getTag();
  if (a < 1 || a > 4) return;

  // The test is an overlap of the two boxes, so the finger itself need not be on the hole.
  if (Picked_Object->getBoundingBox().intersectsRect(Key_In_Hole->getBoundingBox())) {
    if (a == 1) {
      // Tag 0 stands for no key and fails the range check above.
      Picked_Object->setTag(0);
      // The long wait keeps every further pick out.
      Picked_Object->runAction(
          seq(easeIn(moveTo(0.2f, Key_In_Hole->getPosition()), 0.5f), place(kAway), delay(10.0f)));
      // The turned key appears at 0.2 s, when the carried one arrives, and the card starts to
      // close at 1.2 s, well inside the 10 s wait on Picked_Object.
      Key_In_Hole->runAction(
          seq(delay(0.2f), show(), delay(1.0f), call([this] { PopUp_Close(); })));
      if (auto* h = hand()) h->Particle(Key_In_Hole->getPosition(), 0.2f, false);
      return;
    }
    eng::Audio::get().playEffect("Wronge_SFX.mp3", false, 1.0f, 0.0f, 1.0f);
    // A 0.6-s shake that ends exactly in its place.
    Key_Hole->runAction(
        seq(repeat(seq(moveBy(0.05f, design_pos(10, 0)), moveBy(0.05f, design_pos(-10, 0)),
                       moveBy(0.05f, design_pos(-10, 0)), moveBy(0.05f, design_pos(10, 0))),
                   3),
            moveTo(0, design_pos(kKeyHole.x, kKeyHole.y))));
  }
  // Reached by a wrong key as well as by a miss; in both cases the carried copy flies to the key's
  // own place in the row.
  Picked_Object->runAction(
      seq(easeIn(moveTo(0.2f, Panal_Key[a]->getPosition()), 0.5f), place(kAway)));
  // Waits out the 0.2 s flight, so the key is not seen twice.
  Panal_Key[a]->runAction(seq(delay(0.2f), show()));
  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Panal_Key[1]->getPosition() + design_pos(30, 0), 0.2f, 1.2f, -1, 0);
  }
}

// Call_AfterKey moves the machine popup on to its next step at once; the card shrinks over the
// following 0.5 s and then removes itself.
void MC_MachineClean_KeyPopup::PopUp_Close() {
  if (auto* machine = dynamic_cast<MC_MachineClean_PopUp*>(getParent())) machine->Call_AfterKey();
  runAction(seq(scaleTo(0.5f, 0), removeSelf()));
}
