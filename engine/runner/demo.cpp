/*
 * Sets up a small playable scene and the application object that launches it. createScene makes
 * the scene and its layer; init fills the layer with sprites, timers and one touch listener whose
 * callbacks lead to began, moved and ended. holding_ links these three: began sets it when the
 * ball is hit, moved and ended do nothing without it, and ended clears it. The counters live
 * outside the scene, so they go on counting when the next button replaces it.
 */
#include "engine/runner/demo.h"

#include <cstdlib>

#include "engine/action/actions.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/native/native_bridge.h"
#include "engine/runner/registry.h"

namespace {
constexpr const char* kBridge = "org/mallday/ads/AdBridge";
int demo_taps = 0;
int demo_drops = 0;
int demo_frames = 0;
int demo_banner = 0;
bool demo_flag = false;
float demo_values[4] = {0, 0, 0, 0};

void registerDemoGlobals() {
  eng::registry::addGlobal("demo_taps", &demo_taps);
  eng::registry::addGlobal("demo_drops", &demo_drops);
  eng::registry::addGlobal("demo_frames", &demo_frames);
  eng::registry::addGlobal("demo_banner", &demo_banner);
  eng::registry::addGlobal("demo_flag", &demo_flag);
  eng::registry::addGlobal("demo_values", demo_values, 4);
}
}  // namespace

eng::Ptr<eng::Scene> Runner_Demo::createScene() {
  // A local static is initialised once, so the globals are registered on the first call only,
  // although the next button calls createScene again.
  static const bool globalsKnown = (registerDemoGlobals(), true);
  (void)globalsKnown;
  auto scene = eng::Scene::create();
  if (auto layer = eng::createNode<Runner_Demo>()) scene->addChild(layer);
  return scene;
}

bool Runner_Demo::init() {
  using namespace eng::a;
  home_ = {300, 384};
  // Target first: in drawing order it is CloseNormal.png#1, the ball #2.
  target_ = addChild(eng::Sprite::create(kBall), 1);
  target_->setPosition({700, 384});
  target_->setName("target");
  // Half transparent until a drop lands on it; ended fades it to 255.
  target_->setOpacity(128);

  ball_ = addChild(eng::Sprite::create(kBall), 2);
  ball_->setPosition(home_);
  ball_->setName("ball");
  // One pulse takes half a second: 0.25 s up to 1.1 and 0.25 s back to 1.0, repeated without end.
  ball_->runAction(forever(seq(scaleTo(0.25f, 1.1f), scaleTo(0.25f, 1.0f))));

  next_ = addChild(eng::Sprite::create(kNext), 3);
  next_->setPosition({900, 100});
  next_->setName("next");

  label_ = addChild(eng::Label::create("taps 0", "fonts/Marker Felt.ttf", 32), 4);
  label_->setPosition({512, 700});

  schedule("count", [](float) { ++demo_frames; });
  // What the ad service says the banner needs, asked once a second like the game's scenes.
  schedule(
      "banner",
      [](float) {
        auto h = eng::Native::get().callString(kBridge, "bannerHeight", "()Ljava/lang/String;");
        // No answer counts as height 0, and so does text that does not start with a number, for
        // which atoi gives 0.
        demo_banner = h ? std::atoi(h->c_str()) : 0;
      },
      1.0f);

  auto listener = eng::TouchListener::create();
  listener->setSwallowTouches(true);
  listener->onTouchBegan = [this](eng::Touch* t, eng::Event*) { return began(t); };
  listener->onTouchMoved = [this](eng::Touch* t, eng::Event*) { moved(t); };
  listener->onTouchEnded = [this](eng::Touch* t, eng::Event*) { ended(t); };
  listener->onTouchCancelled = listener->onTouchEnded;  // nothing stays held
  addTouchListener(listener);
  setKeyboardEnabled(true);
  // Whatever scene came before may have left input off; the demo takes touches at once.
  eng::Director::get().getEventDispatcher().setEnabled(true);
  return true;
}

bool Runner_Demo::began(eng::Touch* touch) {
  // The touch is brought into the layer's space, the one in which its children are placed.
  eng::Vec2 p = convertToNodeSpace(touch->getLocation());
  if (next_->getBoundingBox().containsPoint(p)) {
    eng::Audio::get().playEffect("button_tap_new.mp3");
    eng::Director::get().replaceScene(eng::TransitionFade::create(0.5f, createScene()));
    // This path leaves holding_ alone, so a press on the button does not start a drag.
    return false;
  }
  if (!ball_->getBoundingBox().containsPoint(p)) return false;
  ++demo_taps;
  label_->setString("taps " + std::to_string(demo_taps));
  eng::Audio::get().playEffect("tap button.mp3");
  holding_ = true;
  return true;
}

void Runner_Demo::moved(eng::Touch* touch) {
  // The ball's position jumps to the finger itself; the offset at which it was grabbed is not
  // kept.
  if (holding_) ball_->setPosition(convertToNodeSpace(touch->getLocation()));
}

void Runner_Demo::ended(eng::Touch*) {
  if (!holding_) return;
  holding_ = false;
  using namespace eng::a;
  // Overlapping boxes are enough for a drop, the ball need not be centred. A cancelled touch comes
  // through here too and is counted the same way.
  if (ball_->getBoundingBox().intersectsRect(target_->getBoundingBox())) {
    ++demo_drops;
    target_->runAction(fadeTo(0.2f, 255));
  }
  ball_->runAction(moveTo(0.3f, home_));
}

void Runner_Demo::onKeyReleased(KeyCode key, eng::Event*) {
  if (key == KeyCode::Back) eng::Director::get().end();
}

namespace eng::runner {

void registerDemo() {
  registry::addScene("Runner_Demo", [] { return Runner_Demo::createScene(); });
}

namespace {
class DemoApp : public Application {
 public:
  bool applicationDidFinishLaunching() override {
    Director& d = Director::get();
    d.setAnimationInterval(1.0f / 60);
    // The scene's positions are given in this 1024 by 768 space, so it is set before the scene is
    // made.
    d.setDesignResolutionSize({1024, 768});
    Size frame = d.getFrameSize();
    log("Framesize.width=%f ,Framesize.height=%f", frame.width, frame.height);
    d.runWithScene(Runner_Demo::createScene());
    return true;
  }
  void applicationDidEnterBackground() override {
    Director::get().stopAnimation();
    Audio::get().pauseBackgroundMusic();
    Audio::get().pauseAllEffects();
  }
  void applicationWillEnterForeground() override {
    Director::get().startAnimation();
    Audio::get().resumeBackgroundMusic();
    Audio::get().resumeAllEffects();
  }
};
}  // namespace

std::unique_ptr<Application> makeDemoApp() { return std::make_unique<DemoApp>(); }

}  // namespace eng::runner
