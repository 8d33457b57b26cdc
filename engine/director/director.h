// Director: the frame loop and the scene stack.
//
//   auto& d = eng::Director::get();
//   d.runWithScene(KOV_Main_Screen::createScene());
//   d.replaceScene(eng::TransitionFade::create(1.0f, Level_screen_L::createScene()));
//   d.pushScene(popup);  d.popScene();
//   d.pause();           // timers and actions stop; drawing and input go on
//   d.getEventDispatcher().setEnabled(false);
//
// A scene covered by a pushed scene is paused (timers, actions, touch and key listeners)
// until it is on top again, independently of pause(). One frame's time step is clamped to
// at most 1/30 s. During a transition the outgoing scene runs on until the fade ends; input
// is blocked by the transition and afterwards restored to its earlier state.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/types.h"
#include "engine/input/touch.h"
#include "engine/node/node.h"

namespace eng {

class Renderer;
class AudioEngine;
class KeyValueStore;

class Director {
 public:
  static Director& get();

  // ---- display ----
  void setFrameSize(Size pixels);  // the device frame (view) in pixels
  Size getFrameSize() const { return frame_; }
  // Design resolution with the exact-fit policy (stretched to fill the frame).
  void setDesignResolutionSize(Size design);
  Size getDesignResolutionSize() const { return design_; }
  // The logical window size (= the design size).
  Size getWinSize() const { return design_; }
  Vec2 getVisibleOrigin() const { return {0, 0}; }
  void setAnimationInterval(float seconds) { interval_ = seconds; }
  float getAnimationInterval() const { return interval_; }
  void setDisplayStats(bool) {}
  void setProjection2D() {}
  Vec2 convertToGL(Vec2 view) const;  // view pixels, top-left -> design, bottom-left
  Vec2 convertToUI(Vec2 gl) const;    // and back

  // ---- scenes ----
  void runWithScene(const Ptr<Scene>& scene);
  void replaceScene(const Ptr<Scene>& scene);  // a transition scene is a Scene too
  void pushScene(const Ptr<Scene>& scene);
  void popScene();
  Scene* getRunningScene() const;
  const std::vector<Ptr<Scene>>& getSceneStack() const { return stack_; }
  bool isInTransition() const;

  void pause();
  void resume();
  bool isPaused() const { return paused_; }
  void stopAnimation();   // background: the frame loop stops
  void startAnimation();  // foreground
  bool isAnimating() const { return animating_; }
  void end();  // quit at the end of this frame
  bool hasEnded() const { return ended_; }

  EventDispatcher& getEventDispatcher() { return dispatcher_; }

  // ---- frame loop (platform side) ----
  // Advances game time by dt (clamped to 1/30 s) and runs timers, actions, built-in steps.
  void tick(float dt);
  // Draws the running scene (and a transition) through the renderer.
  void drawFrame();
  float getTotalTime() const { return static_cast<float>(time_); }
  unsigned long getFrameCount() const { return frames_; }

  // ---- services (set by the platform at start-up) ----
  void setRenderer(Renderer* r) { renderer_ = r; }
  Renderer* getRenderer() const { return renderer_; }
  // Folder asset names are resolved against ("" = current folder).
  void setAssetRoot(const std::string& dir) { assetRoot_ = dir; }
  std::string fullPath(const std::string& asset) const;

  // Back to a fresh state (unit tests). The renderer and the asset root are kept.
  void reset();

  // Engine use: scene changes and the freeing of removed nodes wait while a frame step or
  // an event is being handled; they happen when the outermost busy section ends (at once
  // when nothing is busy).
  void enterBusy() { ++busy_; }
  void leaveBusy();
  bool isBusy() const { return busy_ > 0; }

 private:
  friend class Node;
  friend class EventDispatcher;
  Director() = default;
  enum class Op { Replace, Push, Pop };
  struct Pending {
    Op op;
    Ptr<Scene> scene;
  };
  void keepAlive(Ptr<Node> node) { graveyard_.push_back(std::move(node)); }
  void apply(const Pending& p);
  void startTransition(const Ptr<Scene>& transition, bool pushed);
  void finishTransition();
  int busy_ = 0;
  std::vector<Ptr<Node>> graveyard_;
  std::vector<Pending> pending_;
  Size frame_{1024, 768}, design_{1024, 768};
  float interval_ = 1.0f / 60;
  std::vector<Ptr<Scene>> stack_;
  bool paused_ = false, animating_ = true, ended_ = false;
  double time_ = 0;
  unsigned long frames_ = 0;
  EventDispatcher dispatcher_;
  Renderer* renderer_ = nullptr;
  std::string assetRoot_;
};

// Transitions: scenes that show the outgoing scene fading out and the incoming in.
class TransitionScene : public Scene {
 public:
  const char* typeName() const override { return "TransitionScene"; }
  Scene* getInScene() const { return in_.get(); }
  Scene* getOutScene() const { return out_.get(); }
  float getDuration() const { return duration_; }
  // 0 at the start, 1 when the fade is over.
  float getProgress() const;
  // Draws both scenes as the fade shows them at the current progress.
  virtual void drawTransition(Renderer& renderer) = 0;

 protected:
  friend class Director;
  Ptr<Scene> in_, out_;
  float duration_ = 0;
  float elapsed_ = 0;
  bool pushed_ = false;
};
class TransitionFade : public TransitionScene {
 public:
  // Through a colour (default black) over `duration` seconds.
  static Ptr<TransitionFade> create(float duration, const Ptr<Scene>& scene,
                                    Color3B color = Color3B::BLACK);
  const char* typeName() const override { return "TransitionFade"; }
  void drawTransition(Renderer& renderer) override;

 private:
  Color3B color_;
};
class TransitionFadeTR : public TransitionScene {
 public:
  // Tiles fade from the top-right corner.
  static Ptr<TransitionFadeTR> create(float duration, const Ptr<Scene>& scene);
  const char* typeName() const override { return "TransitionFadeTR"; }
  void drawTransition(Renderer& renderer) override;
};

}  // namespace eng
