/*
 * Runs a popup in which six ingredients are dragged onto a plate in a fixed order. Tool_Step names
 * the ingredient that can be picked up now, and the tag of Burger_Layer[0] counts the layers on
 * show; both go up by 1 with each accepted drop. Picked_Object is the copy that follows the
 * finger, and touches are ignored while it is flying. After the sixth drop Tool_Step is 7, which
 * shuts out further picks, and the last action sequence leaves the scene.
 */
#include "levels/ready_for_mall/kov_rfm_burgerview.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(KOV_RFM_BurgerView);

using namespace eng::a;

namespace {

// Parking place for the picked sprite between drags; the sprite itself is kept for the next pick.
constexpr eng::Vec2 kAway{100000000, 100000000};

Hand_Indication* hand() { return hnd_RFM_BurgerView.get(); }

}  // namespace

bool KOV_RFM_BurgerView::init() {
  if (!Layer::init()) return false;
  Tool_Step = 1;
  SceneSkeleton::begin(this);
  hnd_RFM_BurgerView = SceneSkeleton::addHand(this, 20);
  stn_RFM_BurgerView = SceneSkeleton::addPanel(this, 20);

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "RFM_Burger_BG.png");
  PopUp_Frame = add("RFM_Burger_popup.png", design_pos(557, 330));
  // Takes both factors instead of the mean, so the frame stretches with the screen like the
  // positions do.
  PopUp_Frame->setScale(design_sx(), design_sy());

  const eng::Vec2 pos[] = {{399, 558}, {565, 558}, {735, 556}, {398, 376}, {566, 374}, {735, 378}};
  for (int i = 1; i <= 6; ++i) {
    Burger_Item_Pos[i] = design_pos(pos[i - 1].x, pos[i - 1].y);
    Sub_Plate[i] = add("RFM_Sub_plate.png", Burger_Item_Pos[i]);
    Burger_Item[i] = add(numbered("RFM_BPanalItem_%d.png", i), Burger_Item_Pos[i]);
  }
  for (int i = 0; i <= 8; ++i) {
    Burger_Layer[i] = add(numbered("RFM_Use_BurgerItem_%d.png", i), design_pos(557, 186));
    Burger_Layer[i]->setTag(1);
    // The plate and the bottom bun are there from the start; the other layers wait in place, fully
    // transparent.
    if (i >= 2) Burger_Layer[i]->setOpacity(0);
  }
  Burger_Layer[0]->setPosition(design_pos(553, 196));
  // The top bun waits above the screen.
  Burger_Layer[8]->setPosition(Burger_Layer[8]->getPosition() + eng::Vec2{0, 1200});
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});

  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Burger_Item_Pos[1], 0.1f, 1.0f, -1, -90);
  }
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

void KOV_RFM_BurgerView::Tool_Indication() {
  Hand_Indication* h = hand();
  if (!h || Tool_Step < 1 || Tool_Step > 6) return;
  h->HideHand();
  h->TapEffect(Burger_Item_Pos[Tool_Step], 0.1f, 1.0f, -1, -90);
}

bool KOV_RFM_BurgerView::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // The step is checked before it is used as an index: Burger_Item ends at 6.
  if (Picked_Object->getNumberOfRunningActions() > 0 || Tool_Step > 6) return true;
  eng::Sprite* item = Burger_Item[Tool_Step];
  // A hidden item is still on its way home after a missed drop, so it cannot be picked yet.
  if (!item->isVisible() || !item->getBoundingBox().containsPoint(Touch_Location)) return true;
  Is_Picked = true;
  TAP_SOUND();
  if (auto* h = hand()) {
    h->HideHand();
    h->TapEffect(Burger_Layer[1]->getPosition(), 0.1f, 1.0f, -1, -90);
  }
  item->setVisible(false);
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
  Picked_Object->setTexture(numbered("RFM_BPanalItem_%d.png", Tool_Step));
  return true;
}

void KOV_RFM_BurgerView::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Picked || Picked_Object->getNumberOfRunningActions() > 0) return;
  Picked_Object->setPosition(Touch_Location);
  Check_PutIn_Plate();
}

// Accepts the drop as soon as the boxes touch during the drag, without waiting for the finger to
// lift.
void KOV_RFM_BurgerView::Check_PutIn_Plate() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Burger_Layer[0]->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  Is_Picked = false;
  Picked_Object->runAction(seq(moveTo(0.2f, Burger_Layer[1]->getPosition()), place(kAway)));
  const int shown = Burger_Layer[0]->getTag() + 1;
  Burger_Layer[0]->setTag(shown);
  // The layer appears at once after 0.2 s, when the dragged copy has landed and is taken away. The
  // first drop raises the tag from 1 to 2 and shows layer 2; the sixth shows layer 7.
  if (shown >= 2 && shown <= 7) Burger_Layer[shown]->runAction(seq(delay(0.2f), fadeIn(0)));
  if (auto* h = hand()) h->Particle(Burger_Layer[0]->getPosition(), 0.2f, false);
  Tool_Step += 1;
  if (Tool_Step <= 6) {
    if (auto* h = hand()) {
      h->HideHand();
      h->TapEffect(Burger_Item_Pos[Tool_Step], 0.1f, 1.0f, -1, -90);
    }
    return;
  }
  // All six in: the top bun drops on and the popup closes.
  PanalOut_SOUND();
  // Falls for 0.3 s, then the finished burger stays in view for 1 s before the scene is popped.
  Burger_Layer[8]->runAction(seq(delay(0), fadeIn(0), moveTo(0.3f, design_pos(557, 165)),
                                 delay(1.0f), call([this] { Pop_View(); })));
}

void KOV_RFM_BurgerView::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // After an accepted drop Is_Picked is already false, so the ingredient stays hidden and the next
  // step is not disturbed.
  if (!Is_Picked) return;
  Is_Picked = false;
  if (auto* h = hand()) h->HideHand();
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, Burger_Item_Pos[Tool_Step]), 0.5f), place(kAway),
                               call([this] { Tool_Indication(); })));
  Burger_Item[Tool_Step]->runAction(seq(delay(0.2f), show()));
}

// Uncovers the room again, where the actions queued before the push bring out the plate and the
// burger.
void KOV_RFM_BurgerView::Pop_View() { eng::Director::get().popScene(); }
