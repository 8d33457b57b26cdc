/*
 * Builds the row of buttons along the top of a scene and runs what they do, while a touch listener
 * records the latest touch point in the layer's own coordinates. init() creates the buttons, then
 * turns the global event dispatcher off and schedules Touch_Enable() to turn it on again after one
 * second, so these two steps belong together. Next stays hidden until Level_Complatestn() reveals
 * it, and NextAction() then moves the shared level number on and replaces the scene. The menu
 * button pauses sound and the engine before it adds the exit popup.
 */
#include "common/setting_panal.h"

#include "ads/brimlet.h"
#include "common/exit_popup.h"
#include "common/feedback.h"
#include "common/globals.h"
#include "common/loading_ad.h"
#include "common/skeleton.h"
#include "engine/render/texture_cache.h"

eng::Ptr<KOV_Setting_Panal> KOV_Setting_Panal::create() {
  return eng::createNode<KOV_Setting_Panal>();
}

bool KOV_Setting_Panal::init() {
  using namespace eng::a;
  if (!Layer::init()) return false;

  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();

  const float sx = design_sx();
  const float sy = design_sy();
  // The 30 is taken off after scaling, so it is the same for any sy: sy = 1 gives 672, sy = 2
  // gives 1374.
  const float top = 702 * sy - 30;

  auto menuItem =
      eng::MenuItemImage::create("KOV_btn_menu.png", "KOV_btn_menu.png", [this] { levelAction(); });
  menuItem->setScale(sx, sy);
  auto menuMenu = eng::Menu::create({menuItem});
  // IPHONEHEIGHT is subtracted for the two left buttons and added for Next, so a positive value
  // moves them apart, towards the sides.
  menuMenu->setPosition(60 * sx - IPHONEHEIGHT, top);
  menu_ = menuItem.get();
  menuMenu_ = addChild(menuMenu, 0);

  auto moreItem = eng::MenuItemImage::create("KOV_btn_MoreGame.png", "KOV_btn_MoreGame.png",
                                             [this] { MoreAction(); });
  moreItem->setScale(sx, sy);
  auto moreMenu = eng::Menu::create({moreItem});
  moreMenu->setPosition(170 * sx - IPHONEHEIGHT, top);
  more_ = moreItem.get();
  moreMenu_ = addChild(moreMenu, 0);

  auto nextItem =
      eng::MenuItemImage::create("KOV_btn_Next.png", "KOV_btn_Next.png", [this] { NextAction(); });
  nextItem->setScale(sx, sy);
  nextItem->setVisible(false);  // until the level is complete
  // The pulse is a factor of the fitted scale; a plain 0.9 would lose sx and sy.
  nextItem->runAction(forever(seq(scaleTo(0.5f, 0.9f * sx, 0.9f * sy), scaleTo(0.5f, sx, sy))));
  auto nextMenu = eng::Menu::create({nextItem});
  nextMenu->setPosition(964 * sx + IPHONEHEIGHT, top);
  nextMenu->setVisible(true);
  next_ = nextItem.get();
  nextMenu_ = addChild(nextMenu, 0);

  scheduleOnce(
      "KeyBackON", [this] { KeyBackON(); }, 2.0f);

  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(false);
  listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchesBegan(t, e); };
  listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchesMoved(t, e); };
  listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchesEnded(t, e); };
  listener->onTouchCancelled = listener->onTouchEnded;
  addTouchListener(listener);

  // Input is global: this keeps the whole game deaf while the owning scene is being built.
  eng::Director::get().getEventDispatcher().setEnabled(false);
  scheduleOnce(
      "Touch_Enable", [this] { Touch_Enable(); }, 1.0f);
  return true;
}

void KOV_Setting_Panal::levelAction() {
  if (open_check == 0) {
    auto& audio = eng::Audio::get();
    audio.pauseAllEffects();
    audio.pauseBackgroundMusic();
    eng::Director::get().pause();
    addChild(Exit_PopUp_Ad_View::create(), 100);
  }
  BUTTON_TAPSOUND();
}

void KOV_Setting_Panal::MoreAction() {
  BUTTON_TAPSOUND();
  Brimlet::showMoreApps();
}

void KOV_Setting_Panal::NextAction() {
  // Counts up to 6 and stops there: 5 becomes 6 and 6 stays 6, the value for which
  // Level_Complatestn() keeps Next hidden.
  if (isSelectedLevel <= 5) ++isSelectedLevel;
  // Stopping comes first, or it would cut off the tap sound too.
  eng::Audio::get().stopAllEffects();
  BUTTON_TAPSOUND();
  eng::Director::get().replaceScene(Loading_AD::createScene());
}

void KOV_Setting_Panal::Level_Complatestn() {
  DV_isSelectedItem = 1;
  if (isSelectedLevel > 5) return;  // no level after the last one
  next_->setVisible(true);
  nextMenu_->setVisible(true);
  eng::preloadScene("Loading_AD");  // where Next leads
}

void KOV_Setting_Panal::KeyBackON() { setKeyboardEnabled(true); }

void KOV_Setting_Panal::Touch_Enable() {
  setKeyboardEnabled(true);
  eng::Director::get().getEventDispatcher().setEnabled(true);
}

bool KOV_Setting_Panal::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  // Accepting the touch is what brings its moved and ended events to this listener.
  return true;
}

void KOV_Setting_Panal::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

void KOV_Setting_Panal::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}
