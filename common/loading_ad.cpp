/*
 * Shows a progress bar driven by a timer alone, then moves on to the selected level. init lays out
 * the sprites and schedules progressbar_fill_start for 2 s later; that starts the 0.1 s tick of
 * progress_done, which fills the bar and, once it is full, swaps the ads and replaces the scene.
 * Touches are handled alongside and do not change the progress.
 */
#include "common/loading_ad.h"

#include <cstdio>

#include "ads/brimlet.h"
#include "common/feedback.h"
#include "common/globals.h"
#include "common/levels.h"
#include "common/skeleton.h"

namespace {
constexpr const char* kFont = "fonts/Marker Felt.ttf";
}

REGISTER_SCENE(Loading_AD);

eng::Ptr<Loading_AD> Loading_AD::create() { return eng::createNode<Loading_AD>(); }

eng::Ptr<eng::Scene> Loading_AD::createScene() { return SceneSkeleton::createScene<Loading_AD>(); }

std::string Loading_AD::percentText(float percent) {
  // Right-aligned in three characters and a percent sign: "  2%", " 50%", "100%".
  char text[32];
  std::snprintf(text, sizeof text, "%3.0f%%", static_cast<double>(percent));
  return text;
}

bool Loading_AD::init() {
  using namespace eng::a;
  if (!Layer::init()) return false;
  winSize_ = eng::Director::get().getWinSize();
  fx_ = winSize_.width / 1024;
  fy_ = winSize_.height / 768;
  const float mean = (fx_ + fy_) / 2;

  // progress_done reverses this pair at the end: it hides the rectangle and shows a banner at the
  // top.
  Brimlet::hideBannerAds();
  Brimlet::showRectangleBanner(static_cast<Brimlet::rectangleBannerPostion>(4));

  auto background = eng::Sprite::create("KOV_MS_BG.png");
  background->setPosition(512 * fx_, 384 * fy_);
  background->setScale(mean);
  background_ = addChild(background, 0);

  auto barBack = eng::Sprite::create("V1_Progress_Back.png");
  barBack->setPosition(-512 * fx_, 149 * fy_);
  barBack->setScale(mean);
  // The bar's back slides in from beyond the left edge. The 1.0 s delay and 0.5 s move put it in
  // place at 1.5 s, before the fill starts at 2 s.
  barBack->runAction(seq(delay(1.0f), elasticInOut(moveTo(0.5f, {512 * fx_, 149 * fy_}), 0.3f)));
  barBack_ = addChild(barBack, 0);

  auto bar = eng::ProgressTimer::create(eng::Sprite::create("V1_Progress_Front.png"));
  bar->setPosition(512 * fx_, 150 * fy_);
  bar->setMidpoint({0, 1});
  bar->setBarChangeRate({1, 0});  // grows from the left edge, horizontally only
  bar->setPercentage(0);
  bar->setScale(mean);
  bar_ = addChild(bar, 0);

  auto more = eng::Sprite::create("Exit_More_Button.png");
  more->setPosition(1200 * fx_, 135 * fy_);
  more->setScale(mean);
  more->runAction(backOut(moveTo(0.2f, {879 * fx_, 135 * fy_})));
  more_ = addChild(more, 0);

  auto barFront = eng::Sprite::create("V1_Progress_Front.png");
  barFront->setPosition(1200 * fx_, 390 * fy_ - 60);
  barFront->setScale(mean);
  // Not part of the bar: it stands off to the right and is kept hidden, so that no stub of
  // it shows at the screen's edge.
  barFront->setVisible(false);
  barFront_ = addChild(barFront, 0);

  auto percent = eng::Label::create("0%", kFont, 40);
  percent->setTextColor({255, 255, 255, 255});
  // The 30 is not scaled with the window: the label's x is 674 when fx_ is 1 and 1378 when fx_ is
  // 2.
  percent->setPosition(704 * fx_ - 30, 70.800163f * fy_);
  percent->setScale(mean);
  percent->setVisible(false);
  percent_ = addChild(percent, 0);

  auto loading = eng::Label::create("Loading....", kFont, 50);
  loading->setTextColor({255, 255, 255, 255});
  loading->setPosition(534.535217f * fx_ - 30, 70.400169f * fy_);
  loading->setScale(mean);
  loading->setVisible(false);
  loading_ = addChild(loading, 0);

  scheduleOnce(
      "progressbar_fill_start", [this] { progressbar_fill_start(0); }, 2.0f);

  // Input is left as it is; the back key does nothing here (no keyboard events).
  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(false);
  listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
  listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
  listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
  listener->onTouchCancelled = listener->onTouchEnded;
  addTouchListener(listener);
  return true;
}

void Loading_AD::progressbar_fill_start(float) {
  loading_->setVisible(true);
  // The name is the key that progress_done passes to unschedule, so the two strings must match.
  schedule(
      "progress_done", [this](float dt) { progress_done(dt); }, 0.1f);
}

void Loading_AD::progress_done(float) {
  // Each tick adds 2, so the 50th sets 100 and still returns here, which leaves the full bar on
  // screen for one more tick. The 51st, about 5.1 s after the fill began, goes on to the finish.
  if (bar_->getPercentage() < 100) {
    percent_->setVisible(true);
    bar_->setPercentage(bar_->getPercentage() + 2);
    percent_->setString(percentText(bar_->getPercentage()));
    return;
  }
  percent_->setVisible(false);
  loading_->setVisible(false);
  // Ends the tick so that the finish runs once. Without this, a level with no scene would leave
  // the screen up and ask for the ads again every 0.1 s.
  unschedule("progress_done");
  eng::Audio::get().stopAllEffects();
  Brimlet::hideRectangleBanner();
  Brimlet::showBannerAdsTop();
  Brimlet::showInterstitialAds();
  // A level that is not part of the game starts nothing; the screen stays.
  if (auto scene = createLevelScene(isSelectedLevel)) eng::Director::get().replaceScene(scene);
}

bool Loading_AD::onTouchBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  // The box is taken at the button's present position, so it follows the slide-in. The page opens
  // on touch down, not on release.
  if (more_->getBoundingBox().containsPoint(touchPoint_)) {
    TAP_SOUND();
    Brimlet::showMoreApps();
  }
  if (barFront_->getBoundingBox().containsPoint(touchPoint_)) TAP_SOUND();
  // Returning true claims the touch, which is what makes its move and end events arrive.
  return true;
}

void Loading_AD::onTouchMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}

void Loading_AD::onTouchEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
}
