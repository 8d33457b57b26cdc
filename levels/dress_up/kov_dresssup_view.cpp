/*
 * Lets the player dress a character from seven categories with ten items each. A tap on a main
 * icon sets Category and slides in the side panel, which shows one item per page. Tapping the item
 * sends an icon flying to the character, and Apply_Function() changes the worn picture when it
 * lands. Chosen remembers the current item of each category and Item_Applied which categories have
 * been used, and the level completes when all seven have. Several sprites also carry state: the
 * tag of BG tells whether the side panel is out, and button opacity whether a button works.
 */
#include "levels/dress_up/kov_dresssup_view.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"

REGISTER_SCENE(KOV_Dresssup_View);

using namespace eng::a;

namespace {

constexpr int kCategories = 7;
constexpr int kPages = 10;
// Opacity of a page button that does not work. The touch code accepts only 255, so this value both
// dims the button and switches it off.
constexpr uint8_t kDisabled = 150;

std::string itemImage(int category, int variant) {
  return numbered("DV_Use_Item_%d_%d.png", category, variant);
}

// Category 4 has a second picture for behind the body, with the variant written twice: variant 3
// gives DV_Use_Item_4_3_3.png. Both pictures have to change together.
std::string backImage(int variant) {
  return numbered("DV_Use_Item_%d_%d_%d.png", 4, variant, variant);
}

std::string sideIcon(int category, int page) {
  return numbered("DV_Side_Icon_%d_%d.png", category, page);
}

}  // namespace

bool KOV_Dresssup_View::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  setTag(1600);
  DV_Setting = SceneSkeleton::addPanel(this, 10);
  DV_Hand = SceneSkeleton::addHand(this, 10);

  BG = addBackground(this, "dress_DV_Bg.png");

  Characer_Create();
  Side_Panel_Create();
  Main_Panel_Create();

  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

void KOV_Dresssup_View::Characer_Create() {
  Character_Layer = addChild(eng::Layer::create());
  Char_Pos = design_pos(331, 355);
  auto place = [this](const std::string& image, eng::Vec2 pos, int z = 0) {
    auto* sprite = Character_Layer->addChild(eng::Sprite::create(image), z);
    sprite->setPosition(pos);
    return sprite;
  };
  Char_Shadow = place("DV_Shadow.png", Char_Pos);
  // Added before the body at the same z, so the rear part of category 4 lies behind the character.
  Use_Item_Back = place(backImage(0), Char_Pos);
  Char_Body = place("DV_Body.png", Char_Pos);
  Char_EyeBack = place("DV_EyeBack.png", Char_Pos);
  Char_EyeBall = place("DV_EyeBall.png", Char_Pos);
  Char_EyeLash = place("DV_EyeLash.png", Char_Pos);
  Char_EyeBlink = place("DV_EyeBlink.png", design_pos(335, 591));
  Char_Lips = place("DV_Lips_2.png", Char_Pos);
  for (int k = 1; k <= kCategories; ++k) Use_Item[k] = place(itemImage(k, 0), Char_Pos, 1);
  // The worn items have z 1, except that category 3 goes below the others and category 4 above
  // them.
  Use_Item[3]->setLocalZOrder(0);
  Use_Item[4]->setLocalZOrder(2);
  // Categories 2 and 3 are worn together and exclude category 1, which is the one shown at the
  // start.
  Use_Item[2]->setVisible(false);
  Use_Item[3]->setVisible(false);

  // The blink picture shows for 0.3 s out of every 1.8 s.
  Char_EyeBlink->runAction(forever(seq(hide(), delay(1.5f), show(), delay(0.3f))));

  const eng::Vec2 pos[] = {{328, 413}, {334, 459}, {331, 278}, {332, 559},
                           {337, 589}, {443, 377}, {305, 110}};
  // These are the points where flying icons land and particles burst; the worn pictures themselves
  // all stand at Char_Pos.
  for (int k = 1; k <= kCategories; ++k) Item_Pos[k] = design_pos(pos[k - 1].x, pos[k - 1].y);
}

void KOV_Dresssup_View::Side_Panel_Create() {
  Side_Layer = addChild(eng::Layer::create());
  Side_Layer->setPosition({IPHONEHEIGHT + 500, 0});
  Side_Panel_BG = Side_Layer->addChild(eng::Sprite::create("DV_Side_Panel.png"));
  Side_Panel_BG->setPosition(design_pos(700, 355));
  // All slots lie on the same spot, one for each page, and Next_Prev_Function() makes just the
  // current one visible.
  for (int s = 1; s <= kPages; ++s) {
    Side_Slot[s] = Side_Layer->addChild(eng::Sprite::create());
    Side_Slot[s]->setPosition(design_pos(700, 400));
    Side_Slot[s]->setVisible(false);
  }
  Next_Button = Side_Layer->addChild(eng::Sprite::create("DV_Side_Panel_Button.png"));
  Next_Button->setPosition(design_pos(780, 170));
  Prev_Button = Side_Layer->addChild(eng::Sprite::create("DV_Side_Panel_Button.png"));
  Prev_Button->setPosition(design_pos(620, 170));
  Prev_Button->setFlippedX(true);
  Prev_Button->setOpacity(kDisabled);
  Done_Button = Side_Layer->addChild(eng::Sprite::create("DV_Done_Btn.png"));
  Done_Button->setPosition(design_pos(590, 590));
}

void KOV_Dresssup_View::Main_Panel_Create() {
  Main_Layer = addChild(eng::Layer::create(), 3);
  Main_Layer->setPosition({IPHONEHEIGHT + 500, -20});
  Main_Panel_BG = Main_Layer->addChild(eng::Sprite::create("DV_Main_Panel.png"));
  Main_Panel_BG->setPosition(design_pos(920, 382));

  Main_Scroll = Main_Layer->addChild(eng::ScrollView::create());
  Main_Scroll->setViewSize({165, 510});
  Main_Scroll->setScrollBarEnabled(false);
  Main_Scroll->setBounceEnabled(true);
  Main_Scroll->setPosition(design_pos(844, 130));

  float h = 0;
  for (int k = 1; k <= kCategories; ++k) {
    auto button = eng::Button::create(numbered("DV_Main_Icon_%d.png", k));
    if (k == 1) h = button->getContentSize().height;
    // The tag carries the category number to Main_Panel_Event(), so it has to match the index in
    // Main_Icon.
    button->setTag(k);
    button->addTouchEventListener([this](eng::Button* sender, eng::Button::TouchEventType type) {
      Main_Panel_Event(sender, type);
    });
    Main_Icon[k] = Main_Scroll->getInnerContainer()->addChild(button);
  }
  Main_Scroll->setInnerContainerSize({165, 7.5f * h});
  for (int k = 1; k <= kCategories; ++k) {
    // Icons run downwards in steps of the first button's height plus 8: with h at 100, the third
    // sits 216 below the first, in a container 750 high.
    Main_Icon[k]->setPosition({design_pos(80, 0).x, 820 * design_sy() - (h + 8) * (k - 1)});
  }
  Main_Scroll->jumpToPercentVertical(0);

  Main_Layer->runAction(
      seq(delay(0.5f), together(easeIn(moveTo(0.5f, {IPHONEHEIGHT, -20}), 1.0f),
                                call([] { eng::Audio::get().playEffect("Panel_Entry.mp3"); }))));
}

// Squashes the node and brings it back to scale 1, taking twice the given seconds. It suits only
// nodes that rest at scale 1, and an endless pulse has to be stopped by the caller.
void KOV_Dresssup_View::pulse(eng::Node* node, float seconds, bool endless) {
  auto once = seq(easeIn(scaleTo(seconds, 1.1f, 0.9f), 1.0f), easeIn(scaleTo(seconds, 1.0f), 1.0f));
  node->runAction(endless ? forever(once) : once);
}

void KOV_Dresssup_View::Main_Panel_Event(eng::Button* sender, eng::Button::TouchEventType type) {
  if (type != eng::Button::TouchEventType::Ended) return;
  const int tag = sender->getTag();
  if (tag < 1 || tag > kCategories) return;
  if (Side_Layer->getNumberOfRunningActions() > 0) return;
  // The icon of the open category pulses without end, so a second tap on it stops here. Another
  // category or the done button stops the pulse and makes it tappable again.
  if (Main_Icon[tag]->getNumberOfRunningActions() > 0) return;

  Category = tag;
  TAP_SOUND();
  for (int k = 1; k <= kCategories; ++k) {
    Main_Icon[k]->stopAllActions();
    // Stopping a pulse halfway leaves the icon squashed, so the scale is put back by hand.
    Main_Icon[k]->setScale(1.0f);
  }
  pulse(Main_Icon[tag], 0.15f, true);
  // Tag -1 means the side panel is out. Otherwise it leaves first, and Side_Panel_Exit() brings it
  // back with the new category.
  if (BG->getTag() != -1) {
    Side_Panel_Exit();
  } else {
    BG->setTag(1);
    Side_Panel_Entry();
  }
}

void KOV_Dresssup_View::Side_Panel_Exit() {
  Side_Layer->runAction(together(easeIn(moveTo(0.5f, {IPHONEHEIGHT + 500, 0}), 1.0f),
                                 call([] { PanalOut_SOUND(); })));
  // Opacity 255 means the exit is only a change of category, so the panel returns after the 0.5 s
  // slide. The done button sets 254 beforehand, which looks the same but keeps the panel away.
  if (Done_Button->getOpacity() == 255) {
    scheduleOnce(
        "Side_Panel_Entry", [this] { Side_Panel_Entry(); }, 0.5f);
  }
}

void KOV_Dresssup_View::Side_Panel_Entry() {
  Done_Button->setOpacity(255);
  Reset_Side_Panel();
  Side_Layer->runAction(
      together(easeIn(moveTo(0.5f, {IPHONEHEIGHT, 0}), 1.0f), call([] { PanalCome_SOUND(); })));
  Page = 1;
  // The first item appears when the 0.5 s slide is over; until then the slots stay hidden.
  scheduleOnce(
      "Next_Prev_Function", [this] { Next_Prev_Function(); }, 0.5f);
}

void KOV_Dresssup_View::Reset_Side_Panel() {
  for (int s = 1; s <= kPages; ++s) {
    Side_Slot[s]->stopAllActions();
    Side_Slot[s]->setScale(1.0f);
    Side_Slot[s]->setRotation(0);
    Side_Slot[s]->setVisible(false);
  }
}

void KOV_Dresssup_View::Next_Prev_Function() {
  Reset_Side_Panel();
  Prev_Button->setOpacity(255);
  Next_Button->setOpacity(255);
  // Page 1 turns off the back button and page 10 the next button. As the touch code needs 255 to
  // turn a page, this keeps Page between 1 and 10.
  if (Page <= 1) Prev_Button->setOpacity(kDisabled);
  if (Page >= kPages) Next_Button->setOpacity(kDisabled);
  if (Category < 1 || Page < 1 || Page > kPages) return;
  eng::Sprite* slot = Side_Slot[Page];
  slot->setVisible(true);
  slot->setTexture(sideIcon(Category, Page));
  pulse(slot, 0.15f, false);
}

bool KOV_Dresssup_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  // Slots and buttons are children of Side_Layer, which is shifted, so their boxes must be tested
  // in its own coordinates.
  const eng::Vec2 side = Side_Layer->convertToNodeSpace(touch->getLocation());
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (Side_Layer->getNumberOfRunningActions() > 0) return true;
  if (Category < 1) return true;

  for (int s = 1; s <= kPages; ++s) {
    if (!Side_Slot[s]->isVisible() || !Side_Slot[s]->getBoundingBox().containsPoint(side)) continue;
    Selected = s;
    Reset_Side_Panel();
    // Tapping the item already chosen takes it off: variant 0 goes back on and Chosen becomes 0.
    // Item_Applied stays set, so undressing does not undo progress.
    if (s == Chosen[Category]) {
      TAP_SOUND();
      Selected = 0;
      Side_Slot[s]->setVisible(true);
      Use_Item[Category]->setTexture(itemImage(Category, 0));
      if (Category == 4) Use_Item_Back->setTexture(backImage(0));
    } else {
      eng::Audio::get().playEffect("Tool_Exit.mp3");
      auto* icon = addChild(eng::Sprite::create(sideIcon(Category, s)), 1);
      icon->setPosition(design_pos(700, 400));
      // The icon lands with what was chosen when it took off, whatever is tapped meanwhile.
      const int category = Category, selected = Selected;
      icon->runAction(seq(moveTo(0.2f, Item_Pos[category]),
                          call([this, category, selected] { Apply_Function(category, selected); }),
                          removeSelf()));
      Side_Slot[s]->setVisible(true);
      pulse(Side_Slot[s], 0.2f, false);
    }
    Chosen[Category] = Selected;
    // Touches pause for the same 0.2 s that the icon flies, so the next tap comes after the item
    // has been put on.
    Touch_Disable();
    scheduleOnce(
        "Touch_Enable", [this] { Touch_Enable(); }, 0.2f);
    return true;
  }

  auto pageButton = [&](eng::Sprite* button, int step) {
    if (!button->getBoundingBox().containsPoint(side)) return false;
    if (button->getNumberOfRunningActions() > 0 || button->getOpacity() != 255) return false;
    TAP_SOUND();
    pulse(button, 0.15f, false);
    Page += step;
    Next_Prev_Function();
    return true;
  };
  if (pageButton(Next_Button, +1) || pageButton(Prev_Button, -1)) return true;

  if (Done_Button->getBoundingBox().containsPoint(side) &&
      Done_Button->getNumberOfRunningActions() == 0 && Done_Button->getOpacity() == 255) {
    TAP_SOUND();
    pulse(Done_Button, 0.15f, false);
    // Has to be set before Side_Panel_Exit(), which reads this opacity to decide whether the panel
    // comes back.
    Done_Button->setOpacity(254);
    for (int k = 1; k <= kCategories; ++k) {
      Main_Icon[k]->stopAllActions();
      Main_Icon[k]->setScale(1.0f);
    }
    Side_Panel_Exit();
    BG->setTag(-1);
  }
  return true;
}

void KOV_Dresssup_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
}

void KOV_Dresssup_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
}

// Puts on the item that has just landed. Category 1 and the pair 2 and 3 replace each other, and
// the Chosen entries of the hidden side are cleared. Without that, tapping the earlier item again
// would count as taking it off instead of wearing it.
void KOV_Dresssup_View::Apply_Function(int category, int selected) {
  Item_Applied[category] = true;
  if (category == 2 || category == 3) {
    Use_Item[1]->setVisible(false);
    Use_Item[2]->setVisible(true);
    Use_Item[3]->setVisible(true);
    Chosen[1] = 0;
  } else if (category == 1) {
    Use_Item[1]->setVisible(true);
    Use_Item[2]->setVisible(false);
    Use_Item[3]->setVisible(false);
    Chosen[2] = 0;
    Chosen[3] = 0;
  }
  Use_Item[category]->setTexture(itemImage(category, selected));
  if (category == 4) Use_Item_Back->setTexture(backImage(selected));
  if (auto* hand = DV_Hand.get()) hand->Particle(Item_Pos[category], 0.0f, false);
  View_Complete();
}

// Asks whether each category was applied at some time, not whether it is worn now. Categories 1
// and 2 are never visible together, so a test of what is worn could not succeed. Is_Level_Done
// keeps later changes of clothes from completing the level again.
void KOV_Dresssup_View::View_Complete() {
  for (int k = 1; k <= kCategories; ++k) {
    if (!Item_Applied[k]) return;
  }
  if (Is_Level_Done) return;
  Is_Level_Done = true;
  const eng::Size win = eng::Director::get().getWinSize();
  if (auto* hand = DV_Hand.get()) hand->Particle({win.width / 2, win.height / 2}, 0.2f, true);
  if (auto* panel = DV_Setting.get()) panel->Level_Complatestn();
}
