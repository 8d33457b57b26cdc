/*
 * Runs a popup in which a purse is opened with a tap, filled with five things in a fixed order and
 * closed with another tap. Tool_Step goes from 0 (closed) through 1 to 5 (the thing to pick now)
 * to 6 (full, waiting to be closed). The hidden Purse_Target gives the area for both taps and the
 * drops, while Picked_Object stands in for the thing being dragged. Touches are ignored as long as
 * Picked_Object has an action running.
 */
#include "levels/ready_for_mall/kov_rfm_purse_view.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(KOV_RFM_Purse_View);

using namespace eng::a;

namespace {

// Parking place for the picked sprite between drags.
constexpr eng::Vec2 kAway{100000000, 100000000};

Hand_Indication* hand() { return hnd_RFM_PuseView.get(); }

}  // namespace

bool KOV_RFM_Purse_View::init() {
  if (!Layer::init()) return false;
  Tool_Step = 0;
  SceneSkeleton::begin(this);
  hnd_RFM_PuseView = SceneSkeleton::addHand(this, 20);
  stn_RFM_PuseView = SceneSkeleton::addPanel(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "RFM_Burger_BG.png");
  PopUp_Frame = add("RFM_P_popup.png", design_pos(557, 330));
  PopUp_Frame->setScale(design_sx(), design_sy());

  const eng::Vec2 pos[] = {{352, 512}, {564, 523}, {773, 514}, {352, 371}, {776, 358}};
  for (int i = 1; i <= 5; ++i) {
    Purse_Item_Pos[i] = design_pos(pos[i - 1].x, pos[i - 1].y);
    Purse_Item[i] = add(numbered("RFM_PPanalItem_%d.png", i), Purse_Item_Pos[i]);
  }
  Purse_Back = add("RFM_PPurseBack.png", design_pos(555, 233));
  Purse_Back->setVisible(false);
  // At z 3 the front lies above a falling thing, which Check_PutIn_Purse puts at z 2, while the
  // back stays below it at 0.
  Purse_Front = add("RFM_PPurseFront.png", design_pos(555, 233), 3);
  Purse_Front->setVisible(false);
  Purse_Closed = add("RFM_P_Purseclose.png", design_pos(555, 233));
  Purse_Target = add("RFM_PPurseDummy.png", design_pos(557, 172));
  // Never shown; its box and position are what the code uses.
  Purse_Target->setVisible(false);
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});

  Tool_Indication();
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// Points the hand at what to touch next: the closed purse, the current thing, or the full purse.
// Any step outside 0 to 6 just hides the hand.
void KOV_RFM_Purse_View::Tool_Indication() {
  Hand_Indication* h = hand();
  if (!h) return;
  h->HideHand();
  eng::Vec2 at;
  if (Tool_Step == 0) {
    at = Purse_Target->getPosition();
  } else if (Tool_Step == 6) {
    at = design_pos(567, 325);
  } else if (Tool_Step >= 1 && Tool_Step <= 5) {
    at = Purse_Item_Pos[Tool_Step];
  } else {
    return;
  }
  h->TapEffect(at, 0.1f, 1.0f, -1, -90);
}

bool KOV_RFM_Purse_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // Also covers the 0.7 s fall of the last thing, so the purse cannot be closed before that thing
  // is inside.
  if (Picked_Object->getNumberOfRunningActions() > 0) return true;

  if ((Tool_Step == 0 || Tool_Step == 6) &&
      Purse_Target->getBoundingBox().containsPoint(Touch_Location)) {
    if (Tool_Step == 0) {
      Purse_Back->setVisible(true);
      Purse_Front->setVisible(true);
      Purse_Closed->setVisible(false);
      // Opening counts as step 0, so from here the step number matches the index of the thing to
      // pick.
      Tool_Step = 1;
      Tool_Indication();
      // Things are dropped onto the purse's opening.
      Purse_Target->setPosition(Purse_Target->getPosition() + eng::Vec2{0, 100});
    } else {
      if (auto* h = hand()) h->HideHand();
      Purse_Back->setVisible(false);
      Purse_Front->setVisible(false);
      Purse_Closed->setVisible(true);
      // Keyed: a second tap meanwhile still pops the popup once.
      scheduleOnce(
          "Pop_View", [this] { Pop_View(); }, 1.0f);
    }
    if (auto* h = hand()) h->Particle(Purse_Target->getPosition(), 0.1f, false);
    return true;
  }

  // A thing that is still flying home is hidden and cannot be picked until it is back.
  if (Tool_Step >= 1 && Tool_Step <= 5 && Purse_Item[Tool_Step]->isVisible() &&
      Purse_Item[Tool_Step]->getBoundingBox().containsPoint(Touch_Location)) {
    Is_Picked = true;
    TAP_SOUND();
    if (auto* h = hand()) {
      h->HideHand();
      h->TapEffect(Purse_Target->getPosition() + design_pos(0, 100), 0.1f, 1.0f, -1, -90);
    }
    Purse_Item[Tool_Step]->setVisible(false);
    // The last drop left the shared sprite at scale 0.5 and turned, so size and rotation are set
    // afresh for each pick.
    Picked_Object->setScale(design_mean());
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setRotation(0);
    // The dragged image differs from the one lying in the popup, which is why the item is hidden
    // and not moved itself.
    Picked_Object->setTexture(numbered("RFM_PUseItem_%d.png", Tool_Step));
  }
  return true;
}

void KOV_RFM_Purse_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Picked || Picked_Object->getNumberOfRunningActions() > 0) return;
  Picked_Object->setPosition(Touch_Location);
  Check_PutIn_Purse();
}

// Takes the thing as soon as its box meets the target during the drag. The step moves on at once,
// so the hand already points to the next thing while this one falls; after the fifth, Tool_Step is
// 6 and the hand points to the purse.
void KOV_RFM_Purse_View::Check_PutIn_Purse() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Purse_Target->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  Is_Picked = false;
  PanalCome_SOUND();
  // The thing drops into the purse, behind its front.
  Picked_Object->runAction(
      seq(moveTo(0.2f, design_pos(565, 362)), call([this] { Picked_Object->setLocalZOrder(2); }),
          together(moveBy(0.5f, design_pos(0, -150)), rotateBy(0.5f, 360), scaleTo(0.5f, 0.5f)),
          place(kAway)));
  if (auto* h = hand()) h->Particle(Purse_Target->getPosition(), 1.0f, false);
  Tool_Step += 1;
  Tool_Indication();
}

void KOV_RFM_Purse_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // An accepted drop has cleared Is_Picked, so lifting the finger then does nothing. Otherwise the
  // step is unchanged and still names the thing to send back.
  if (!Is_Picked) return;
  Is_Picked = false;
  if (auto* h = hand()) h->HideHand();
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, Purse_Item_Pos[Tool_Step]), 0.5f), place(kAway),
                               call([this] { Tool_Indication(); })));
  // Shown when the 0.2 s flight ends, so it takes over from the dragged copy.
  Purse_Item[Tool_Step]->runAction(seq(delay(0.2f), show()));
}

// Uncovers the room, whose queued sequence then shows the bag on the table and completes step 3
// there.
void KOV_RFM_Purse_View::Pop_View() { eng::Director::get().popScene(); }
