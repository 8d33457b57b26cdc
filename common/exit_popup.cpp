#include "common/exit_popup.h"

#include "ads/brimlet.h"
#include "common/globals.h"
#include "common/skeleton.h"
#include "engine/render/texture_cache.h"
#include "menus/level_screen.h"

namespace {

constexpr eng::Vec2 kPark{10000, 10000};

// Yes leaves the level for the street. A popup scene pushed over a level's main scene
// would otherwise leave that paused scene behind on the stack, so the whole stack goes.
void leaveForStreet() {
  auto street = Level_screen_L::createScene();
  auto& director = eng::Director::get();
  for (size_t n = director.getSceneStack().size(); n > 1; --n) director.popScene();
  director.replaceScene(street);
}

}  // namespace

eng::Ptr<Exit_PopUp_Ad_View> Exit_PopUp_Ad_View::create() {
  return eng::createNode<Exit_PopUp_Ad_View>();
}

bool Exit_PopUp_Ad_View::init() {
  if (!Layer::init()) return false;
  winSize_ = eng::Director::get().getWinSize();
  fx_ = winSize_.width / 1024;
  fy_ = winSize_.height / 768;

  open_check = 1;
  eng::preloadScene("Level_screen_L");  // Yes leads there: decoded while the child decides

  Brimlet::hideBannerAds();
  Brimlet::showRectangleBanner(static_cast<Brimlet::rectangleBannerPostion>(4));

  // Drawn (and hit) above everything of the scene, whatever the popup's parent is.
  auto widget = [this](const char* file, eng::Vec2 position) {
    auto button = eng::Button::create(file, file);
    button->setPosition(position);
    button->setGlobalZOrder(1.0f);
    return addChild(button, 100);
  };
  dark_ = widget("Exit_Black_Screen.png", {winSize_.width / 2, winSize_.height / 2});
  text_ = widget("Exit_Text_panel.png", {512 * fx_, 130 * fy_ - 50});
  yes_ = widget("Exit_Yes_Button.png", {970 * fx_, 600 * fy_});
  no_ = widget("Exit_No_Button.png", {970 * fx_, 450 * fy_});
  more_ = widget("Exit_More_Button.png", {970 * fx_, 300 * fy_});

  using std::placeholders::_1;
  using std::placeholders::_2;
  dark_->addTouchEventListener(std::bind(&Exit_PopUp_Ad_View::touchEvent, this, _1, _2));
  yes_->addTouchEventListener(std::bind(&Exit_PopUp_Ad_View::Yes_touchEvent, this, _1, _2));
  no_->addTouchEventListener(std::bind(&Exit_PopUp_Ad_View::No_touchEvent, this, _1, _2));
  more_->addTouchEventListener(std::bind(&Exit_PopUp_Ad_View::More_touchEvent, this, _1, _2));

  // While open, the popup keeps every touch from the paused scene below, not only those on
  // its dark screen: on a wide screen the squeezed layer leaves the edges uncovered, and a
  // scene touched there could switch input off for an animation that cannot run while
  // paused, leaving a popup nobody can answer. Closed, it lets all touches through.
  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(true);
  listener_ = listener.get();
  listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
  listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
  listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
  listener->onTouchCancelled = listener->onTouchEnded;
  addTouchListener(listener);
  return true;
}

void Exit_PopUp_Ad_View::touchEvent(eng::Button*, TouchEventType) {}

void Exit_PopUp_Ad_View::Yes_touchEvent(eng::Button*, TouchEventType type) {
  if (type != TouchEventType::Began) return;
  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();
  open_check = 0;
  auto& audio = eng::Audio::get();
  audio.stopAllEffects();
  eng::Director::get().resume();
  audio.resumeBackgroundMusic();
  audio.playEffect("button_tap_new.mp3");
  leaveForStreet();
}

void Exit_PopUp_Ad_View::No_touchEvent(eng::Button*, TouchEventType type) {
  if (type != TouchEventType::Began) return;
  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();
  open_check = 0;
  auto& audio = eng::Audio::get();
  audio.resumeAllEffects();
  audio.resumeBackgroundMusic();
  eng::Director::get().resume();
  // The popup stays a child of the scene, out of sight.
  for (eng::Button* button : {dark_, yes_, no_, more_, text_}) button->setPosition(kPark);
  listener_->setSwallowTouches(false);
}

void Exit_PopUp_Ad_View::More_touchEvent(eng::Button*, TouchEventType type) {
  if (type != TouchEventType::Began) return;
  eng::Audio::get().playEffect("button_tap_new.mp3");
  Brimlet::showMoreApps();
}

bool Exit_PopUp_Ad_View::onTouchBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  return true;
}

void Exit_PopUp_Ad_View::onTouchMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

void Exit_PopUp_Ad_View::onTouchEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}
