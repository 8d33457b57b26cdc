/*
 * Runs the donut counter as one layer that keeps much of its state in its sprites: opacity 255
 * means a button can be tapped, a main item's tag is the first variant on its page, and the tags
 * of sub items and layers are variant numbers. MainPanal_Create reads DV_isSelectedItem, which
 * outlives the scene, and sets up either the making button alone or the decorating. Then
 * onTouchesBegan picks category, page and variant, SPanal_Come and SPanal_Out slide the variants,
 * and a donut dragged to the mouth goes through Eat_Character to View_Complate. Actions on
 * Main_Panel lock out taps while the variants change.
 */
#include "levels/donut/kov_donut_view.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"
#include "levels/donut/kov_donutpopup.h"

REGISTER_SCENE(KOV_Donut_View);

using namespace eng::a;

namespace {

constexpr uint8_t kInactive = 150;
// Slot 0 is filler, so that the index is the item's own number, here and in kSubY.
constexpr float kMainY[6] = {0, 485, 390, 294, 199, 98};
constexpr float kSubY[4] = {0, 442, 287, 143};
const eng::Vec2 kDonutHome{619, 217};

bool active(const eng::Node* node) { return node->getOpacity() == 255; }

}  // namespace

bool KOV_Donut_View::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  setTag(1300);
  // Slot 0 belongs to no category. It starts true so as not to hold back the check that all are
  // done, and turns false once the feeding hint is given, which keeps the hint from starting
  // again.
  Item_Done[0] = true;

  hnd_DonutView = SceneSkeleton::addHand(this, 20);
  stn_DonutView = SceneSkeleton::addPanel(this, 20);

  const eng::Size win = eng::Director::get().getWinSize();
  const float m = design_mean();
  auto sprite = [this, m](const std::string& image, eng::Vec2 pos, int z = 0) {
    auto* s = addChild(eng::Sprite::create(image), z);
    s->setPosition(pos);
    s->setScale(m);
    return s;
  };

  BG = addBackground(this, "DV_dntBG.png");

  Character = sprite("DV_character.png", design_pos(1741, 186));
  Character_Eyes = Character->addChild(eng::Sprite::create("DV_characterEB.png"));
  const eng::Size body = Character->getContentSize();
  Character_Eyes->setPosition({body.width / 2, body.height / 2});
  Character_Eyes->setScale(m);
  Character_Eyes->runAction(forever(seq(hide(), delay(2.0f), show(), delay(0.15f))));

  // Its rectangle is what Eat_Character tests the donut against, and its position is where the
  // feeding hint points.
  Mouth_Target = sprite("CloseNormal.png", design_pos(740, 475), -10);
  BG_Table = sprite("DV_BG_Table.png", {win.width / 2, win.height / 2});
  Deco_Layer[5] = sprite("DV_DItem_5_0.png", design_pos(617, 218));
  Deco_Layer[1] = sprite("DV_DItem_1_0.png", design_pos(kDonutHome.x, kDonutHome.y));
  Deco_Layer[1]->setScale(0);
  Deco_Layer[1]->setOpacity(255);
  const eng::Size ring = Deco_Layer[1]->getContentSize();
  for (int k = 2; k <= 4; ++k) {
    // Layers 2 to 4 are children of the donut, so they shrink, travel and vanish with it; layer 5
    // is a child of the scene and stays on the counter. Tag 0 matches none of the variants 1 to 6,
    // so none shows as chosen yet.
    Deco_Layer[k] = Deco_Layer[1]->addChild(eng::Sprite::create("DV_DItem_1_0.png"));
    Deco_Layer[k]->setPosition({ring.width / 2, ring.height / 2});
    Deco_Layer[k]->setTag(0);
  }

  MainPanal_Create();

  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

void KOV_Donut_View::MainPanal_Create() {
  const float m = design_mean();
  const float sx = design_sx();
  auto sprite = [this, m](const std::string& image, eng::Vec2 pos) {
    auto* s = addChild(eng::Sprite::create(image));
    s->setPosition(pos);
    s->setScale(m);
    return s;
  };

  Sub_Panel = sprite("DV_SubPanal.png", design_pos(245, 293));
  for (int i = 1; i <= 3; ++i) {
    // Holds the place on screen, not the parked one: the sprites are moved 1500 to the left below,
    // and SPanal_Come brings them back by the same 1500.
    Sub_Item_Pos[i] = {247 * sx - IPHONEHEIGHT, kSubY[i] * design_sy()};
    Sub_Item[i] = sprite(numbered("DV_SPanal_Item_%d_%d.png", 2, i), Sub_Item_Pos[i]);
  }
  Up_Button = sprite("DV_Up.png", {250 * sx - IPHONEHEIGHT, 545 * design_sy()});
  Down_Button = sprite("DV_Down.png", {250 * sx - IPHONEHEIGHT, 37 * design_sy()});
  // The sub-panel waits off the left edge until a category is chosen.
  for (eng::Sprite* s : {Sub_Panel, Sub_Item[1], Sub_Item[2], Sub_Item[3], Up_Button, Down_Button})
    s->setPosition(s->getPosition() + eng::Vec2{-1500, 0});
  Sub_Panel->setName("First");

  Main_Panel = sprite("DV_Main_penal.png", {60 * sx - IPHONEHEIGHT, 294 * design_sy()});
  for (int k = 1; k <= 5; ++k) {
    Main_Item_Pos[k] = {65 * sx - IPHONEHEIGHT, kMainY[k] * design_sy()};
    Main_Item[k] = sprite(numbered("DV_MainPanal_Item_%d.png", k, 0), Main_Item_Pos[k]);
    Main_Item[k]->setTag(1);
  }

  Hand_Indication* hand = hnd_DonutView.get();
  // First visit: items 2 to 5 are dimmed and so deaf to taps, and the early return leaves the
  // donut at scale 0 and Item_Done[1] false.
  if (DV_isSelectedItem == 1) {
    for (int k = 2; k <= 5; ++k) Main_Item[k]->setOpacity(kInactive);
    if (hand) hand->TapEffect(Main_Item_Pos[1], 0.1f, 1.0f, -1, 30);
    return;
  }
  eng::Sprite* donut = Deco_Layer[1];
  Main_Item[1]->setOpacity(kInactive);
  donut->runAction(seq(delay(0.5f), scaleTo(0.2f, m)));
  donut->setTexture("DV_DItem_1_1.png");
  if (hand) {
    hand->Particle(donut->getPosition(), 0.1f, false);
    hand->TapEffect(Main_Item_Pos[2], 0.1f, 1.0f, -1, 30);
  }
  Character->runAction(moveTo(1.0f, design_pos(741, 186)));
  Item_Done[1] = true;
}

// Goes on until stopAllActions, which leaves the sprite at whatever angle it had reached; that is
// why callers that stop it also set the rotation.
void KOV_Donut_View::wobble(eng::Sprite* item) {
  item->runAction(
      forever(seq(rotateTo(0.2f, 5), rotateTo(0.2f, 0), rotateTo(0.2f, -5), rotateTo(0.2f, 0))));
}

bool KOV_Donut_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  eng::Sprite* donut = Deco_Layer[1];
  // Drops new touches while the variants slide or change page, and while the donut flies home or
  // is eaten.
  if (busy(Main_Panel) || busy(donut)) return true;
  Hand_Indication* hand = hnd_DonutView.get();
  const float m = design_mean();

  // The making button (first visit) ends the touch.
  if (hits(Main_Item[1], Touch_Location) && !busy(Main_Item[1]) && active(Main_Item[1])) {
    if (hand) hand->HideHand();
    TAP_SOUND();
    Tap_Effect(Main_Item[1], 1.0f);
    // The scene changes only after the tap effect has had its second; with touches off, no other
    // tap can act in between.
    Touch_Disable();
    scheduleOnce(
        "Replace_Making", [this] { Replace_Making(); }, 1.0f);
    return true;
  }

  // A decoration category brings its variants on the sub-panel.
  for (int k = 2; k <= 5; ++k) {
    eng::Sprite* item = Main_Item[k];
    if (!hits(item, Touch_Location) || busy(item) || !active(item)) continue;
    if (hand) hand->HideHand();
    TAP_SOUND();
    // Stopping the old item's effect can leave it at an in-between size, so its normal scale is
    // put back.
    if (DV_isSelectedItem >= 1 && DV_isSelectedItem <= 5) {
      Main_Item[DV_isSelectedItem]->stopAllActions();
      Main_Item[DV_isSelectedItem]->setScale(m);
    }
    // Must be set before the slide starts, because SPanal_SetItemIcon reads it to choose the
    // pictures.
    DV_isSelectedItem = k;
    Scale_In_Out(item, 1.0f);
    // The name is "First" only until the first SPanal_Come. After that the old variants have to
    // slide out before the new ones come in.
    if (Sub_Panel->getName() == "First") {
      SPanal_Come();
    } else {
      SPanal_Out();
    }
    break;
  }

  const int category = DV_isSelectedItem;
  const bool decorating = category >= 2 && category <= 5;
  if (hits(Up_Button, Touch_Location) && active(Up_Button)) {
    TAP_SOUND();
    Tap_Effect(Up_Button, 1.0f);
    if (decorating) Main_Item[category]->setTag(1);
    SPanal_ChangeEffect();
  } else if (hits(Down_Button, Touch_Location) && active(Down_Button)) {
    TAP_SOUND();
    Tap_Effect(Down_Button, 1.0f);
    // 4 is the first variant of the second page. The tag stays with the category, so returning to
    // it opens the page last shown.
    if (decorating) Main_Item[category]->setTag(4);
    SPanal_ChangeEffect();
  } else if (decorating) {
    for (int i = 1; i <= 3; ++i) {
      eng::Sprite* item = Sub_Item[i];
      if (!hits(item, Touch_Location) || busy(item)) continue;
      for (int j = 1; j <= 3; ++j) {
        Sub_Item[j]->stopAllActions();
        Sub_Item[j]->setRotation(1.0f);
      }
      TAP_SOUND();
      Tap_Effect(item, 1.0f);
      eng::Sprite* layer = Deco_Layer[category];
      // The layer's tag remembers the choice, so that SPanal_SetItemIcon can mark it later. In
      // category 3, second page, the middle button has tag 5 and the picture is DV_DItem_3_5.png.
      layer->setTag(item->getTag());
      layer->setTexture(numbered("DV_DItem_%d_%d.png", category, item->getTag()));
      wobble(item);
      if (hand) hand->Particle(donut->getPosition(), 0.0f, false);
      Item_Done[category] = true;
      bool all = true;
      for (bool done : Item_Done) all = all && done;
      if (all) {
        Item_Done[0] = false;
        if (hand) hand->TapEffect(donut->getPosition(), 0.1f, 1.0f, -1, 30);
      }
      break;
    }
  }

  // The donut can be picked up whenever it is on the counter.
  if (hits(donut, Touch_Location) && active(donut)) {
    donut->setScale(0.5f);
    TAP_SOUND();
    if (hand) {
      hand->HideHand();
      hand->TapEffect(Mouth_Target->getPosition(), 0.1f, 1.0f, -1, -90);
    }
    Is_Donut_Picked = true;
  }
  return true;
}

void KOV_Donut_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Donut_Picked) return;
  Deco_Layer[1]->setPosition(Touch_Location);
  Eat_Character();
}

void KOV_Donut_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  if (!Is_Donut_Picked) return;
  eng::Sprite* donut = Deco_Layer[1];
  donut->setScale(design_mean());
  Is_Donut_Picked = false;
  donut->runAction(moveTo(0.2f, design_pos(kDonutHome.x, kDonutHome.y)));
}

void KOV_Donut_View::Eat_Character() {
  eng::Sprite* donut = Deco_Layer[1];
  // Tested on every move of a held donut; overlapping rectangles are enough, the finger itself
  // need not reach the mouth.
  if (!donut->getBoundingBox().intersectsRect(Mouth_Target->getBoundingBox())) return;

  // The panels leave far off the right edge; nothing of them can be tapped any more.
  const float sx = design_sx();
  const float sy = design_sy();
  Sub_Panel->setPosition(design_pos(2450, 293));
  for (int i = 1; i <= 3; ++i) {
    Sub_Item_Pos[i] = {2470 * sx - IPHONEHEIGHT, kSubY[i] * sy};
    Sub_Item[i]->setPosition(Sub_Item_Pos[i]);
  }
  Up_Button->setPosition({2500 * sx - IPHONEHEIGHT, 545 * sy});
  Down_Button->setPosition({2500 * sx - IPHONEHEIGHT, 37 * sy});
  Main_Panel->setPosition({60000 * sx - IPHONEHEIGHT, 294 * sy});
  for (int k = 1; k <= 5; ++k) {
    Main_Item_Pos[k] = {65000 * sx - IPHONEHEIGHT, kMainY[k] * sy};
    Main_Item[k]->setPosition(Main_Item_Pos[k]);
  }

  if (auto* hand = hnd_DonutView.get()) hand->HideHand();
  // Ends the drag while the finger is still down. Otherwise the next move could start the eating
  // again, and lifting the finger would send the donut home.
  Is_Donut_Picked = false;
  donut->runAction(seq(moveTo(0.2f, design_pos(729, 420)),
                       call([] { eng::Audio::get().playEffect("eat.mp3"); }),
                       together(scaleTo(1.61f, 0), moveTo(1.61f, design_pos(735, 480))),
                       call([this] { View_Complate(); })));
}

void KOV_Donut_View::View_Complate() {
  if (auto* hand = hnd_DonutView.get()) hand->Particle({512, 384}, 0.2f, true);
  if (auto* panel = stn_DonutView.get()) panel->Level_Complatestn();
}

void KOV_Donut_View::Replace_Making() {
  // Any value but 1 makes MainPanal_Create set up the decorating when this scene is next built.
  DV_isSelectedItem = 2;
  eng::Director::get().replaceScene(
      eng::TransitionFade::create(0.2f, KOV_DonutPopUp::createScene()));
}

void KOV_Donut_View::SPanal_Come() {
  for (int i = 1; i <= 3; ++i) {
    Sub_Item[i]->stopAllActions();
    Sub_Item[i]->setRotation(0);
  }
  PanalCome_SOUND();
  Sub_Panel->setName("Second");
  // Has to follow the loop above, which would stop the wobble that this call may start on the
  // chosen variant.
  SPanal_SetItemIcon();
  // The buttons had IPHONEHEIGHT taken off their x when they were made, the panel did not, so its
  // move is shorter by that much.
  Sub_Panel->runAction(moveBy(0.5f, {1500 - IPHONEHEIGHT, 0}));
  for (eng::Sprite* s : {Up_Button, Down_Button, Sub_Item[1], Sub_Item[2], Sub_Item[3]})
    s->runAction(moveBy(0.5f, {1500, 0}));
  // Changes nothing on screen: it keeps Main_Panel busy for as long as the slide lasts.
  Main_Panel->runAction(delay(0.5f));
}

void KOV_Donut_View::SPanal_Out() {
  PanalOut_SOUND();
  // Exactly undoes the move in SPanal_Come. The moves are relative, so going out twice without
  // coming in between would leave everything 1500 too far left.
  Sub_Panel->runAction(moveBy(0.5f, {-(1500 - IPHONEHEIGHT), 0}));
  for (eng::Sprite* s : {Up_Button, Down_Button, Sub_Item[1], Sub_Item[2], Sub_Item[3]})
    s->runAction(moveBy(0.5f, {-1500, 0}));
  // SPanal_Come loads the new pictures at this point, half a second in, when the old ones are out
  // of sight.
  Main_Panel->runAction(seq(delay(0.5f), call([this] { SPanal_Come(); })));
}

void KOV_Donut_View::SPanal_ChangeEffect() {
  const float m = design_mean();
  for (int i = 1; i <= 3; ++i) {
    Sub_Item[i]->stopAllActions();
    Sub_Item[i]->setRotation(0);
    Sub_Item[i]->runAction(seq(scaleTo(0.2f, 0), scaleTo(0.2f, m)));
  }
  // The pictures change at 0.2 seconds, just when the buttons have shrunk to nothing, and they
  // grow back with the new ones.
  Main_Panel->runAction(seq(delay(0.2f), call([this] { SPanal_SetItemIcon(); })));
}

void KOV_Donut_View::SPanal_SetItemIcon() {
  const int c = DV_isSelectedItem;
  // Item 1 is the making button and has no variants.
  if (c < 2 || c > 5) return;
  const int p = Main_Item[c]->getTag();
  Up_Button->setOpacity(kInactive);
  Down_Button->setOpacity(kInactive);
  // Just one arrow is live: up from the second page, down from the first.
  if (p == 4) {
    Up_Button->setOpacity(255);
  } else {
    Down_Button->setOpacity(255);
  }
  for (int i = 1; i <= 3; ++i) {
    // Page start 1 gives variants 1, 2, 3 and page start 4 gives 4, 5, 6. The tag set below is
    // what a tap on the button applies.
    const int variant = p + i - 1;
    Sub_Item[i]->setTexture(numbered("DV_SPanal_Item_%d_%d.png", c, variant));
    Sub_Item[i]->setTag(variant);
    if (variant == Deco_Layer[c]->getTag()) wobble(Sub_Item[i]);
  }
}
