/*
 * Weighs five bags in turn, with Bag_No naming the one in play. Bag_Enter brings a bag onto the
 * scale, a press on its button prints a receipt that reveals the price tag, and only then can the
 * bag be dragged; Bag_Intersect_Method sets it down and schedules the next Bag_Enter, or
 * Tool_Complete_Call after the fifth. Progress is kept on the nodes themselves: button tag 1 means
 * weighed, bag opacity 254 means put down. A running action on the bag or the receipt makes
 * onTouchesBegan ignore the touch.
 */
#include "levels/market/check_weight.h"

#include <cstdio>
#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/setting_panal.h"
#include "levels/market/market_labels.h"
#include "levels/market/price_tag_assign.h"

REGISTER_SCENE(Check_Weight);

using namespace eng::a;

namespace {

std::string numbered(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

// The image of entry i, or of i itself while the entry is still 0.
std::string listed(const char* format, int i) {
  return numbered(format, Panel_Item_Show_No[i] != 0 ? Panel_Item_Show_No[i] : i);
}

std::string priceText(int price) { return numbered("%d.00", price); }

Hand_Indication* hand() { return CW_Hand.get(); }

}  // namespace

// A node's position is relative to its parent: a button counts from the weighing machine, a price
// tag from its bag. Hints and the receipt move in layer space, so such positions are converted
// through world space first. A null node gives a zero vector.
eng::Vec2 Check_Weight::inLayer(eng::Node* node) const {
  if (!node) return {};
  eng::Node* parent = node->getParent();
  if (parent == this || !parent) return node->getPosition();
  return convertToNodeSpace(parent->convertToWorldSpace(node->getPosition()));
}

bool Check_Weight::init() {
  if (!Layer::init()) return false;
  // Prices and weights come first: the labels below show them.
  for (int k = 1; k <= 5; ++k) {
    // Goes into a global array, from which Price_Tag_Assign later takes its labels and the total.
    Price_Assign[k] = eng::Random::uniformInt(10, 20);
    const double r = eng::Random::crand();
    // Maps the draw onto a weight starting at 0.7: a draw of 0 gives 0.7, one of 2147483647 about
    // 1.1.
    Bag_Weight[k] = static_cast<float>(r * 0.8 / 4294967295.0 + 0.7);
  }
  SceneSkeleton::begin(this);
  CW_Hand = SceneSkeleton::addHand(this, 10);
  stn_CW = SceneSkeleton::addPanel(this, 5);

  const float sx = design_sx(), sy = design_sy();
  const eng::Size win = eng::Director::get().getWinSize();
  auto sprite = [](eng::Node* parent, const std::string& file, eng::Vec2 pos, int z = 0) {
    auto* s = parent->addChild(eng::Sprite::create(file), z);
    s->setPosition(pos);
    return s;
  };
  BG = sprite(this, "V2_Cash_Bg.png", {win.width / 2, win.height / 2});
  Character_Layer = addChild(eng::Layer::create());
  Character_Layer->setPosition({0, 0});
  Character_Create(Character_Layer, {130 * sx - 1000 - IPHONEHEIGHT, 400 * sy});
  Cash_Table = sprite(this, "V2_Cash_Table.png", {win.width / 2, win.height / 2});
  // The depths form the printer slot: back at 1, receipt at 2, front at 3, so the receipt slides
  // out between the two halves.
  Receipt_Back = sprite(this, "V2_Recipt_Back.png", design_pos(512, 384), 1);
  Receipt = sprite(this, "V2_Recipt.png", design_pos(486, 376), 2);
  const eng::Size receipt = Receipt->getContentSize();
  Price_Label = digitalLabel(Receipt, "00.00", 25, {receipt.width / 2, receipt.height / 2 - 15});
  Receipt_Front = sprite(this, "V2_Recipt_Front.png", design_pos(512, 384), 3);
  Weight_Machine = sprite(this, "V2_WeightMachine.png", design_pos(770, 450), 3);
  Weight_Label = digitalLabel(Weight_Machine, "00.00", 70, design_pos(220, 490));

  const eng::Vec2 buttons[9] = {{100, 126}, {175, 125}, {251, 125}, {325, 124}, {58, 62},
                                {134, 62},  {209, 62},  {284, 63},  {357, 62}};
  for (int i = 1; i <= 9; ++i) {
    // Button i and bag i take their picture from the same entry, so button k always fits bag k.
    // Touches test only the current bag's button; the others do not react.
    Machine_Btn[i] = sprite(Weight_Machine, listed("V2_Weight_Machine_Btn_%d.png", i),
                            design_pos(buttons[i - 1].x, buttons[i - 1].y));
  }
  // Built from 5 down to 1 so that, at equal depth, bag 1 is drawn last and lies in front.
  for (int k = 5; k >= 1; --k) {
    const int a = eng::Random::uniformInt(1070, 1150);
    Bag[k] = sprite(this, listed("V2_Bag_%d.png", k), {sx * a, 300 * sy + 25.0f * (k - 1)}, 4);
    const eng::Size size = Bag[k]->getContentSize();
    auto* tag = sprite(Bag[k], "V2_Price_Tag.png", {size.width / 2, size.height / 2 - 30});
    tag->setScale(1.2f);
    // onTouchesBegan finds the children by these tags: k for the price tag and k + 5 for the price
    // label, so bag 3 uses 3 and 8 and the two never collide.
    tag->setTag(k);
    tag->setVisible(false);
    auto* price = digitalLabel(Bag[k], priceText(Price_Assign[k]), 25,
                               {size.width / 2 - 10, size.height / 2 - 75});
    price->setVisible(false);
    price->setTag(k + 5);
  }

  Character_Entry_Exit(1, 0, Character_Layer, 1000, 0, 4);
  scheduleOnce(
      "Bag_Enter", [this] { Bag_Enter(); }, 2.0f);
  // Input comes on with the first bag (or by the settings panel after 1 s).
  SceneSkeleton::finish(this, {.inputOnAfter = -1.0f, .withKeyboard = false});
  return true;
}

void Check_Weight::Bag_Enter() {
  Touch_Enable();
  if (Bag_No >= 5) return;
  // Advances first, because the touch handlers work on whichever bag Bag_No names.
  const int k = ++Bag_No;
  eng::Audio::get().playEffect("Panel_Entry.mp3");
  Weight_Label->setString("00.00");
  Price_Label->setString(priceText(Price_Assign[k]));
  // The weight and the hint at the button wait for the landing. Until then the running jump keeps
  // the bag from being touched.
  Bag[k]->runAction(seq(easeOut(jumpTo(1.0f, Bag_Rest_Pos, 150, 1), 1.0f), call([this, k] {
                          char text[32];
                          std::snprintf(text, sizeof text, "%0.2f", Bag_Weight[k]);
                          Weight_Label->setString(text);
                          if (auto* h = hand()) {
                            h->HideHand();
                            h->TapEffect(inLayer(Machine_Btn[k]), 0, 0.7f, -1, -90);
                          }
                        })));
}

bool Check_Weight::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // The buttons are children of the machine and their boxes lie in its space, so the touch is
  // needed there as well as in layer space.
  const eng::Vec2 machinePoint = Weight_Machine->convertToNodeSpace(
      eng::Director::get().convertToGL(touch->getLocationInView()));
  // Before the first bag there is nothing to weigh.
  if (Bag_No < 1) return true;
  const int k = Bag_No;
  if (Bag[k]->getNumberOfRunningActions() > 0 || Receipt->getNumberOfRunningActions() > 0)
    return true;

  // The bag can be lifted only after its button was pressed (tag 1) and before it was put down
  // (opacity still 255).
  if (Bag[k]->getBoundingBox().containsPoint(Touch_Location) && !Is_Picked &&
      Bag[k]->getOpacity() == 255 && Machine_Btn[k]->getTag() == 1) {
    TAP_SOUND();
    if (auto* h = hand()) h->HideHand();
    Bag[k]->setPosition(Touch_Location);
    Is_Picked = true;
  }
  if (Machine_Btn[k]->getBoundingBox().containsPoint(machinePoint)) {
    Machine_Btn[k]->setTag(1);
    TAP_SOUND();
    if (auto* h = hand()) h->HideHand();
    eng::Audio::get().playEffect("Bill_Machine_SFX.mp3");
    Scale_Action(0, 1, Machine_Btn[k], 0.13f, 1.0f, false);
    eng::Node* priceTag = Bag[k]->getChildByTag(k);
    eng::Node* priceLabel = Bag[k]->getChildByTag(k + 5);
    // The receipt rises out of the slot, moves to depth 5 to pass in front of the bags at 4, flies
    // to the tag, then jumps back to its slot and to depth 2. The real tag and price are switched
    // on at that moment, so the receipt seems to stick. The last delay keeps touches blocked for
    // another 0.2 s.
    Receipt->runAction(seq(easeIn(moveBy(1.57f, {0, 70}), 1.0f), delay(0.3f), call([this] {
                             Receipt->setLocalZOrder(5);
                             eng::Audio::get().playEffect("Tool_Exit.mp3");
                           }),
                           moveTo(0.5f, inLayer(priceTag)), place(design_pos(486, 376)),
                           call([this, k, priceTag, priceLabel] {
                             Receipt->setLocalZOrder(2);
                             if (priceTag) priceTag->setVisible(true);
                             if (priceLabel) priceLabel->setVisible(true);
                             if (auto* h = hand()) h->Particle(Bag[k]->getPosition(), 0, false);
                             Hand_Indication_Show(2);
                           }),
                           delay(0.2f)));
  }
  return true;
}

void Check_Weight::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked || Bag_No < 1) return;
  Bag[Bag_No]->setPosition(Touch_Location);
  // Tests the finger, not the bag's box: x from 100 to 550 and y from 220 to 420 count as the
  // counter.
  if (eng::Rect(100, 220, 450, 200).containsPoint(Touch_Location)) Bag_Intersect_Method();
}

void Check_Weight::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked || Bag_No < 1) return;
  Bag[Bag_No]->runAction(easeIn(moveTo(0.3f, Bag_Rest_Pos), 1.0f));
  Is_Picked = false;
  Hand_Indication_Show(2);
}

void Check_Weight::Bag_Intersect_Method() {
  const int k = Bag_No;
  // Cleared at once so that the next move event does not put the same bag down again.
  Is_Picked = false;
  // One step below full opacity cannot be seen, but it marks the bag as finished for
  // onTouchesBegan.
  Bag[k]->setOpacity(254);
  // Each bag lies 50 further right and 20 higher than the one before; bag 3 is shifted by 100 and
  // 40.
  const eng::Vec2 place{100 * design_sx() + 50.0f * (k - 1) - IPHONEHEIGHT,
                        300 * design_sy() + 20.0f * (k - 1)};
  Bag[k]->runAction(seq(easeIn(moveTo(0.3f, place), 1.0f), call([this, k] {
                          if (auto* h = hand()) h->Particle(Bag[k]->getPosition(), 0, false);
                        })));
  eng::Audio::get().playEffect("Tool_Exit.mp3");
  if (k == 5) {
    scheduleOnce(
        "Tool_Complete_Call", [this] { Tool_Complete_Call(); }, 3.0f);
  } else {
    scheduleOnce(
        "Bag_Enter", [this] { Bag_Enter(); }, 0.5f);
  }
}

void Check_Weight::Hand_Indication_Show(int step) {
  auto* h = hand();
  if (!h) return;
  h->HideHand();
  // Only step 2, the drag from scale to counter, has a hint here; other values just hide the hand.
  if (step == 2) h->OneWayMove(Bag_Rest_Pos, {218, 260}, -90, 0.5f, 1.2f, -1);
}

void Check_Weight::Tool_Complete_Call() {
  Weight_Label->setString("00.00");
  // The character starts to leave, and two seconds later View_Done changes the scene.
  Character_Entry_Exit(2, 0, Character_Layer, 1500, 0, 10);
  scheduleOnce(
      "View_Done", [this] { View_Done(); }, 2.0f);
}

void Check_Weight::View_Done() {
  eng::Director::get().replaceScene(
      eng::TransitionFadeTR::create(1.0f, Price_Tag_Assign::createScene()));
}
