/*
 * Runs a room as one sequence of steps held in Tool_Step: 0 for the magazine, 1 to 5 for the items
 * of the side panel, 6 for the bag on the table. A touch starts a step, and a drag carries the
 * shared sprite Picked_Object until its box meets a target. From step 1 on, the follow-up work
 * hangs on action sequences that end in Tool_Complete, which marks the step as done, queues the
 * next hint and adds 1 to Tool_Step. While Picked_Object has an action running, new touches in
 * these steps are ignored, so the sequences double as the input lock.
 */
#include "levels/ready_for_mall/kov_ready_for_mall_view.h"

#include <string>

#include "common/feedback.h"
#include "common/globals.h"
#include "common/hand_indication.h"
#include "common/scene_kit.h"
#include "common/setting_panal.h"
#include "levels/ready_for_mall/kov_rfm_burgerview.h"
#include "levels/ready_for_mall/kov_rfm_purse_view.h"

REGISTER_SCENE(KOV_Ready_For_Mall_View);

using namespace eng::a;

namespace {

// Where a sprite is sent when it has done its part: far outside the screen.
constexpr eng::Vec2 kAway{100000000, 100000000};

// May return null, so callers test the result or pass it on to hideHints.
Hand_Indication* hand() { return hnd_ReadyForMall.get(); }

// A design offset (dx, dy) times the design-space factors.
eng::Vec2 offset(eng::Vec2 p, double dx, double dy) { return p + design_pos(dx, dy); }

}  // namespace

bool KOV_Ready_For_Mall_View::init() {
  if (!Layer::init()) return false;
  SceneSkeleton::begin(this);
  hnd_ReadyForMall = SceneSkeleton::addHand(this, 20);
  stn_ReadyForMall = SceneSkeleton::addPanel(this, 20);
  // Three more values mark a step that is half done: 22 while the burger waits to be fed, 44 while
  // dresses are offered, 55 while shoes are offered. They go back to 2, 4 or 5 before
  // Tool_Complete adds 1.
  Tool_Step = 0;

  const float mean = design_mean();
  auto add = [this, mean](const std::string& image, eng::Vec2 pos, int z = 0) {
    return addSprite(this, image, pos, mean, z);
  };

  BG = addBackground(this, "RFM_BG.png");

  // The girl's layers share one canvas and one place.
  const eng::Vec2 girl = design_pos(525, 360);
  Char_Body = add("RFM_character.png", girl);
  Char_Dress = add("RFM_UseDress_0.png", girl);
  // The tag holds the number of the dress being worn, 0 for the starting one; Side_Panel_Event
  // compares it with the tag of the tapped thumbnail.
  Char_Dress->setTag(0);
  Char_Lips = add("RFM_characterLips.png", girl);
  Char_EyeBlink = add("RFM_characterEB.png", girl);
  Char_Shoes = add("RFM_UseShoose_0.png", girl);
  Char_Bag = add("RFM_Char_bag.png", girl);
  // Present from the start at opacity 0, because its box is the drop target in Tool_3_Purse, which
  // then fades it in.
  Char_Bag->setOpacity(0);
  // One blink cycle lasts 2.15 s: hidden for 2.0 s, then shown for 0.15 s.
  Char_EyeBlink->runAction(forever(seq(hide(), delay(2.0f), show(), delay(0.15f))));

  Table_Book = add("RFM_TableBook.png", design_pos(89, 161));
  Burger_Plate = add("RFM_BPLate.png", design_pos(208, 176));
  // Scale 0 lets the plate grow to full size after the burger popup.
  Burger_Plate->setScale(0);
  Burger_Plate->setVisible(false);
  Burger = add("RFM_Burger.png", design_pos(208, 176));
  Burger->setVisible(false);
  Table_Bag = add("RFM_bag.png", design_pos(203, 198));
  Table_Bag->setVisible(false);

  MainPanal_Create();

  // One sprite serves for the glass, the burger and the bag; pickUp changes its texture. With the
  // anchor at the bottom centre, the image stands above the touch point.
  Picked_Object = add("", {0, 0}, 5);
  Picked_Object->setAnchorPoint({0.5f, 0.0f});
  // The drops for steps 1 and 22 test against this sprite's box, and the hints and particles use
  // its position.
  Mouth_Target = add("CloseNormal.png", design_pos(530, 589), -10);
  add("CloseNormal.png", kAway, -10);

  // Has to come after the sprites are made: type 0 reads the position of Table_Book.
  Tool_Indication(0);
  SceneSkeleton::finish(this, {.inputOnAfter = 1.0f, .keyBackAfter = 2.0f});
  return true;
}

// ---- panels -----------------------------------------------------------------------------

void KOV_Ready_For_Mall_View::MainPanal_Create() {
  const float mean = design_mean();
  Sub_Panal = addChild(eng::Sprite::create("RFM_SubPanal.png"));
  Sub_Panal->setPosition(design_pos(816, 293));
  Sub_Panal->setScale(mean);

  Done_Btn = addChild(eng::Sprite::create("DV_Done_Btn.png"));
  Done_Btn->setPosition(design_pos(747, 592));
  Done_Btn->setVisible(false);
  Done_Btn->setScale(0);

  Sub_ScrollView = addChild(eng::ScrollView::create());
  Sub_ScrollView->setViewSize({165, 520});
  Sub_ScrollView->setScrollBarEnabled(false);
  Sub_ScrollView->setBounceEnabled(true);
  Sub_ScrollView->setPosition(design_pos(732, 30));

  // The first thumbnail's height sets the spacing for all six. With a height of 100, for example,
  // the design y values would run 920, 770, 620 and so on down to 170.
  float h = 0;
  for (int i = 0; i < 6; ++i) {
    auto button = eng::Button::create(numbered("RFM_DressThumb_%d.png", i + 1));
    if (i == 0) h = button->getContentSize().height;
    button->setTag(i + 1);
    button->setScale(mean);
    button->addTouchEventListener([this](eng::Button* sender, eng::Button::TouchEventType type) {
      Side_Panel_Event(sender, type);
    });
    Sub_Button[i] = Sub_ScrollView->addChild(button);
  }
  for (int i = 0; i < 6; ++i) {
    Sub_Button[i]->setPosition(design_pos(80, 920 - (h + 50) * i));
  }
  Sub_ScrollView->setInnerContainerSize({165, 1014});

  // The choice panel, its list and the Done button wait 1000 design units to the right until
  // Sub_PanalCome brings them in together.
  const eng::Vec2 park = design_pos(1000, 0);
  // The casts give the braced list a single element type; a range-for cannot deduce one from a mix
  // of Sprite and ScrollView pointers.
  for (eng::Node* node :
       {static_cast<eng::Node*>(Sub_Panal), static_cast<eng::Node*>(Sub_ScrollView),
        static_cast<eng::Node*>(Done_Btn)}) {
    node->setPosition(node->getPosition() + park);
  }

  Main_Panal = addChild(eng::Sprite::create("RFM_MainPanel.png"));
  Main_Panal->setPosition(design_pos(975, 293));
  Main_Panal->setScale(mean);
  const eng::Vec2 pos[] = {{948, 496}, {967, 396}, {965, 304}, {959, 184}, {966, 74}};
  for (int i = 1; i <= 5; ++i) {
    // The place before parking is stored, and MainPanal_Out below moves the sprites but not this
    // array. Tool_Indication relies on that when it works out where the items stand after the
    // slide.
    Main_Panal_Item_Pos[i] = design_pos(pos[i - 1].x, pos[i - 1].y);
    Main_Panal_Item[i] = addChild(eng::Sprite::create(numbered("RFM_MainPanal_Item_%d.png", i)));
    Main_Panal_Item[i]->setPosition(Main_Panal_Item_Pos[i]);
    Main_Panal_Item[i]->setScale(mean);
  }
  MainPanal_Out();
}

// Undoes the parking of 1000 design units except for IPHONEHEIGHT, which stays as a horizontal
// offset. With design_sx() at 1, item 1 goes from x 1948 to 948 + IPHONEHEIGHT. Panel and items
// are separate children of the layer, so they must get the same move and duration to stay
// together.
void KOV_Ready_For_Mall_View::MainPanal_Come() {
  PanalCome_SOUND();
  const eng::Vec2 by{-(1000 * design_sx() - IPHONEHEIGHT), 0};
  Main_Panal->runAction(moveBy(1.0f, by));
  for (int i = 1; i <= 5; ++i) Main_Panal_Item[i]->runAction(moveBy(1.0f, by));
}

void KOV_Ready_For_Mall_View::MainPanal_Out() {
  const eng::Vec2 park = design_pos(1000, 0);
  Main_Panal->setPosition(Main_Panal->getPosition() + park);
  for (int i = 1; i <= 5; ++i) {
    Main_Panal_Item[i]->setPosition(Main_Panal_Item[i]->getPosition() + park);
  }
}

// Opens the choice panel for dresses (step 44) and again for shoes (step 55). The Done button is
// hidden and shrunk again, since it is still showing from the first round, yet it slides along so
// that it is in place when a choice reveals it.
void KOV_Ready_For_Mall_View::Sub_PanalCome() {
  PanalCome_SOUND();
  const eng::Vec2 by{-(1000 * design_sx() - IPHONEHEIGHT), 0};
  Sub_Panal->runAction(moveBy(1.0f, by));
  Sub_ScrollView->runAction(moveBy(1.0f, by));
  Done_Btn->setScale(0);
  Done_Btn->setVisible(false);
  Done_Btn->runAction(moveBy(1.0f, by));
}

void KOV_Ready_For_Mall_View::Sub_PanalOut() {
  PanalOut_SOUND();
  // The exact opposite of the move in Sub_PanalCome, so a round of in and out leaves no drift.
  const eng::Vec2 by{1000 * design_sx() - IPHONEHEIGHT, 0};
  Sub_Panal->runAction(moveBy(0.5f, by));
  // The thumbnails change to shoes only after the slide has ended, so the swap is not seen
  // halfway.
  Sub_ScrollView->runAction(seq(moveBy(0.5f, by), call([this] { Sub_PanalChange(); })));
  Done_Btn->runAction(moveBy(0.5f, by));
}

void KOV_Ready_For_Mall_View::Sub_PanalChange() {
  // Read before loadTextures, so the first time round the spacing still comes from the dress
  // thumbnail. This method also runs after the shoe round, when it loads the same images again.
  const float h = Sub_Button[0]->getContentSize().height;
  for (int i = 0; i < 6; ++i) {
    const std::string image = numbered("RFM_ShoosThumb_%d.png", i + 1);
    Sub_Button[i]->loadTextures(image, image);
    Sub_Button[i]->setPosition(design_pos(80, 760 - (h + 50) * i));
  }
  Sub_ScrollView->setInnerContainerSize({165, 828});
}

// Puts the tapped dress or shoes on the girl. At step 44, thumbnail 3 loads RFM_UseDress_3.png and
// sets the tag to 3; tapping it again loads RFM_UseDress_0.png and sets the tag back to 0. Once
// Done has turned the step into 4 or 5, taps change nothing, even while the panel is still sliding
// out.
void KOV_Ready_For_Mall_View::Side_Panel_Event(eng::Button* sender,
                                               eng::Button::TouchEventType type) {
  if (type != eng::Button::TouchEventType::Ended) return;
  TAP_SOUND();
  const int n = sender->getTag();
  auto wear = [n](eng::Sprite* worn, const char* format, eng::Vec2 sparkle) {
    if (worn->getTag() == n) {
      // The same thumbnail again takes it off.
      worn->setTexture(numbered(format, 0));
      worn->setTag(0);
      return;
    }
    worn->setTexture(numbered(format, n));
    worn->setTag(n);
    if (auto* h = hand()) h->Particle(sparkle, 0.0f, false);
  };
  if (Tool_Step == 55) {
    wear(Char_Shoes, "RFM_UseShoose_%d.png", design_pos(498, 82));
  } else if (Tool_Step == 44) {
    wear(Char_Dress, "RFM_UseDress_%d.png", design_pos(544, 449));
  } else {
    return;
  }
  // The first choice of a round brings up the Done button; later choices find it visible and leave
  // it alone.
  if (!Done_Btn->isVisible()) Done_Btn->runAction(seq(show(), scaleTo(0.3f, design_mean())));
}

// ---- step 0: the book -------------------------------------------------------------------

void KOV_Ready_For_Mall_View::Book_Create() {
  const float mean = design_mean();
  Book_Overlay = addChild(eng::Sprite::create("Common_Tranferent.png"));
  Book_Overlay->setPosition(design_pos(512, 384));
  Book_Overlay->setScale(mean);
  Magazine = addChild(eng::Sprite::create("RFM_Magazin_1.png"));
  Magazine->setPosition(design_pos(512, 355));
  Magazine->setScale(mean);
  for (int i = 0; i < 2; ++i) {
    Magazine_Sticker[i] =
        addChild(eng::Sprite::create(numbered("RFM_Magazin_Sticker_%d.png", i + 1)));
    Magazine_Sticker[i]->setPosition(design_pos(512, 355));
    Magazine_Sticker[i]->setScale(mean);
    Magazine_Sticker[i]->setVisible(false);
  }
}

void KOV_Ready_For_Mall_View::Book_Animation() {
  // Four frames of 0.2 s take 0.8 s, and the stickers appear halfway, at 0.4 s. The second
  // sticker's sequence also carries the end of the step: Book_Complate runs 2.4 s after the start.
  Magazine->runAction(animate(eng::Animation::create(
      {"RFM_Magazin_1.png", "RFM_Magazin_2.png", "RFM_Magazin_3.png", "RFM_Magazin_4.png"}, 0.2f)));
  Magazine_Sticker[0]->runAction(seq(delay(0.4f), show()));
  Magazine_Sticker[1]->runAction(
      seq(delay(0.4f), show(), delay(2.0f), call([this] { Book_Complate(); })));
  if (auto* h = hand()) h->Particle(Magazine->getPosition(), 0.4f, false);
}

void KOV_Ready_For_Mall_View::Book_Complate() {
  Magazine->setVisible(false);
  Book_Overlay->setVisible(false);
  Magazine_Sticker[0]->setVisible(false);
  Magazine_Sticker[1]->setVisible(false);
  Tool_Step = 1;
  MainPanal_Come();
  // Waits for the 1 s slide of the panel. The delay sits on BG so that EndTool can cancel it by
  // stopping the actions of BG.
  BG->runAction(seq(delay(1.0f), call([this] { Tool_Indication(1); })));
}

// ---- hints ------------------------------------------------------------------------------

void KOV_Ready_For_Mall_View::Tool_Indication(int type) {
  Hand_Indication* h = hand();
  if (h) h->HideHand();
  // This block goes by Tool_Step, not by the type passed in. The pulse on the items is cleared
  // first, so that just one of them pulses; step 6 clears them and starts none, and steps 22, 44
  // and 55 leave the items as they are.
  if (Tool_Step >= 1 && Tool_Step <= 6) {
    for (int i = 1; i <= 5; ++i) {
      Main_Panal_Item[i]->stopAllActions();
      Main_Panal_Item[i]->setScale(design_mean());
      // The first hint comes as the panel's slide ends and may cut its last frame: the
      // items stand where the slide brings them.
      Main_Panal_Item[i]->setPosition(Main_Panal_Item_Pos[i] + eng::Vec2{IPHONEHEIGHT, 0});
    }
    if (Tool_Step <= 5) Scale_In_Out(Main_Panal_Item[Tool_Step], 1.0f);
  }
  if (!h) return;
  // Types 1 to 5 fall through to the default: their hint is the pulsing item alone, without a
  // hand.
  switch (type) {
    case 0:
      h->TapEffect(offset(Table_Book->getPosition(), 30, 0), 0.2f, 1.2f, -1, 0);
      break;
    case 6:
      h->TapEffect(offset(Table_Bag->getPosition(), 30, 0), 0.2f, 1.2f, -1, 0);
      break;
    case 10:
      h->TapEffect(design_pos(709, 358), 0.2f, 1.2f, -1, 0);
      break;
    case 22:
      h->TapEffect(offset(Burger->getPosition(), 30, 0), 0.2f, 1.2f, -1, 0);
      break;
    default:
      break;
  }
}

// Shows where to take the thing just picked up: the mouth for the juice and the burger, a spot on
// the girl for the bag. Any other type goes back to the ordinary hint for the current step.
void KOV_Ready_For_Mall_View::Tool_Pick_Indication(int type) {
  Hand_Indication* h = hand();
  if (!h) return;
  hideHints(h);
  if (type == 1 || type == 22) {
    h->TapEffect(offset(Mouth_Target->getPosition(), 0, -10), 0.2f, 1.2f, -1, 90);
  } else if (type == 6) {
    h->TapEffect(design_pos(479, 311), 0.2f, 1.2f, -1, -90);
  } else {
    Tool_Indication(Tool_Step);
  }
}

// ---- touches ----------------------------------------------------------------------------

bool KOV_Ready_For_Mall_View::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  const float mean = design_mean();

  // Opacity serves as a "tapped" flag here: 255 means untouched, 254 already used. This way the
  // book opens one magazine and the magazine starts its animation once, however often they are
  // tapped.
  if (Tool_Step == 0) {
    if (Table_Book->getBoundingBox().containsPoint(Touch_Location) &&
        Table_Book->getOpacity() == 255) {
      TAP_SOUND();
      Tap_Effect(Table_Book, 1.0f);
      Table_Book->setOpacity(254);
      Book_Create();
      Tool_Indication(10);
    } else if (Table_Book->getOpacity() == 254 && Magazine &&
               Magazine->getBoundingBox().containsPoint(Touch_Location) &&
               Magazine->getOpacity() == 255) {
      TAP_SOUND();
      Magazine->setOpacity(254);
      if (auto* h = hand()) h->HideHand();
      Book_Animation();
    }
    return true;
  }

  // Covers the flight home, the drinking and eating, the second after Done and the short wait
  // before the next hint. Without it a touch could start a new pick while a queued call is about
  // to change Tool_Step.
  if (Picked_Object->getNumberOfRunningActions() > 0) return true;

  auto pickUp = [&](const std::string& image, float scale) {
    Is_Picked = true;
    Picked_Object->setAnchorPoint({0.5f, 0.0f});
    Picked_Object->setPosition(Touch_Location);
    Picked_Object->setVisible(true);
    Picked_Object->setTexture(image);
    // A negative scale keeps the current one.
    if (scale >= 0) Picked_Object->setScale(scale);
  };

  // Just the item of the current step is tested, which forces the order from juice to shoes.
  if (Tool_Step >= 1 && Tool_Step <= 5 &&
      Main_Panal_Item[Tool_Step]->getBoundingBox().containsPoint(Touch_Location)) {
    // The bag is on its way to the table after the purse popup: the purse is done.
    if (Tool_Step == 3 && Table_Bag->getNumberOfRunningActions() > 0) return true;
    PICK_SOUND();
    auto& director = eng::Director::get();
    switch (Tool_Step) {
      case 2:
        director.pushScene(eng::TransitionFade::create(0.2f, KOV_RFM_BurgerView::createScene()));
        // Set at once, so the item in the panel cannot open the popup a second time; from here the
        // burger itself is the thing to touch.
        Tool_Step = 22;
        // Queued here; the room stands still while the popup covers it, so the plate and
        // the burger appear once the child is back.
        Burger_Plate->runAction(
            seq(delay(0.4f), show(), scaleTo(0.2f, mean), call([this] { Tool_Indication(22); })));
        if (auto* h = hand()) h->Particle(Burger_Plate->getPosition(), 0.5f, false);
        Burger->runAction(seq(delay(0.6f), show()));
        break;
      case 3:
        director.pushScene(eng::TransitionFade::create(0.2f, KOV_RFM_Purse_View::createScene()));
        // Step 3 stays current until this sequence runs after the popup. It then shows the bag on
        // the table and lets Tool_Complete move on to step 4. No result comes back from the popup,
        // so the room goes on whatever was done there.
        Table_Bag->runAction(seq(delay(0.4f), show(), call([this] { Tool_Complete(); })));
        break;
      case 4:
        Tool_Step = 44;
        Sub_PanalCome();
        break;
      case 5:
        Tool_Step = 55;
        Sub_PanalCome();
        break;
      case 1:
        Tool_Pick_Indication(1);
        Main_Panal_Item[1]->setVisible(false);
        pickUp(numbered("RFM_UseItem_%d.png", Tool_Step), -1);
        break;
    }
    return true;
  }

  if (Tool_Step == 22 && Burger->getBoundingBox().containsPoint(Touch_Location)) {
    PICK_SOUND();
    Tool_Pick_Indication(22);
    Burger->setVisible(false);
    // The scale is set on each pick because Tool_2_Burger ends by shrinking the shared sprite to
    // 0; the bag below sets it for the same reason.
    pickUp("RFM_Burger.png", 0.8f * mean);
    return true;
  }

  if (Tool_Step == 6 && Table_Bag->getBoundingBox().containsPoint(Touch_Location)) {
    PICK_SOUND();
    Tool_Pick_Indication(6);
    Table_Bag->setVisible(false);
    pickUp("RFM_bag.png", mean);
    return true;
  }

  if (Done_Btn->isVisible() && Done_Btn->getBoundingBox().containsPoint(Touch_Location)) {
    // Back to the plain step number, so that Tool_Complete greys the right item and goes on to 5
    // or 6.
    if (Tool_Step == 44) Tool_Step = 4;
    if (Tool_Step == 55) Tool_Step = 5;
    TAP_SOUND();
    Tap_Effect(Done_Btn, 1.0f);
    // The panel needs 0.5 s to leave, so the step ends well after it is gone. Running the wait on
    // Picked_Object also blocks touches, and with them a second tap on Done.
    Picked_Object->runAction(seq(delay(1.0f), call([this] { Tool_Complete(); })));
    Sub_PanalOut();
  }
  return true;
}

void KOV_Ready_For_Mall_View::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  // An accepted drop clears Is_Picked, so further moves of the same finger no longer drag the
  // sprite.
  if (!Is_Picked || Picked_Object->getNumberOfRunningActions() > 0) return;
  Picked_Object->setPosition(Touch_Location);
  if (Tool_Step == 1) Tool_1_JuiceGlass();
  if (Tool_Step == 6) Tool_3_Purse();
  if (Tool_Step == 22) Tool_2_Burger();
}

void KOV_Ready_For_Mall_View::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  Touch_Location = SceneSkeleton::touchPoint(this, touch);
  touchPoint_ = Touch_Location;
  if (!Is_Picked) return;
  EndTool();
  // The flight home takes 0.2 s; at 0.3 s the thing is back in its place and the hint can point to
  // it. Tool_Step is read when the call runs.
  runAction(seq(delay(0.3f), call([this] {
                  hideHints(hand());
                  Tool_Indication(Tool_Step);
                })));
}

// ---- drops ------------------------------------------------------------------------------

void KOV_Ready_For_Mall_View::Tool_1_JuiceGlass() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Mouth_Target->getBoundingBox())) return;
  // Drops a pending return to normal lips from Char_Happy, which would otherwise replace the
  // drinking mouth.
  Char_Lips->stopAllActions();
  Char_Lips->setTexture("RFM_characterLipsDrink.png");
  if (auto* h = hand()) h->HideHand();
  // Cleared before the sequence starts, so lifting the finger does not send the glass home in the
  // middle of the drink.
  Is_Picked = false;
  // JuiceAnimation plays alongside this sequence: five frames of 0.4 s fill the 2.0 s delay. The
  // panel item is still hidden when it gets its new texture, and EndTool then flies the glass
  // back, shows the item and stops the drinking sound. The last 0.4 s outlasts that 0.2 s flight,
  // so Tool_Complete comes 3.1 s after the drop.
  Picked_Object->runAction(
      seq(moveTo(0.2f, design_pos(505, 488)), call([this] { JuiceAnimation(); }),
          call([] { eng::Audio::get().playEffect("drink.mp3", true); }), delay(2.0f),
          call([this] { Main_Panal_Item[1]->setTexture("RFM_MainPanal_Item_1_1.png"); }),
          delay(0.5f), call([this] { Char_Happy(); }), call([this] { EndTool(); }), delay(0.4f),
          call([this] { Tool_Complete(); })));
  if (auto* h = hand()) h->Particle(Mouth_Target->getPosition(), 2.5f, false);
}

void KOV_Ready_For_Mall_View::Tool_2_Burger() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Mouth_Target->getBoundingBox())) return;
  Burger_Plate->setVisible(false);
  // Must change before the sequence reaches EndTool. At 22, EndTool would show the burger on the
  // table again and Tool_Complete would go on to 23 instead of 3.
  Tool_Step = 2;
  if (auto* h = hand()) h->HideHand();
  Is_Picked = false;
  // The burger shrinks to nothing while rising a little, so the flight home that EndTool starts
  // afterwards is not seen.
  Picked_Object->runAction(seq(
      moveTo(0.2f, design_pos(522, 560)), call([] { eng::Audio::get().playEffect("eat.mp3"); }),
      together(scaleTo(1.61f, 0.0f), moveBy(1.61f, design_pos(0, 25))), call([this] { EndTool(); }),
      call([this] { Char_Happy(); }), delay(0.4f), call([this] { Tool_Complete(); })));
  if (auto* h = hand()) h->Particle(Mouth_Target->getPosition(), 2.5f, false);
}

void KOV_Ready_For_Mall_View::Tool_3_Purse() {
  if (!Picked_Object->getBoundingBox().intersectsRect(Char_Bag->getBoundingBox())) return;
  if (auto* h = hand()) h->HideHand();
  Is_Picked = false;
  // The dragged bag is taken away at 0.2 s, the moment the bag on the girl starts to fade in, so
  // one seems to turn into the other. Step 6 is still current when Tool_Complete runs, which opens
  // the end-of-level panel.
  Picked_Object->runAction(
      seq(moveTo(0.2f, design_pos(471, 354)), place(kAway), call([this] { Tool_Complete(); })));
  PanalOut_SOUND();
  Char_Bag->runAction(seq(delay(0.2f), fadeIn(0.2f)));
  if (auto* h = hand()) h->Particle(Char_Bag->getPosition(), 0.3f, false);
}

void KOV_Ready_For_Mall_View::JuiceAnimation() {
  Picked_Object->runAction(animate(
      eng::Animation::create({"RFM_UseItem_1_1.png", "RFM_UseItem_1_2.png", "RFM_UseItem_1_3.png",
                              "RFM_UseItem_1_4.png", "RFM_UseItem_1_5.png"},
                             0.4f)));
}

void KOV_Ready_For_Mall_View::Char_Happy() {
  // Cancels an earlier timer, so the smile lasts its full 2 s.
  Char_Lips->stopAllActions();
  Char_Lips->setTexture("RFM_characterLipsHAppy.png");
  Char_Lips->runAction(seq(delay(2.0f), call([this] { Char_Normal(); })));
}

void KOV_Ready_For_Mall_View::Char_Normal() { Char_Lips->setTexture("RFM_characterLips.png"); }

// Sends the held thing back to where it was taken from, after a missed drop as well as at the end
// of drinking or eating. It leaves Tool_Step alone; moving on is left to Tool_Complete.
void KOV_Ready_For_Mall_View::EndTool() {
  Is_Picked = false;
  hideHints(hand());
  // Cancels the hint queued in Book_Complate if it has not run yet.
  BG->stopAllActions();
  eng::Audio::get().stopAllEffects();
  PanalOut_SOUND();
  eng::Sprite* home = nullptr;
  if (Tool_Step >= 1 && Tool_Step <= 5) home = Main_Panal_Item[Tool_Step];
  if (Tool_Step == 6) home = Table_Bag;
  if (Tool_Step == 22) home = Burger;
  if (!home) return;
  Picked_Object->runAction(seq(easeIn(moveTo(0.2f, home->getPosition()), 0.5f), place(kAway)));
  // Shown just as the 0.2 s flight ends, so the thing is not seen twice.
  home->runAction(seq(delay(0.2f), show()));
}

// ---- end of a step ----------------------------------------------------------------------

void KOV_Ready_For_Mall_View::Tool_Complete() {
  // Closes the current step and must run once for each step, since it adds 1 to whatever Tool_Step
  // holds.
  Is_Picked = false;
  eng::Audio::get().playEffect("character give star.mp3");
  if (Tool_Step >= 1 && Tool_Step <= 5) {
    Main_Panal_Item[Tool_Step]->setVisible(true);
    Main_Panal_Item[Tool_Step]->setColor({200, 200, 200});
    // Item 5 is the last one in the array, so there is nothing to unlock after step 5.
    if (Tool_Step <= 4) {
      if (auto* h = hand())
        h->UnlockParticle(Main_Panal_Item[Tool_Step + 1]->getPosition(), 0.1f, false);
    }
    // The step is read when the hint runs, so the next step's item pulses.
    Picked_Object->runAction(seq(delay(0.1f), call([this] { Tool_Indication(Tool_Step); })));
  }
  if (Tool_Step == 6) {
    if (auto* h = hand()) h->Particle({512, 384}, 0.2f, true);
    if (auto* panel = stn_ReadyForMall.get()) panel->Level_Complatestn();
  }
  // Runs before the hint queued above. After step 5, for example, that hint sees 6: no item pulses
  // and the hand points to the bag on the table.
  Tool_Step += 1;
}
