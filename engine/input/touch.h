// Touches and listeners. A single-touch listener follows one touch at a time: began returns
// true to claim it, and moved, ended and cancelled go to the claimer. Listeners are served
// front-most node first (scene-graph priority); a swallowing listener that claims a touch
// hides it from the listeners behind. A cancelled touch is delivered as cancelled: scenes
// treat it like ended so that nothing stays picked up (a listener without a cancelled
// handler gets it as ended).
//
//   auto l = eng::TouchListener::create();
//   l->setSwallowTouches(false);
//   l->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchesBegan(t, e); };
//   l->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchesMoved(t, e); };
//   l->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchesEnded(t, e); };
//   l->onTouchCancelled = l->onTouchEnded;
//   addTouchListener(l);
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/ptr.h"
#include "engine/base/types.h"

namespace eng {

class Node;

class Touch {
 public:
  int getId() const { return id_; }
  // Engine coordinates: design units, origin bottom left.
  Vec2 getLocation() const;
  Vec2 getPreviousLocation() const;
  Vec2 getStartLocation() const;
  // View coordinates: frame pixels, origin top left.
  Vec2 getLocationInView() const { return view_; }
  Vec2 getPreviousLocationInView() const { return prevView_; }
  void setTouchInfo(int id, Vec2 viewPoint);  // keeps the previous location

 private:
  int id_ = 0;
  Vec2 view_, prevView_, startView_;
  bool started_ = false;
};

class Event {
 public:
  void stopPropagation() { stopped_ = true; }
  bool isStopped() const { return stopped_; }

 private:
  bool stopped_ = false;
};

class TouchListener {
 public:
  static Ptr<TouchListener> create() { return std::make_shared<TouchListener>(); }
  std::function<bool(Touch*, Event*)> onTouchBegan;
  std::function<void(Touch*, Event*)> onTouchMoved;
  std::function<void(Touch*, Event*)> onTouchEnded;
  std::function<void(Touch*, Event*)> onTouchCancelled;
  void setSwallowTouches(bool s) { swallow_ = s; }
  bool isSwallowTouches() const { return swallow_; }
  void setEnabled(bool e) { enabled_ = e; }
  bool isEnabled() const { return enabled_; }
  Node* getOwner() const { return owner_; }

 private:
  friend class Node;
  friend class EventDispatcher;
  bool swallow_ = false, enabled_ = true;
  Node* owner_ = nullptr;
  bool claimed_ = false;
};

// The one global dispatcher. Disabled, it drops every touch and key at once, also in the
// middle of a drag (the claimer gets nothing more for that touch).
class EventDispatcher {
 public:
  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }

  // Platform side: feed one event (view pixels). Delivered to the running scene only.
  void touchBegan(int id, Vec2 view);
  void touchMoved(int id, Vec2 view);
  void touchEnded(int id, Vec2 view);
  void touchCancelled(int id);
  // Any key release: the key listeners of layers with keyboard events on.
  void keyReleased(bool isBack);
  // True while a touch is down (claimed or not).
  bool isTouchActive() const { return active_; }
  // Forget the current touch and its claimers (director reset).
  void reset();

 private:
  struct Claim {
    std::weak_ptr<TouchListener> listener;
    std::weak_ptr<Node> owner;
  };
  enum class Phase { Moved, Ended, Cancelled };
  void deliver(Phase phase);
  bool blocked() const;
  bool enabled_ = true;
  bool active_ = false;
  int touchId_ = 0;
  Touch touch_;
  std::vector<Claim> claims_;
};

}  // namespace eng
