/*
 * Scans the priced bags one at a time and adds up the bill for the next scene. Bag_Enter slides in
 * the bag named by Bag_No, and dragging it into the light starts a one-second countdown to
 * Bag_Intersect_Method, which shows the price and sends the bag off. Leaving the light or lifting
 * the finger calls stopScan, which cancels the countdown. After the fifth bag Tool_Complete_Call
 * starts the exit and the change to Cashier_View, which reads the sum from the global Total_Money.
 */
#include "levels/market/price_tag_assign.h"

#include <cstdio>
#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/setting_panal.h"
#include "levels/market/cashier_view.h"
#include "levels/market/market_labels.h"

REGISTER_SCENE(Price_Tag_Assign);

using namespace eng::a;

namespace {

std::string numbered(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

Hand_Indication* hand() { return PTA_Hand.get(); }

}  // namespace

bool Price_Tag_Assign::init() {
  if (!Layer::init()) return false;
  Bag_No = 0;
  Bag_Rest_Pos = {150 + 0.4f * IPHONEHEIGHT, 330};
  SceneSkeleton::begin(this);
  PTA_Hand = SceneSkeleton::addHand(this, 5);
  stn_PTA = SceneSkeleton::addPanel(this, 5);
  // Reset before adding, so playing the level again does not pile up sums. Prices of 12, 15, 10,
  // 20 and 11 give 68.
  Total_Money = 0;
  for (int k = 1; k <= 5; ++k) Total_Money += Price_Assign[k];

  const float sx = design_sx(), sy = design_sy();
  const eng::Size win = eng::Director::get().getWinSize();
  auto sprite = [](eng::Node* parent, const std::string& file, eng::Vec2 pos, int z = 0) {
    auto* s = parent->addChild(eng::Sprite::create(file), z);
    s->setPosition(pos);
    return s;
  };
  BG = sprite(this, "V2_Cash_Bg.png", {win.width / 2, win.height / 2});
  Trolly = sprite(this, "V2_Cash_Trolly.png", {365 * sx - 1000 - IPHONEHEIGHT, 310 * sy});
  Trolly->setVisible(false);
  Character_Layer = addChild(eng::Layer::create());
  Character_Layer->setPosition({0, 0});
  Character_Create(Character_Layer, {130 * sx - 1000 - IPHONEHEIGHT, 400 * sy});
  Belt = sprite(this, "V2_PAT_Table_Back.png", {40 - IPHONEHEIGHT, 267});
  Cash_Table = sprite(this, "V2_PAT_Table.png", {win.width / 2, win.height / 2});
  Scanner = sprite(this, "V2_PAT_Scanner.png", {win.width / 2, win.height / 2});
  Scanner_Light = sprite(this, "V2_PAT_Scanner_Light.png", {485, 400});
  Scanner_Light->setAnchorPoint({1.0f, 0.8f});
  // Scale 0 hides the light until a bag is picked up.
  Scanner_Light->setScale(0);
  Billing_Machine = sprite(this, "V2_Cash_Billing_Machine_Close.png", design_pos(770, 385));
  Billing_Label = digitalLabel(Billing_Machine, "00.00", 50, design_pos(239, 549));
  for (int k = 1; k <= 5; ++k) {
    // Uses the same entry as the weighing scene, so each bag keeps its picture; an entry of 0
    // falls back to the bag's own number.
    const int n = Panel_Item_Show_No[k] != 0 ? Panel_Item_Show_No[k] : k;
    Bag[k] = sprite(this, numbered("V2_Bag_%d.png", n), {-300 * sx, 330 * sy});
    const eng::Size size = Bag[k]->getContentSize();
    auto* tag = sprite(Bag[k], "V2_Price_Tag.png", {size.width / 2, size.height / 2 - 30});
    tag->setScale(1.2f);
    digitalLabel(Bag[k], numbered("%d.00", Price_Assign[k]), 25,
                 {size.width / 2 - 10, size.height / 2 - 75});
  }

  Trolly_Entry_Exit(1);
  scheduleOnce(
      "Bag_Enter", [this] { Bag_Enter(); }, 2.0f);
  // Input comes on with the first bag (or by the settings panel after 1 s).
  SceneSkeleton::finish(this, {.inputOnAfter = -1.0f, .withKeyboard = false});
  return true;
}

void Price_Tag_Assign::Trolly_Entry_Exit(int mode) {
  if (mode == 1) {
    Character_Entry_Exit(1, 0, Character_Layer, 1000, 0, 5);
    Trolly->runAction(seq(
        show(), together(easeOut(moveBy(5.0f, {1000, 0}), 1.0f), call([] { PanalCome_SOUND(); }))));
  } else {
    Character_Entry_Exit(2, 0, Character_Layer, 1500, 0, 10);
    Trolly->runAction(seq(
        together(easeIn(moveBy(10.0f, {1500, 0}), 1.0f), call([] { PanalCome_SOUND(); })), hide()));
    // Comes long before the 10 s exit move is over, so the scene changes while the trolley is
    // still rolling.
    scheduleOnce(
        "View_Done", [this] { View_Done(); }, 0.5f);
  }
}

void Price_Tag_Assign::View_Done() {
  eng::Director::get().replaceScene(
      eng::TransitionFadeTR::create(1.0f, Cashier_View::createScene()));
}

void Price_Tag_Assign::Bag_Enter() {
  Touch_Enable();
  if (Bag_No >= 5) return;
  const int k = ++Bag_No;
  Billing_Label->setString("00.00");
  Bag[k]->runAction(easeOut(moveTo(1.0f, Bag_Rest_Pos), 1.0f));
  eng::Audio::get().playEffect("Scroll_SFX.mp3");
  // The belt travels 250 along with the bag, then jumps back in no time, so it does not drift away
  // over five bags.
  Belt->runAction(seq(easeIn(moveBy(1.0f, {250, 0}), 1.0f), moveBy(0, {-250, 0})));
  Hand_Indication_Show(2);
}

void Price_Tag_Assign::Hand_Indication_Show(int step) {
  auto* h = hand();
  if (!h) return;
  h->HideHand();
  if (step == 1 || step == 2) {
    // Both steps show the same drag to the scanner and differ in one value: 0.5 after a bag was
    // let go, 2.1 when a new one is still sliding in.
    h->OneWayMove(Bag_Rest_Pos, {403, 356}, -90, step == 1 ? 0.5f : 2.1f, 1.0f, -1);
  }
}

// Takes only the lower corner from the light's box and fixes the size at 110 by 200, so the
// pulsing scale does not change how large the area is.
eng::Rect Price_Tag_Assign::beamArea() const {
  const eng::Rect box = Scanner_Light->getBoundingBox();
  return eng::Rect(box.minX(), box.minY(), 110, 200);
}

// Undoes everything a scan has started. Without the unschedule, a bag pulled out of the light
// early would still be billed when its second is up.
void Price_Tag_Assign::stopScan() {
  Scanner_Light->stopAllActions();
  eng::Audio::get().stopEffect(Scan_Sound_Id);
  unschedule("Bag_Intersect_Method");
  Is_Scanning = false;
}

bool Price_Tag_Assign::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (Bag_No < 1) return true;
  eng::Sprite* bag = Bag[Bag_No];
  // A bag that is sliding in, returning or leaving cannot be grabbed.
  if (bag->getNumberOfRunningActions() > 0) return true;
  if (bag->getBoundingBox().containsPoint(Touch_Location) && !Is_Picked) {
    if (auto* h = hand()) h->HideHand();
    TAP_SOUND();
    bag->setPosition(Touch_Location);
    // Shows the light at full size, which also gives beamArea a real box to start from.
    Scanner_Light->setScale(1.0f);
    Is_Picked = true;
  }
  return true;
}

void Price_Tag_Assign::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked || Bag_No < 1) return;
  Bag[Bag_No]->setPosition(Touch_Location);
  if (beamArea().containsPoint(Touch_Location)) {
    Is_Scanning = true;
    // A light without actions means that no scan is under way. The test has to come before
    // Scale_Action sets the light pulsing; moves made during the pulse then do not restart the
    // sound and the countdown.
    if (Scanner_Light->getNumberOfRunningActions() == 0) {
      Scan_Sound_Id = eng::Audio::get().playEffect("Scan_SFX.mp3");
      scheduleOnce(
          "Bag_Intersect_Method", [this] { Bag_Intersect_Method(); }, 1.0f);
    }
    Scale_Action(0, 5, Scanner_Light, 0.09f, 1.2f, false);
  } else {
    stopScan();
  }
}

void Price_Tag_Assign::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked || Bag_No < 1) return;
  Hand_Indication_Show(1);
  // Letting go before the second is up cancels the scan, and the bag returns to its resting place
  // unbilled.
  stopScan();
  Scanner_Light->setScale(0);
  Bag[Bag_No]->runAction(easeIn(moveTo(0.3f, Bag_Rest_Pos), 1.0f));
  Is_Picked = false;
}

void Price_Tag_Assign::Bag_Intersect_Method() {
  if (!Is_Scanning) return;
  const int k = Bag_No;
  if (auto* h = hand()) h->Particle(Bag[k]->getPosition(), 0, false);
  // Takes the bag out of the child's hand. onTouchesEnded will then return early, so the sound and
  // the light have to be switched off here.
  Is_Picked = false;
  eng::Audio::get().stopEffect(Scan_Sound_Id);
  Scanner_Light->stopAllActions();
  Scanner_Light->setScale(0);
  Billing_Label->setString(numbered("%d.00", Price_Assign[k]));
  Billing_Label->setVisible(true);
  eng::Audio::get().playEffect("Tool_Exit.mp3");
  // Pause, hop with shrinking and slide take 0.5 s each, 1.5 s together, which is also the wait
  // before the next Bag_Enter. The last bag gets 3 s before the scene winds up.
  Bag[k]->runAction(seq(
      delay(0.5f),
      together(easeOut(jumpTo(0.5f, {1050, Bag_Rest_Pos.y}, 250, 1), 1.0f), scaleTo(0.5f, 0.7f)),
      easeIn(moveBy(0.5f, {500, 0}), 1.0f)));
  if (k == 5) {
    scheduleOnce(
        "Tool_Complete_Call", [this] { Tool_Complete_Call(); }, 3.0f);
  } else {
    scheduleOnce(
        "Bag_Enter", [this] { Bag_Enter(); }, 1.5f);
  }
}

void Price_Tag_Assign::Tool_Complete_Call() {
  // Clears the last price from the display before the exit begins.
  Billing_Label->setString("00.00");
  Trolly_Entry_Exit(2);
}
