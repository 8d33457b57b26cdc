// The skeleton every scene repeats, written once. A scene's init() reads:
//
//   bool KOV_Dresssup_View::init() {
//     if (!Layer::init()) return false;
//     SceneSkeleton::begin(this);                       // banner room, once a second
//     DV_Hand = SceneSkeleton::addHand(this, 10);       // guide-hand layer at z 10
//     DV_Setting = SceneSkeleton::addPanel(this, 10);   // settings panel at z 10
//     ... the scene's own sprites ...
//     SceneSkeleton::finish(this, {.inputOnAfter = 1.0f});
//     return true;
//   }
//
// and its header declares the members the skeleton calls through SCENE_SKELETON_MEMBERS.
#pragma once
#include <typeinfo>

#include "common/globals.h"
#include "engine/engine.h"

class Hand_Indication;
class KOV_Setting_Panal;

struct SkeletonOptions {
  // Seconds until the scene's own Touch_Enable; negative: the scene schedules none (its
  // settings panel switches input on after 1 s).
  float inputOnAfter = 1.0f;
  // Switch input off at the end of init (all but the cashier).
  bool disableInput = true;
  // Touch_Enable/Touch_Disable also switch the layer's keyboard events.
  bool withKeyboard = true;
  // Squeeze the layer horizontally by IPHONESCALE about x = 512.
  bool squeeze = true;
  // Seconds until KeyBackOn (keyboard events on).
  float keyBackAfter = 2.0f;
};

namespace SceneSkeleton {

// Starts decoding the images and sound effects of the scenes that may follow `scene` (a
// class name).
void preloadNextScenes(const std::string& scene);
// Starts decoding the images scene class `type` shows at its start that are not decoded
// yet, on the worker threads, while its init asks for them one by one, and the sound
// effects its code plays.
void preloadOwnImages(const std::type_info& type);

// createScene(): a new scene holding one T made by create(); a T whose init fails is
// discarded and the scene stays empty. Its images are decoded side by side, and while it
// plays the images of the scenes that may follow it are decoded ahead.
template <class T>
eng::Ptr<eng::Scene> createScene() {
  preloadOwnImages(typeid(T));
  auto scene = eng::Scene::create();
  if (auto layer = eng::createNode<T>()) {
    preloadNextScenes(layer->gameClassName());
    scene->addChild(layer);
  }
  return scene;
}

// Banner room: GetBannerHeight now and once a second for as long as the layer runs.
void begin(eng::Layer* layer);
// A new guide-hand layer added at z; returns a handle for the scene's global.
eng::Handle<Hand_Indication> addHand(eng::Layer* layer, int z);
// A new settings panel added at z.
eng::Handle<KOV_Setting_Panal> addPanel(eng::Layer* layer, int z);
// Steps 6 to 9: squeeze, KeyBackOn later, the single-touch listener calling the layer's
// onTouchesBegan/Moved/Ended (a cancelled touch counts as ended), the input lock.
// T must have the members of SCENE_SKELETON_MEMBERS.
template <class T>
void finish(T* layer, const SkeletonOptions& options = {});

// Input switch of the skeleton (the global event dispatcher, and the layer's keyboard
// events when `withKeyboard`).
void touchEnable(eng::Layer* layer, bool withKeyboard);
void touchDisable(eng::Layer* layer, bool withKeyboard);
// The back key of mini-game scenes and popups: pause sounds and the engine, open the exit
// popup over `layer` (nothing while one is open, or while a finger is on the screen).
void openExitPopup(eng::Layer* layer);
// The touch point in the layer's own (design) coordinates.
eng::Vec2 touchPoint(eng::Layer* layer, eng::Touch* touch);
// Scale_Action of the market and bottle scenes.
void scaleAction(float delay, int times, eng::Node* node, float duration, float scale,
                 bool withSound);

// Details of finish(), shared by every T.
void finishLayer(eng::Layer* layer, const SkeletonOptions& options,
                 std::function<bool(eng::Touch*, eng::Event*)> began,
                 std::function<void(eng::Touch*, eng::Event*)> moved,
                 std::function<void(eng::Touch*, eng::Event*)> ended,
                 std::function<void()> keyBackOn, std::function<void()> touchEnable);

template <class T>
void finish(T* layer, const SkeletonOptions& options) {
  finishLayer(
      layer, options, [layer](eng::Touch* t, eng::Event* e) { return layer->onTouchesBegan(t, e); },
      [layer](eng::Touch* t, eng::Event* e) { layer->onTouchesMoved(t, e); },
      [layer](eng::Touch* t, eng::Event* e) { layer->onTouchesEnded(t, e); },
      [layer] { layer->KeyBackOn(); }, [layer] { layer->Touch_Enable(); });
}

}  // namespace SceneSkeleton

// The members every mini-game scene declares (Touch_Disable/Enable, KeyBackOn, the touch
// callbacks, the back key). Put in the class body; define the callbacks in the .cpp.
#define SCENE_SKELETON_MEMBERS(Class, withKeyboard)                                         \
 public:                                                                                    \
  static eng::Ptr<eng::Scene> createScene() { return SceneSkeleton::createScene<Class>(); } \
  void KeyBackOn() { setKeyboardEnabled(true); }                                            \
  void KeyBackON() { KeyBackOn(); }                                                         \
  void Touch_Enable() { SceneSkeleton::touchEnable(this, withKeyboard); }                   \
  void Touch_Disable() { SceneSkeleton::touchDisable(this, withKeyboard); }                 \
  void onKeyReleased(eng::Layer::KeyCode, eng::Event*) override {                           \
    SceneSkeleton::openExitPopup(this);                                                     \
  }                                                                                         \
  virtual bool onTouchesBegan(eng::Touch* touch, eng::Event* event);                        \
  virtual void onTouchesMoved(eng::Touch* touch, eng::Event* event);                        \
  virtual void onTouchesEnded(eng::Touch* touch, eng::Event* event);                        \
  eng::Vec2 touchPoint_;

// Makes a scene class known by name (the runner's `goto`, the level table of the street and
// the loading screen). Put once in the scene's .cpp: REGISTER_SCENE(KOV_Spa_View)
#define REGISTER_SCENE(Class)                                             \
  static const bool registered_##Class = [] {                             \
    eng::registry::addScene(#Class, [] { return Class::createScene(); }); \
    return true;                                                          \
  }()
