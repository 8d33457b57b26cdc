#include "common/skeleton.h"

#include "app/game_app.h"
#include "common/exit_popup.h"
#include "common/feedback.h"
#include "common/hand_indication.h"
#include "common/setting_panal.h"

namespace SceneSkeleton {

void begin(eng::Layer* layer) {
  using namespace eng::a;
  GetBannerHeight(layer);
  // The action lives and dies with the layer, so the raw pointer cannot outlive it.
  layer->runAction(forever(seq(delay(1.0f), call([layer] { GetBannerHeight(layer); }))));
}

eng::Handle<Hand_Indication> addHand(eng::Layer* layer, int z) {
  auto hand = Hand_Indication::create();
  layer->addChild(hand, z);
  return hand;
}

eng::Handle<KOV_Setting_Panal> addPanel(eng::Layer* layer, int z) {
  auto panel = KOV_Setting_Panal::create();
  layer->addChild(panel, z);
  return panel;
}

void finishLayer(eng::Layer* layer, const SkeletonOptions& options,
                 std::function<bool(eng::Touch*, eng::Event*)> began,
                 std::function<void(eng::Touch*, eng::Event*)> moved,
                 std::function<void(eng::Touch*, eng::Event*)> ended,
                 std::function<void()> keyBackOn, std::function<void()> touchEnable) {
  // The layer scales about its anchor, the centre of the design area, so the squeeze keeps
  // the content centred on x = 512.
  if (options.squeeze) layer->setScaleX(IPHONESCALE);

  layer->scheduleOnce("KeyBackOn", std::move(keyBackOn), options.keyBackAfter);

  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(false);
  listener->onTouchBegan = std::move(began);
  listener->onTouchMoved = std::move(moved);
  listener->onTouchEnded = std::move(ended);
  // A cancelled touch ends like a lifted finger, so nothing stays picked up.
  listener->onTouchCancelled = listener->onTouchEnded;
  layer->addTouchListener(listener);

  if (options.disableInput) eng::Director::get().getEventDispatcher().setEnabled(false);
  if (options.inputOnAfter >= 0) {
    layer->scheduleOnce("Touch_Enable", std::move(touchEnable), options.inputOnAfter);
  }
}

void touchEnable(eng::Layer* layer, bool withKeyboard) {
  eng::Director::get().getEventDispatcher().setEnabled(true);
  if (withKeyboard && layer) layer->setKeyboardEnabled(true);
}

void touchDisable(eng::Layer* layer, bool withKeyboard) {
  eng::Director::get().getEventDispatcher().setEnabled(false);
  if (withKeyboard && layer) layer->setKeyboardEnabled(false);
}

void openExitPopup(eng::Layer* layer) {
  if (!layer || open_check != 0) return;  // one popup at a time
  // Not while a finger is on the screen: the scene would get the end of that touch while
  // paused, and a scene that switches input off for the animation it starts then (a tool
  // flying back to its slot) would leave a popup nobody can answer.
  if (eng::Director::get().getEventDispatcher().isTouchActive()) return;
  auto& audio = eng::Audio::get();
  audio.pauseAllEffects();
  audio.pauseBackgroundMusic();
  eng::Director::get().pause();
  layer->addChild(Exit_PopUp_Ad_View::create(), 100);
}

eng::Vec2 touchPoint(eng::Layer* layer, eng::Touch* touch) {
  const eng::Vec2 gl = eng::Director::get().convertToGL(touch->getLocationInView());
  return layer ? layer->convertToNodeSpace(gl) : gl;
}

void scaleAction(float wait, int times, eng::Node* node, float duration, float scale,
                 bool withSound) {
  using namespace eng::a;
  if (!node) return;
  const float low = static_cast<float>(static_cast<double>(scale) - 0.1);
  node->runAction(
      seq(delay(wait), call([withSound] {
            if (withSound) TAP_SOUND();
          }),
          repeat(seq(easeIn(scaleTo(duration, low), 1.0f), easeIn(scaleTo(duration, scale), 1.0f)),
                 static_cast<unsigned>(times))));
}

}  // namespace SceneSkeleton
