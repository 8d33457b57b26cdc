/*
 * Lays out the exact sum of the global Total_Money in pieces and counts them as they are dropped
 * into the till. A touch hides the piece under the finger and lets Picked_Object travel in its
 * place; the move handler compares its box and name with the hidden Till_Slot sprites, and the end
 * handler sends an undropped piece home. Node names tie everything together, so a piece,
 * Picked_Object and the matching slot must carry the same string. Once Paid_Count reaches
 * Money_Count, Tool_Complete_Call ends the level.
 */
#include "levels/market/cashier_view.h"

#include <cstdio>
#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/setting_panal.h"

REGISTER_SCENE(Cashier_View);

using namespace eng::a;

namespace {

// The picture of a kind of money: its name followed by ".png".
std::string picture(const std::string& kind) {
  char file[64];
  std::snprintf(file, sizeof file, "%s.png", kind.c_str());
  return file;
}

// Can be null, so callers test the pointer before using it.
Hand_Indication* hand() { return Cash_Hand.get(); }

void hideHand() {
  if (auto* h = hand()) h->HideHand();
}

}  // namespace

// Splits greedily from the largest value down. For 78, c is 78 % 50 % 10 = 8, which gives one 50,
// two 10s, one 5 and three 1s, seven pieces in all.
Cashier_View::Change Cashier_View::breakUp(int total) {
  const int c = total % 50 % 10;
  return {total / 50, total % 50 / 10, c / 5, c % 5};
}

bool Cashier_View::init() {
  if (!Layer::init()) return false;
  // Total_Money must be set before this scene is built: the counts derived here fix the size of
  // Money and the moment at which the bill is paid.
  const Change change = breakUp(Total_Money);
  Note50_Count = change.note50;
  Note10_Count = change.note10;
  Coin5_Count = change.coin5;
  Coin1_Count = change.coin1;
  Money_Count = Note50_Count + Note10_Count + Coin5_Count + Coin1_Count;

  SceneSkeleton::begin(this);
  Cash_Hand = SceneSkeleton::addHand(this, 5);
  stn_Cash = SceneSkeleton::addPanel(this, 5);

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
  Cash_Table = sprite(this, "V2_Cash_Table.png", {win.width / 2, win.height / 2});
  Billing_Machine =
      sprite(this, "V2_Cash_Billing_Machine_Close.png", {220 * sx - IPHONEHEIGHT, 385 * sy});
  char total[32];
  std::snprintf(total, sizeof total, "%d.00", Total_Money);
  Total_Label = Billing_Machine->addChild(eng::Label::create(total, "digital-7.ttf", 50));
  Total_Label->setTextColor({0, 0, 0, 255});
  Total_Label->enableShadow({0, 0, 0, 255}, {2, -2});
  Total_Label->setPosition(design_pos(239, 549));

  Money.assign(static_cast<size_t>(Money_Count) + 1, nullptr);
  for (int i = 1; i <= Money_Count; ++i) {
    const int a = eng::Random::uniformInt(550, 900);
    const int b = eng::Random::uniformInt(250, 300);
    Money[i] = sprite(this, "", {sx * a, sy * b});
    // Pieces start at scale 0 and appear one after another: piece 1 gets a delay of 0.7 s, piece 2
    // one of 1.0 s. They have no picture or name until Disply_Money_Texture runs below.
    Money[i]->setScale(0);
    Scale_Action(0.3f * i + 0.4f, 1, Money[i], 0.15f, 1.0f, true);
  }
  const eng::Vec2 slots[4] = {{82, 256}, {175, 251}, {269, 254}, {354, 263}};
  const char* names[4] = {"V2_10_Note", "V2_50_Note", "V2_5_Coin", "V2_1_Coin"};
  for (int s = 1; s <= 4; ++s) {
    Till_Slot[s] = sprite(this, "V2_5_Coin.png",
                          design_pos(slots[s - 1].x, slots[s - 1].y) - eng::Vec2(IPHONEHEIGHT, 0));
    // Stays hidden and only lends its position and bounding box as a drop area; the 2.5 stretch
    // makes that area tall and easy to hit.
    Till_Slot[s]->setScale(0.8f, 2.5f);
    Till_Slot[s]->setVisible(false);
    Till_Slot[s]->setName(names[s - 1]);
  }
  Picked_Object = sprite(this, "", {0, 0}, 1);
  // Anchored at the bottom edge, so the picture stands above the finger instead of under it.
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setVisible(false);

  Disply_Money_Texture();
  scheduleOnce(
      "Entry_Effect", [this] { Entry_Effect(); }, 0.5f);
  // Input is not switched off here; the settings panel switches it on after 1 s.
  SceneSkeleton::finish(this,
                        {.inputOnAfter = -1.0f, .disableInput = false, .withKeyboard = false});
  return true;
}

// Money_Fill_Index runs on across the kinds, so pieces are handed out in falling value. With 78,
// piece 1 becomes the 50, 2 and 3 the 10s, 4 the 5, and 5 to 7 the 1s.
void Cashier_View::Disply_Money_Texture() {
  const std::pair<int, const char*> kinds[] = {{Note50_Count, "V2_50_Note"},
                                               {Note10_Count, "V2_10_Note"},
                                               {Coin5_Count, "V2_5_Coin"},
                                               {Coin1_Count, "V2_1_Coin"}};
  for (const auto& [count, name] : kinds) {
    for (int n = 0; n < count && Money_Fill_Index <= Money_Count; ++n, ++Money_Fill_Index) {
      Money[Money_Fill_Index]->setTexture(picture(name));
      Money[Money_Fill_Index]->setName(name);
    }
  }
}

void Cashier_View::Entry_Effect() {
  Billing_Machine->setTexture("V2_Cash_Billing_Machine_Open.png");
  eng::Audio::get().playEffect("door_open.mp3");
  Trolly_Entry_Exit(1);
}

void Cashier_View::Trolly_Entry_Exit(int mode) {
  if (mode == 1) {
    Character_Entry_Exit(1, 0, Character_Layer, 1500, 0, 3);
    // The first hint waits until the trolley has stopped. The sound sits inside together() so that
    // it starts with the move, not after it.
    Trolly->runAction(seq(
        show(), together(easeOut(moveBy(3.0f, {1500, 0}), 1.0f), call([] { PanalCome_SOUND(); })),
        call([this] { Hand_Indication_Show(1); })));
  } else {
    Character_Entry_Exit(2, 0, Character_Layer, 1000, 0, 5);
    // Continues from where the entry stopped and hides the trolley after another 1000 units.
    Trolly->runAction(seq(
        together(easeIn(moveBy(5.0f, {1000, 0}), 1.0f), call([] { PanalCome_SOUND(); })), hide()));
  }
}

// Step 1 points at the last piece still visible, step 2 at the slot whose name equals that of
// Picked_Object. The old hint is cleared first in either case.
void Cashier_View::Hand_Indication_Show(int step) {
  hideHand();
  auto* h = hand();
  if (!h) return;
  if (step == 1) {
    for (int i = Money_Count; i >= 1; --i) {
      if (!Money[i]->isVisible()) continue;
      h->TapEffect(Money[i]->getPosition(), 0.5f, 1.0f, -1, -90);
      return;
    }
  } else if (step == 2) {
    for (int s = 4; s >= 1; --s) {
      if (Till_Slot[s]->getName() != Picked_Object->getName()) continue;
      h->TapEffect(Till_Slot[s]->getPosition(), 0, 1.0f, -1, -90);
      return;
    }
  }
}

bool Cashier_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // Picked_Object stands in for one piece at a time, so no new piece is taken while it is still
  // flying or already being dragged.
  if (Picked_Object->getNumberOfRunningActions() > 0 || Is_Picked) return true;
  // Runs backwards because later pieces are drawn over earlier ones, so the topmost one under the
  // finger is taken. Paid pieces remain in Money but are invisible, hence the visibility test.
  for (int i = Money_Count; i >= 1; --i) {
    eng::Sprite* piece = Money[i];
    if (!piece->getBoundingBox().containsPoint(Touch_Location) || !piece->isVisible()) continue;
    TAP_SOUND();
    hideHand();
    piece->setVisible(false);
    Picked_Money = i;
    Is_Picked = true;
    Picked_Object->setVisible(true);
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setTexture(picture(piece->getName()));
    // Must be set before the step 2 hint, which looks up the slot by this name.
    Picked_Object->setName(piece->getName());
    Hand_Indication_Show(2);
    break;
  }
  return true;
}

void Cashier_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  for (int s = 1; s <= 4; ++s) {
    eng::Sprite* slot = Till_Slot[s];
    // Touching the right slot is enough; the finger need not lift. A slot of another kind is
    // passed over without effect.
    if (!Picked_Object->getBoundingBox().intersectsRect(slot->getBoundingBox()) ||
        slot->getName() != Picked_Object->getName())
      continue;
    hideHand();
    Picked_Object->runAction(
        seq(easeIn(moveTo(0.3f, {slot->getPositionX(), slot->getPositionY() - 50}), 1.0f), hide()));
    eng::Audio::get().playEffect("Tool_Exit.mp3");
    if (auto* h = hand()) h->Particle(slot->getPosition(), 0, false);
    // The piece is counted as soon as it is dropped; the one-second wait leaves the last piece
    // time for its 0.3 s flight.
    if (++Paid_Count == Money_Count) {
      scheduleOnce(
          "Tool_Complete_Call", [this] { Tool_Complete_Call(); }, 1.0f);
    }
    hideHand();
    for (int i = Money_Count; i >= 1; --i) {
      if (!Money[i]->isVisible()) continue;
      if (auto* h = hand()) h->TapEffect(Money[i]->getPosition(), 0.5f, 1.0f, -1, -90);
      break;
    }
    // Ends the drag, so further moves and the lifting of the finger no longer bring the paid piece
    // back.
    Is_Picked = false;
    break;
  }
}

void Cashier_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked) return;
  eng::Sprite* piece = Money[Picked_Money];
  // The real piece never moved, so its position is still the way home. It reappears after the same
  // 0.3 s that Picked_Object needs to get there, which hides the swap.
  Picked_Object->runAction(seq(easeIn(moveTo(0.3f, piece->getPosition()), 1.0f), hide()));
  piece->runAction(seq(delay(0.3f), show(), call([this] { Hand_Indication_Show(1); })));
  Is_Picked = false;
}

void Cashier_View::Tool_Complete_Call() {
  const eng::Size win = eng::Director::get().getWinSize();
  if (auto* h = hand()) h->Particle({win.width / 2, win.height / 2}, 0, true);
  if (auto* panel = stn_Cash.get()) panel->Level_Complatestn();
  Billing_Machine->setTexture("V2_Cash_Billing_Machine_Close.png");
  eng::Audio::get().playEffect("door_open.mp3");
  Trolly_Entry_Exit(2);
}
