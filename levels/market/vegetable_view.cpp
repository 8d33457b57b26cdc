/*
 * Runs a drag-and-drop shop in three phases, told apart by counters and by the tag of Panel: 18
 * damaged pieces are thrown away, 18 fresh ones put back, then five listed ones bought.
 * onTouchesBegan lifts a piece into Picked_Object, onTouchesMoved passes it to a *_Veg_Intersect
 * method once it overlaps its target, and onTouchesEnded flies it back if nothing took it. The
 * accepting methods raise the counters and move the dustbin, basket, trolley and list in or out;
 * Layer_Move does part of this after a change of screen. Random_Vegetable draws the list for the
 * last phase and switches touches on when it is done.
 */
#include "levels/market/vegetable_view.h"

#include <cstdio>
#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/setting_panal.h"
#include "levels/market/check_weight.h"

REGISTER_SCENE(Vegetable_View);

using namespace eng::a;

namespace {

// Trays, slots and list entries are numbered from 1, so their arrays have one element more than
// these counts and index 0 is left unused.
constexpr int kTrays = 18;
constexpr int kSlots = 6;
constexpr int kList = 5;

// Slot of the damaged piece on each tray.
constexpr int kDamagePos[19] = {0, 6, 5, 4, 5, 5, 4, 6, 5, 6, 2, 6, 4, 5, 4, 5, 6, 5, 4};

// The format must contain exactly one %d. snprintf cuts the result at 63 characters, so a longer
// file name would be shortened instead of running over the buffer.
std::string numbered(const char* format, int n) {
  char name[64];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

std::string fresh(int k) { return numbered("Panel_CupBoard_%d.png", k); }
std::string damaged(int k) { return numbered("Panel_Damage_Veg_%d.png", k); }
std::string listPicture(int k) { return numbered("Panel_Item_%d.png", k); }

void play(const char* file) { eng::Audio::get().playEffect(file); }

// The result may be null; callers test it and then simply show no hint or particles.
Hand_Indication* hand() { return V2_Hand.get(); }

void hideHand() {
  if (auto* h = hand()) h->HideHand();
}

void tapAt(eng::Vec2 p, float wait) {
  if (auto* h = hand()) h->TapEffect(p, wait, 1.0f, -1, -90);
}

// Whole numbers inclusive of both ends.
int rnd(int lo, int hi) { return eng::Random::uniformInt(lo, hi); }

}  // namespace

// A tray outside 1 to 18 gives 0, which is no slot number; tray 9 gives slot 6.
int Vegetable_View::damagePos(int tray) {
  return tray >= 1 && tray <= kTrays ? kDamagePos[tray] : 0;
}

// Goes through world coordinates, since trays, basket and trolley contents move with their parents
// while the hand and Picked_Object are placed in this layer. A null node gives (0, 0), a node
// without a parent its own position.
eng::Vec2 Vegetable_View::inLayer(eng::Node* node) const {
  if (!node) return {};
  eng::Node* parent = node->getParent();
  if (parent == this || !parent) return node->getPosition();
  return convertToNodeSpace(parent->convertToWorldSpace(node->getPosition()));
}

bool Vegetable_View::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  V2_Hand = SceneSkeleton::addHand(this, 5);
  stn_V2 = SceneSkeleton::addPanel(this, 5);

  const float sx = design_sx(), sy = design_sy();
  const eng::Size win = eng::Director::get().getWinSize();
  for (int k = 1; k <= kTrays; ++k) Damage_Pos[k] = kDamagePos[k];

  Cupboard_Layer = addChild(eng::Layer::create());
  Cupboard_Layer->setPosition({0, 0});
  auto sprite = [](eng::Node* parent, const std::string& file, eng::Vec2 pos, int z = 0) {
    auto* s = parent->addChild(eng::Sprite::create(file), z);
    s->setPosition(pos);
    return s;
  };
  BG[1] = sprite(Cupboard_Layer, "V2_Bg.png", {win.width / 2, win.height / 2});
  Cupboard_Back[1] =
      sprite(Cupboard_Layer, "V2_Cupboard_Back.png", BG[1]->getPosition() + eng::Vec2(0, 60));
  Cupboard_Up[1] =
      sprite(Cupboard_Layer, "V2_Cupboard_Up.png", BG[1]->getPosition() + eng::Vec2(0, 60), 1);
  BG[2] = Cupboard_Layer->addChild(eng::Sprite::create("V2_Bg.png"));
  const float bgWidth = BG[2]->getContentSize().width;
  // The second background stands one background width to the right, so shifting Cupboard_Layer
  // left by that width brings screen 2 into view.
  BG[2]->setPosition({BG[1]->getPositionX() + bgWidth, win.height / 2});
  Cupboard_Back[2] =
      sprite(Cupboard_Layer, "V2_Cupboard_Back.png", BG[2]->getPosition() + eng::Vec2(0, 60));
  Cupboard_Up[2] =
      sprite(Cupboard_Layer, "V2_Cupboard_Up.png", BG[2]->getPosition() + eng::Vec2(0, 60), 1);

  Character_Layer = addChild(eng::Layer::create());
  Character_Layer->setPosition({0, 0});
  Character_Create(Character_Layer, {130 * sx - 500 - IPHONEHEIGHT, 300 * sy});

  Next_Btn = sprite(this, "V2_Next_Btn.png", {970 * sx + IPHONEHEIGHT, 300 * sy});
  Next_Btn->setOpacity(0);
  Next_Btn->setScale(0);
  Prev_Btn = sprite(this, "V2_Next_Btn.png", {54 * sx - IPHONEHEIGHT, 300 * sy});
  Prev_Btn->setFlippedX(true);
  Prev_Btn->setOpacity(0);
  Prev_Btn->setScale(0);

  // Basket and dustbin are parked 500 to the left of their working place. Their Entry_Exit methods
  // move them by 500 relative to where they are, so this offset and those moves have to stay
  // equal.
  Basket_Back = sprite(this, "V2_Basket_Back.png", {384 * sx - 500 - IPHONEHEIGHT, 100 * sy});
  Basket_Back->setVisible(false);
  // Piece 1 is added last. The refill search in onTouchesBegan starts at 1, so where pieces
  // overlap it finds the one added later first.
  for (int k = kTrays; k >= 1; --k) {
    const int a = rnd(85, 200);
    const int b = rnd(50, 120);
    Basket_Veg[k] = sprite(Basket_Back, fresh(k), {sx * a, sy * b});
    Basket_Veg[k]->setScale(1.3f);
  }
  const eng::Size basketSize = Basket_Back->getContentSize();
  Basket_Front =
      sprite(Basket_Back, "V2_Basket_Front.png", {basketSize.width / 2, basketSize.height / 2});

  DustBin_Back = sprite(this, "V2_Dustbin_Back.png", {384 * sx - 500 - IPHONEHEIGHT, 168 * sy});
  DustBin_Back->setVisible(false);
  for (int k = 1; k <= kTrays; ++k) {
    const int a = rnd(65, 110);
    const int b = rnd(155, 170);
    // These hidden pieces serve twice: onTouchesMoved uses their place as the drop target, and
    // Dustbin_Veg_Intersect shows them once the throw is accepted.
    Dustbin_Veg[k] = sprite(DustBin_Back, damaged(k), {sx * a, sy * b});
    Dustbin_Veg[k]->setVisible(false);
    Dustbin_Veg[k]->setScale(k == 3 ? 0.8f : (k == 17 || k == 18) ? 0.7f : 1.0f);
  }
  const eng::Size binSize = DustBin_Back->getContentSize();
  DustBin_Front =
      sprite(DustBin_Back, "V2_Dustbin_Front_Close.png", {binSize.width / 2, binSize.height / 2});

  // The trolley is parked 700 away, not 500, which matches the moves in Trolly_Entry_Exit.
  Trolly_Back = sprite(this, "V2_Trolly_Back.png", {365 * sx - 700 - IPHONEHEIGHT, 220 * sy});
  for (int i = 1; i <= kList; ++i) {
    const int a = rnd(160, 230);
    const int b = rnd(100, 120);
    // This picture is provisional: the list is not drawn yet, and Panel_Entry_Exit sets the one of
    // the listed vegetable.
    Trolly_Veg[i] = sprite(Trolly_Back, fresh(i), {sx * a, sy * b});
    Trolly_Veg[i]->setVisible(false);
    Trolly_Veg[i]->setScale(1.25f);
  }
  const eng::Size trollySize = Trolly_Back->getContentSize();
  Trolly_Front =
      sprite(Trolly_Back, "V2_Trolly_Front.png", {trollySize.width / 2, trollySize.height / 2});

  Panel = sprite(this, "V2_Panel.png", {sx * win.width / 2, 100 * sy - 500});
  Panel->setVisible(false);
  for (int i = 1; i <= kList; ++i) {
    // With sx = 1 the entries stand at x = 90, 227, 364, 501 and 638, that is 137 apart.
    Panel_Item[i] = sprite(Panel, "", {47 * sx * (i - 1) + 90 * i, 70 * sy});
    Panel_Item[i]->setScale(0);
    Right_Sign[i] = sprite(Panel, "V2_Panel_Right_Sign.png", Panel_Item[i]->getPosition());
    Right_Sign[i]->setVisible(false);
  }

  const eng::Vec2 slots[kSlots] = {{70, 62}, {125, 62}, {188, 62}, {75, 40}, {140, 40}, {210, 40}};
  for (int s = 1; s <= kSlots; ++s) Tray_Slot_Pos[s] = {slots[s - 1].x * sx, slots[s - 1].y * sy};

  const float gridX[3] = {245, 514, 780};
  const float gridY[3] = {565, 452, 340};
  for (int k = 1; k <= kTrays; ++k) {
    // Each screen is a 3 x 3 grid filled row by row. Tray 14 gives n = 13 % 9 = 4, so column 1 and
    // row 1 (514, 452), then one background width to the right because it is above 9.
    const int n = (k - 1) % 9;
    eng::Vec2 pos = design_pos(gridX[n % 3], gridY[n / 3]);
    if (k > 9) pos.x += bgWidth;
    CupBoard_Tray[k] = sprite(Cupboard_Layer, "V2_CupBoard_Tray.png", pos);
    // Tag 1 means the tray is not wanted; Panel_Entry_Exit sets -1 on the listed trays and
    // Trolly_Veg_Intersect sets 1 again after the purchase.
    CupBoard_Tray[k]->setTag(1);
    for (int s = 1; s <= kSlots; ++s) {
      CupBoard_Veg[k][s] =
          sprite(CupBoard_Tray[k], s == Damage_Pos[k] ? damaged(k) : fresh(k), Tray_Slot_Pos[s]);
    }
  }
  // Trays 17 and 18 hold fewer pieces: the others are moved far away, out of reach.
  const eng::Vec2 away{100000000, 100000000};
  // The damaged slot has to stay within reach or the throwing phase could not be completed: tray
  // 17 keeps slots 1, 3 and 5 with the damage in 5, tray 18 keeps 1, 2, 4 and 5 with the damage in
  // 4.
  for (int s : {2, 4, 6}) CupBoard_Veg[17][s]->setPosition(away);
  for (int s : {3, 6}) CupBoard_Veg[18][s]->setPosition(away);
  const std::pair<int, float> shifts[] = {{1, 25}, {2, 60}, {4, 35}, {5, 45}};
  for (const auto& [s, dx] : shifts) {
    CupBoard_Veg[18][s]->setPosition(CupBoard_Veg[18][s]->getPosition() + eng::Vec2(dx, 0));
  }

  Picked_Object = addChild(eng::Sprite::create(), 1);
  // The anchor at the bottom centre makes the carried picture stand above the finger.
  // Object_Touch_Object still centres its box on the position, so drops are judged around the
  // finger itself.
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  Picked_Object->setVisible(false);

  Enter_Effect();
  schedule("Random_Vegetable", [this](float) { Random_Vegetable(); });
  // Input comes on when the list is drawn (or by the settings panel after 1 s).
  SceneSkeleton::finish(this, {.inputOnAfter = -1.0f, .withKeyboard = true});
  // Has to come after finish, which is asked for keyboard input; Random_Vegetable turns the keys
  // on again when the list is complete.
  setKeyboardEnabled(false);
  return true;
}

// Starts with screen 2 in view and pans to screen 1 in 3 s, then shows the first hint. The running
// action on Cupboard_Layer keeps onTouchesBegan from picking anything up meanwhile.
void Vegetable_View::Enter_Effect() {
  Cupboard_Layer->setPosition({-BG[1]->getContentSize().width, 0});
  Cupboard_Layer->setTag(0);
  Cupboard_Layer->runAction(
      seq(easeOut(moveTo(3.0f, {0, 0}), 1.0f), call([this] { Hand_Indication_Show(1); })));
}

// Makes one draw per call and runs until nine different trays are stored, so List_Count goes from
// 1 to 10. The first five form the shopping list; entries 6 to 9 are stored but not counted for
// either screen.
void Vegetable_View::Random_Vegetable() {
  Random_No = rnd(1, kTrays);
  // Compares with the entries of this run alone, so numbers left in the global array by an earlier
  // visit cannot block a draw.
  for (int i = 1; i < List_Count; ++i) {
    if (Panel_Item_Show_No[i] == Random_No) return;  // drawn already: try next frame
  }
  Panel_Item_Show_No[List_Count] = Random_No;
  // The split per screen later tells when all listed vegetables of a screen are bought. A list of
  // 3, 12, 7, 9 and 15 gives 3 for screen 1 and 2 for screen 2.
  if (List_Count <= kList) {
    if (Random_No <= 9) {
      ++List_Screen1_Count;
    } else {
      ++List_Screen2_Count;
    }
  }
  ++List_Count;
  if (List_Count >= 10) {
    setKeyboardEnabled(true);
    Touch_Enable();
    unschedule("Random_Vegetable");
  }
}

// A direct child of the space is tested with its bounding box. Any other node gets a box of its
// unscaled content size centred on its position, so a basket piece drawn at 1.3 is hit within its
// original size.
bool Vegetable_View::Object_Touch(eng::Node* space, eng::Node* target, eng::Vec2 point) {
  if (!space || !target) return false;
  eng::Rect box;
  if (target->getParent() == space) {
    box = target->getBoundingBox();
  } else {
    const eng::Vec2 c =
        space->convertToNodeSpace(target->getParent()->convertToWorldSpace(target->getPosition()));
    const eng::Size s = target->getContentSize();
    box = eng::Rect(c.x - s.width / 2, c.y - s.height / 2, s.width, s.height);
  }
  return box.containsPoint(point);
}

// Builds both boxes from unscaled content sizes around the node positions, ignoring anchor and
// visibility. That is what lets hidden sprites act as drop targets. A null or parentless node
// counts as no contact.
bool Vegetable_View::Object_Touch_Object(eng::Node* spaceA, eng::Node* a, eng::Node* spaceB,
                                         eng::Node* b) {
  if (!spaceA || !a || !spaceB || !b || !a->getParent() || !b->getParent()) return false;
  auto centred = [](eng::Node* space, eng::Node* n) {
    const eng::Vec2 c =
        space->convertToNodeSpace(n->getParent()->convertToWorldSpace(n->getPosition()));
    const eng::Size s = n->getContentSize();
    return eng::Rect(c.x - s.width / 2, c.y - s.height / 2, s.width, s.height);
  };
  return centred(spaceA, a).intersectsRect(centred(spaceB, b));
}

// Callers set Screen_No first and pass it in. Arrows, counters and the pan are handled at once;
// what comes in or is hinted next is decided when the 3 s pan has ended.
void Vegetable_View::Layer_Move(int screen) {
  // Before all 18 pieces are thrown both arrows are put away, so the child cannot page back from
  // screen 2 until it is finished.
  if (Dustbin_Count == 18) {
    Next_Btn->setOpacity(255);
    Prev_Btn->setOpacity(255);
  } else {
    Next_Btn->setScale(0);
    Next_Btn->setOpacity(0);
    Prev_Btn->setScale(0);
    Prev_Btn->setOpacity(0);
  }
  // Opacity 0 makes an arrow dead as well as unseen, since onTouchesBegan and arrowHint both ask
  // for 255. It removes the arrow that would lead past the last or first screen.
  if (screen == 2) Next_Btn->setOpacity(0);
  if (screen == 1) Prev_Btn->setOpacity(0);
  // Moving 9 on to 10 marks a refilled screen as already left, so screenDoneHint, which looks for
  // 9, does not point to the arrow again on a later visit.
  if (Basket_Screen1_Count == 9) {
    Basket_Screen1_Count = 10;
  } else if (Basket_Screen2_Count == 9) {
    Basket_Screen2_Count = 10;
  }
  // Screen 1 gives 0 and screen 2 minus one background width.
  const float x = -BG[screen == 2 ? 2 : 1]->getContentSize().width * static_cast<float>(screen - 1);
  Cupboard_Layer->runAction(seq(easeOut(moveTo(3.0f, {x, 0}), 1.0f), call([this] {
                                  if (Dustbin_Count == 18) {
                                    // An untouched basket means the refill phase starts now, so it
                                    // is brought in here and shows its own hint on arrival.
                                    if (Basket_Count == 0) {
                                      Basket_Entry_Exit(1);
                                    } else if (Basket_Count < 18) {
                                      Hand_Indication_Show(3);
                                    } else if (Panel->getTag() == -1) {
                                      Panel_Entry_Exit(1);
                                      Trolly_Entry_Exit(1);
                                    } else {
                                      Hand_Indication_Show(4);
                                    }
                                  } else if (Dustbin_Count == 9) {
                                    Hand_Indication_Show(1);
                                  } else {
                                    Hand_Indication_Show(4);
                                  }
                                })));
}

// An arrow that is not fully opaque gets no hint; the old hint is removed in either case.
void Vegetable_View::arrowHint(eng::Sprite* arrow, float wait) {
  hideHand();
  if (arrow->getOpacity() == 255) tapAt(arrow->getPosition(), wait);
}

void Vegetable_View::Dustbin_Entry_Exit(int mode) {
  const eng::Vec2 tapPos = DustBin_Back->getPosition() + eng::Vec2(0, 50);
  if (mode == 1) {
    // The dustbin is already in, for example when the first piece was put back and picked again.
    // Moving it by another 500 would push it out of place, so only the hint is repeated.
    if (DustBin_Back->getPositionX() >= 0) {
      hideHand();
      tapAt(tapPos, 0);
      return;
    }
    Character_Entry_Exit(1, 0, Character_Layer, 500, 0, 1.0f);
    DustBin_Back->setVisible(true);
    DustBin_Back->runAction(
        seq(together(easeOut(moveBy(1.0f, {500, 0}), 1.0f), call([] { PanalCome_SOUND(); })),
            call([this] {
              // If the child let go during the slide, the piece is on its way back and
              // onTouchesEnded has arranged the next hint.
              if (!Is_Picked) return;
              hideHand();
              tapAt(DustBin_Back->getPosition() + eng::Vec2(0, 50), 0);
            }),
            delay(0.2f)));
  } else {
    Character_Entry_Exit(2, 1.0f, Character_Layer, -500, 0, 1.0f);
    // The 1 s wait lets the last piece land and the lid close, which takes 0.79 s, before the
    // dustbin leaves.
    DustBin_Back->runAction(seq(
        delay(1.0f),
        together(easeIn(moveBy(1.0f, {-500, 0}), 1.0f), call([] { PanalCome_SOUND(); })), hide()));
  }
}

void Vegetable_View::Basket_Entry_Exit(int mode) {
  if (mode == 1) {
    if (Basket_Back->getPositionX() >= 0) return;
    Character_Entry_Exit(1, 0, Character_Layer, 500, 0, 1.0f);
    Basket_Back->setVisible(true);
    Basket_Back->runAction(
        seq(together(easeOut(moveBy(1.0f, {500, 0}), 1.0f), call([] { PanalCome_SOUND(); })),
            delay(0.1f), call([this] { Hand_Indication_Show(3); })));
  } else {
    Character_Entry_Exit(2, 0, Character_Layer, -500, 0, 1.0f);
    Basket_Back->runAction(seq(
        together(easeIn(moveBy(1.0f, {-500, 0}), 1.0f), call([] { PanalCome_SOUND(); })), hide()));
  }
}

void Vegetable_View::Trolly_Entry_Exit(int mode) {
  if (mode == 1) {
    Character_Entry_Exit(1, 0, Character_Layer, 500, 0, 1.0f);
    Trolly_Back->setVisible(true);
    Trolly_Back->runAction(
        seq(together(easeOut(moveBy(1.0f, {700, 0}), 1.0f), call([] { PanalCome_SOUND(); })),
            call([this] { Hand_Indication_Show(4); })));
  } else {
    Character_Entry_Exit(2, 0, Character_Layer, -500, 0, 1.0f);
    Trolly_Back->runAction(seq(
        together(easeIn(moveBy(1.0f, {-700, 0}), 1.0f), call([] { PanalCome_SOUND(); })), hide()));
  }
}

void Vegetable_View::Panel_Entry_Exit(int mode) {
  // Set for both modes, so from the first entry on the tag stays 1. The touch methods read it as
  // the shopping phase, and -1 as the phases before it.
  Panel->setTag(1);
  if (mode == 1) {
    Panel->setVisible(true);
    Panel->runAction(together(backOut(moveBy(1.0f, {0, 500})), call([] { PanalCome_SOUND(); })));
    for (int i = 1; i <= kList; ++i) {
      const int n = Panel_Item_Show_No[i];
      Panel_Item[i]->setTexture(listPicture(n));
      // Trolly_Veg[i] must show the same vegetable as list entry i, because Trolly_Veg_Intersect
      // uses one index for both.
      Trolly_Veg[i]->setTexture(listPicture(n));
      // The entries pop up one after another, with delays of 0.7, 1.0, 1.3, 1.6 and 1.9 s.
      Scale_Action(0.3f * i + 0.4f, 1, Panel_Item[i], 0.3f, 1.0f, true);
      if (n >= 1 && n <= kTrays) CupBoard_Tray[n]->setTag(-1);
    }
  } else {
    Panel->runAction(seq(together(backIn(moveBy(1.0f, {0, -500})), call([] { PanalOut_SOUND(); })),
                         hide(), call([this] {
                           for (int i = 1; i <= kList; ++i) Panel_Item[i]->setScale(0);
                         })));
  }
}

// Replaces the current hint. Step 1 points at a damaged piece, 3 leads from the basket to an empty
// place, 4 from a wanted tray to the trolley, and 7 points at the place of the basket piece being
// held. If nothing fits, no hint is shown.
void Vegetable_View::Hand_Indication_Show(int step) {
  hideHand();
  auto* h = hand();
  if (!h) return;
  const int first = Screen_No == 2 ? 10 : 1;
  const int last = first + 8;
  switch (step) {
    case 1:
      for (int k = 1; k <= kTrays; ++k) {
        // A thrown piece is hidden until its refill, so the search passes over finished trays and
        // reaches screen 2 once trays 1 to 9 are done.
        eng::Sprite* piece = CupBoard_Veg[k][Damage_Pos[k]];
        if (!piece->isVisible()) continue;
        h->TapEffect(inLayer(piece), 1.0f, 1.0f, -1, -90);
        return;
      }
      return;
    case 3:
      for (int k = first; k <= last; ++k) {
        eng::Sprite* place = CupBoard_Veg[k][Damage_Pos[k]];
        // The test is the reverse of step 1: an invisible piece is a place still to be filled.
        if (place->isVisible()) continue;
        h->OneWayMove(Basket_Back->getPosition(), inLayer(place), -90, Screen_No == 1 ? 1.0f : 0.2f,
                      1.0f, -1);
        return;
      }
      return;
    case 4:
      for (int k = first; k <= last; ++k) {
        if (CupBoard_Tray[k]->getTag() != -1) continue;
        bool listed = false;
        for (int i = 1; i <= kList; ++i) listed = listed || Panel_Item_Show_No[i] == k;
        if (!listed) continue;
        h->OneWayMove(inLayer(CupBoard_Tray[k]), Trolly_Back->getPosition(), -90, 0.2f, 1.0f, -1);
        return;
      }
      return;
    case 7:
      if (Basket_Pick >= 1 && Basket_Pick <= kTrays) {
        tapAt(inLayer(CupBoard_Veg[Basket_Pick][Dustbin_Pick_Slot[Basket_Pick]]), 0);
      }
      return;
    default:
      return;
  }
}

void Vegetable_View::View_Done() {
  eng::Director::get().replaceScene(
      eng::TransitionFadeTR::create(1.0f, Check_Weight::createScene()));
}

// ---- touch handling ----

void Vegetable_View::pickUp(const std::string& image) {
  // Callers hide the original piece before this, so that it is not seen both on the tray and under
  // the finger.
  Is_Picked = true;
  Picked_Object->setTexture(image);
  Picked_Object->setPosition(Touch_Location);
  Picked_Object->setVisible(true);
}

bool Vegetable_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  // While any of these moves, nothing can be picked or paged. This covers the pan, the entries and
  // exits, and the flight of a refused piece back to its place.
  for (eng::Node* busy : std::initializer_list<eng::Node*>{
           Cupboard_Layer, Picked_Object, DustBin_Back, Trolly_Back, Basket_Back, Panel}) {
    if (busy->getNumberOfRunningActions() > 0) return true;
  }

  auto arrowTapped = [this](eng::Sprite* arrow) {
    return arrow->getBoundingBox().containsPoint(Touch_Location) &&
           arrow->getNumberOfRunningActions() == 0 && arrow->getOpacity() == 255 &&
           arrow->getScaleX() != 0;
  };
  if (arrowTapped(Next_Btn)) {
    hideHand();
    TAP_SOUND();
    Scale_Action(0, 1, Next_Btn, 0.13f, 1.0f, false);
    Screen_No += 1;
    Layer_Move(Screen_No);
  } else if (arrowTapped(Prev_Btn)) {
    hideHand();
    TAP_SOUND();
    Scale_Action(0, 1, Prev_Btn, 0.13f, 1.0f, false);
    Screen_No -= 1;
    Layer_Move(Screen_No);
  }

  const bool shopping = Panel->getTag() == 1;
  // Throw-away: only the damaged piece of a tray.
  for (int k = 1; k <= kTrays && !Is_Picked; ++k) {
    for (int s = 1; s <= kSlots; ++s) {
      eng::Sprite* piece = CupBoard_Veg[k][s];
      if (!Object_Touch(this, piece, Touch_Location) || s != Damage_Pos[k] || Is_Picked ||
          !piece->isVisible() || shopping || Dustbin_Count == 18)
        continue;
      hideHand();
      TAP_SOUND();
      Selected_Tray = k;
      Dustbin_Pick_Slot[k] = s;
      piece->setVisible(false);
      pickUp(damaged(k));
      // The dustbin is away before the first throw on each screen, at counts 0 and 9, so the pick
      // itself calls it in.
      if (Dustbin_Count == 0 || Dustbin_Count == 9) {
        Dustbin_Entry_Exit(1);
      } else {
        hideHand();
        tapAt(DustBin_Back->getPosition() + eng::Vec2(0, 50), 0);
      }
      break;
    }
  }
  // Refill: a vegetable from the basket.
  for (int k = 1; k <= kTrays && !Is_Picked; ++k) {
    eng::Sprite* veg = Basket_Veg[k];
    if (!Object_Touch(this, veg, Touch_Location) || !veg->isVisible() || shopping ||
        Basket_Count == 18)
      continue;
    hideHand();
    TAP_SOUND();
    Basket_Pick = k;
    veg->setVisible(false);
    pickUp(fresh(k));
    Hand_Indication_Show(7);
  }
  // Shopping: any piece on a tray.
  for (int k = 1; k <= kTrays && !Is_Picked && shopping; ++k) {
    for (int s = 1; s <= kSlots; ++s) {
      eng::Sprite* piece = CupBoard_Veg[k][s];
      if (!Object_Touch(this, piece, Touch_Location) || !piece->isVisible()) continue;
      hideHand();
      TAP_SOUND();
      Selected_Tray = k;
      Trolly_Pick_Slot[k] = s;
      piece->setVisible(false);
      pickUp(fresh(k));
      hideHand();
      tapAt(Trolly_Back->getPosition() + eng::Vec2(20, 60), 0);
      break;
    }
  }
  return true;
}

void Vegetable_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked) return;
  Picked_Object->setPosition(Touch_Location);
  // Dustbin and basket accept pieces only before the list has come in.
  const bool open = Panel->getTag() == -1;
  if (Selected_Tray >= 1 && Selected_Tray <= kTrays &&
      Object_Touch_Object(this, Picked_Object, this, Dustbin_Veg[Selected_Tray]) &&
      DustBin_Back->getNumberOfRunningActions() == 0 && open && Dustbin_Count < 18) {
    // Touches go off so that the piece stays held at the open lid for the 0.25 s until
    // Dustbin_Veg_Intersect, which arranges for them to return.
    Touch_Disable();
    play("door_open.mp3");
    DustBin_Front->setTexture("V2_Dustbin_Front_Open.png");
    scheduleOnce(
        "Dustbin_Veg_Intersect", [this] { Dustbin_Veg_Intersect(); }, 0.25f);
  } else if (Basket_Pick >= 1 && Basket_Pick <= kTrays &&
             Object_Touch_Object(this, Picked_Object, this,
                                 CupBoard_Veg[Basket_Pick][Damage_Pos[Basket_Pick]]) &&
             Basket_Back->getNumberOfRunningActions() == 0 && open) {
    Basket_Veg_Intersect();
  }
  // The vegetable has to match entry i and that entry must not be ticked yet, so a second piece
  // from the same tray is refused.
  for (int i = 1; i <= kList && Is_Picked; ++i) {
    if (Object_Touch_Object(this, Picked_Object, this, Trolly_Veg[i]) &&
        Trolly_Back->getNumberOfRunningActions() == 0 && Selected_Tray == Panel_Item_Show_No[i] &&
        !Right_Sign[i]->isVisible() && Panel->getTag() == 1) {
      Trolly_Veg_Intersect(i);
      break;
    }
  }
}

void Vegetable_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Picked) return;
  eng::Sprite* piece = nullptr;
  int stage = 0;
  // The counters tell which phase the piece belongs to and thus where it goes back: its tray slot,
  // the basket, or the slot it was bought from.
  if (Dustbin_Count < 18) {
    piece = CupBoard_Veg[Selected_Tray][Dustbin_Pick_Slot[Selected_Tray]];
    stage = 1;
  } else if (Basket_Count < 18) {
    if (Basket_Pick >= 1 && Basket_Pick <= kTrays) piece = Basket_Veg[Basket_Pick];
    stage = 2;
  } else if (Panel->getTag() == 1) {
    piece = CupBoard_Veg[Selected_Tray][Trolly_Pick_Slot[Selected_Tray]];
    stage = 3;
  }
  Is_Picked = false;
  if (!piece) {
    // Nothing to send back to: the picture only disappears.
    Picked_Object->setVisible(false);
    return;
  }
  // The flight and the wait both last 0.3 s, so the real piece appears just as the carried picture
  // hides.
  Picked_Object->runAction(seq(easeIn(moveTo(0.3f, inLayer(piece)), 1.0f), hide()));
  piece->runAction(seq(delay(0.3f), show(), call([this, stage] {
                         if (stage == 1) {
                           Hand_Indication_Show(1);
                         } else {
                           screenDoneHint();
                         }
                       })));
}

void Vegetable_View::screenDoneHint() {
  // During the refill a screen whose count is exactly 9 is finished but not yet left, so the arrow
  // is hinted; otherwise the next empty place is.
  if (Basket_Count < 18) {
    if (Screen_No == 1 && Basket_Screen1_Count == 9) {
      arrowHint(Next_Btn, 1.0f);
    } else if (Screen_No == 2 && Basket_Screen2_Count == 9) {
      arrowHint(Prev_Btn, 1.0f);
    } else {
      Hand_Indication_Show(3);
    }
    return;
  }
  if (Trolly_Count == 5) return;
  if (Screen_No == 1) {
    // A screen with no listed vegetable compares 0 with 0 and points to the arrow at once.
    if (Trolly_Screen1_Count == List_Screen1_Count) {
      arrowHint(Next_Btn, 1.0f);
    } else {
      Hand_Indication_Show(4);
    }
  } else {
    if (Trolly_Screen2_Count == List_Screen2_Count) {
      arrowHint(Prev_Btn, 1.0f);
    } else {
      Hand_Indication_Show(4);
    }
  }
}

// ---- accepted drops ----

void Vegetable_View::Dustbin_Veg_Intersect() {
  if (Dustbin_Count == 18) return;
  const int k = Selected_Tray;
  ++Z_Order_Count;
  hideHand();
  play("Tool_Exit.mp3");

  // The piece is lifted by 100 and falls back by the same amount, ending where init put it: 3 x
  // 0.13 s of spinning, then 0.25 s of falling.
  eng::Sprite* veg = Dustbin_Veg[k];
  veg->setVisible(true);
  veg->setLocalZOrder(Z_Order_Count);
  veg->setPosition(veg->getPosition() + eng::Vec2(0, 100));
  veg->runAction(seq(
      repeat(rotateBy(0.13f, 360), 3),
      together(call([] { play("Tool_Exit.mp3"); }), rotateBy(0.25f, 360), moveBy(0.25f, {0, -100})),
      delay(0.15f), call([this] {
        play("door_open.mp3");
        DustBin_Front->setTexture("V2_Dustbin_Front_Close.png");
      })));

  // The tray piece gets its fresh picture while hidden, so the refill later has only to show it.
  CupBoard_Veg[k][Dustbin_Pick_Slot[k]]->setTexture(fresh(k));
  // The front must stay above the newest piece or the piece would appear outside the dustbin.
  DustBin_Front->setLocalZOrder(Z_Order_Count + 1);
  Picked_Object->setVisible(false);
  Is_Picked = false;
  ++Dustbin_Count;
  if (auto* h = hand()) h->Particle(DustBin_Back->getPosition(), 0.8f, false);

  Hand_Indication_Show(1);
  // Restarts the wait if one is pending. 1.3 s is longer than the 0.79 s the drop and lid need;
  // when the dustbin also leaves, its own actions hold off picks until 2 s.
  unschedule("Touch_Enable");
  scheduleOnce(
      "Touch_Enable", [this] { Touch_Enable(); }, 1.3f);

  // All nine pieces of a screen are gone: after 9 the way leads to screen 2, after 18 back to
  // screen 1 for the refill.
  if (Dustbin_Count == 9 || Dustbin_Count == 18) {
    Dustbin_Entry_Exit(2);
    eng::Sprite* arrow = Dustbin_Count == 9 ? Next_Btn : Prev_Btn;
    arrow->setOpacity(255);
    hideHand();
    tapAt(arrow->getPosition(), 1.0f);
    // Both arrows grow, but only the one given opacity 255 can be seen and tapped.
    Scale_Action(1.0f, 1, Next_Btn, 0.13f, 1.0f, true);
    Scale_Action(1.0f, 1, Prev_Btn, 0.13f, 1.0f, false);
  }
}

// Shows the piece already waiting in the tray slot instead of moving the basket's sprite, which
// stays hidden. The 55 lift is undone by the 0.3 s drop.
void Vegetable_View::Basket_Veg_Intersect() {
  if (Basket_Count == 18) return;
  const int k = Basket_Pick;
  eng::Sprite* place = CupBoard_Veg[k][Damage_Pos[k]];
  hideHand();
  play("Tool_Exit.mp3");
  place->setVisible(true);
  place->setPosition(place->getPosition() + eng::Vec2(0, 55));
  place->runAction(together(rotateBy(0.2f, 360), moveBy(0.3f, {0, -55})));

  Picked_Object->setVisible(false);
  Is_Picked = false;
  ++Basket_Count;
  if (auto* h = hand()) h->Particle(inLayer(place), 0, false);

  // A reference, so the counter of the screen in view is raised in place and then tested.
  int& screenCount = Screen_No == 1 ? Basket_Screen1_Count : Basket_Screen2_Count;
  ++screenCount;
  if (screenCount == 9) {
    arrowHint(Screen_No == 1 ? Next_Btn : Prev_Btn, 1.0f);
  } else {
    Hand_Indication_Show(3);
  }

  if (Basket_Count == 18) {
    Basket_Entry_Exit(2);
    Scale_Action(1.0f, 1, Prev_Btn, 0.13f, 1.0f, false);
    // The list is opened on screen 1. From screen 2 the child has to page back first, and
    // Layer_Move then brings in list and trolley.
    if (Screen_No == 1) {
      if (Panel->getTag() == -1) {
        Panel_Entry_Exit(1);
        runAction(seq(delay(1.0f), call([this] { Trolly_Entry_Exit(1); })));
      }
    } else {
      // Layer_Move will make this arrow opaque on screen 1, but scale 0 keeps it untappable until
      // it grows back after 8 s, past the 3 s pan and the entries.
      Next_Btn->setScale(0);
      Scale_Action(8.0f, 1, Next_Btn, 0.13f, 1.0f, true);
    }
  }
}

// i is the list entry and k the tray it names; onTouchesMoved has checked that they match.
void Vegetable_View::Trolly_Veg_Intersect(int i) {
  const int k = Selected_Tray;
  hideHand();
  ++Z_Order_Count;
  // Takes the tray out of the step 4 hints.
  CupBoard_Tray[k]->setTag(1);

  play("Tool_Exit.mp3");
  Right_Sign[i]->setVisible(true);
  Trolly_Front->setLocalZOrder(Z_Order_Count + 1);
  eng::Sprite* veg = Trolly_Veg[i];
  veg->setLocalZOrder(Z_Order_Count);
  veg->setVisible(true);
  veg->setPosition(veg->getPosition() + eng::Vec2(0, 55));
  veg->runAction(together(rotateBy(0.2f, 360), moveBy(0.3f, {0, -55})));

  Picked_Object->setVisible(false);
  ++Trolly_Count;
  Is_Picked = false;
  if (auto* h = hand()) h->Particle(inLayer(veg), 0, false);

  // The last purchase ends the scene: touches stay off while trolley and list slide out for 1 s,
  // and the next scene is started after the same second.
  if (Trolly_Count == 5) {
    hideHand();
    Touch_Disable();
    Trolly_Entry_Exit(2);
    Panel_Entry_Exit(2);
    Next_Btn->setOpacity(0);
    Prev_Btn->setOpacity(0);
    scheduleOnce(
        "View_Done", [this] { View_Done(); }, 1.0f);
    return;
  }
  if (k >= 10) {
    ++Trolly_Screen2_Count;
    if (Trolly_Screen2_Count == List_Screen2_Count) {
      arrowHint(Prev_Btn, 1.0f);
    } else {
      Hand_Indication_Show(4);
    }
  } else {
    ++Trolly_Screen1_Count;
    if (Trolly_Screen1_Count == List_Screen1_Count) {
      arrowHint(Next_Btn, 1.0f);
    } else {
      Hand_Indication_Show(4);
    }
  }
}
