// Touches and the event dispatcher: single-touch listeners by scene-graph priority, key
// releases to layers with keyboard events on, and the global enable switch.
#include "engine/input/touch.h"

#include <algorithm>

#include "engine/director/director.h"
#include "engine/node/node.h"

namespace eng {

// ---------------------------------------------------------------- Touch

Vec2 Touch::getLocation() const { return Director::get().convertToGL(view_); }
// Points are stored in view pixels and converted on each call, so the result follows the
// director's current frame and design sizes.
Vec2 Touch::getPreviousLocation() const { return Director::get().convertToGL(prevView_); }
Vec2 Touch::getStartLocation() const { return Director::get().convertToGL(startView_); }

// The first call sets start, previous and current to the same point; later calls shift current
// into previous. A new touch therefore needs a fresh Touch object, as touchBegan() makes.
void Touch::setTouchInfo(int id, Vec2 viewPoint) {
  id_ = id;
  if (!started_) {
    started_ = true;
    startView_ = prevView_ = view_ = viewPoint;
    return;
  }
  prevView_ = view_;
  view_ = viewPoint;
}

// ---------------------------------------------------------------- traversal

namespace {

// Front-most first: the reverse of the drawing order.
std::vector<Node*> frontToBack(Scene* scene) {
  auto nodes = drawingOrder(scene, false);
  return {nodes.rbegin(), nodes.rend()};
}

// A node gets input while it is in the scene on top of the stack, and no transition runs.
bool reachable(Node* node) {
  if (!node || !node->isRunning()) return false;
  auto& d = Director::get();
  if (d.isInTransition()) return false;
  Scene* s = node->getScene();
  return s && s == d.getRunningScene() && !s->isCovered();
}

// Keeps the director from changing scenes or freeing nodes while a handler runs.
struct BusyScope {
  BusyScope() { Director::get().enterBusy(); }
  ~BusyScope() { Director::get().leaveBusy(); }
};

}  // namespace

// ---------------------------------------------------------------- dispatcher

void EventDispatcher::setEnabled(bool enabled) {
  enabled_ = enabled;
  // Switching off drops the touch under way: its claimers get nothing more for it.
  if (!enabled) claims_.clear();
}

// Leaves the enabled switch as it is.
void EventDispatcher::reset() {
  active_ = false;
  claims_.clear();
  touch_ = Touch();
}

bool EventDispatcher::blocked() const {
  auto& d = Director::get();
  return d.isInTransition() || d.getRunningScene() == nullptr;
}

void EventDispatcher::touchBegan(int id, Vec2 view) {
  if (active_ && id != touchId_) return;  // one touch at a time
  // The touch is tracked even when input is off or blocked, but gets no claimers. Switching input
  // on halfway through therefore delivers nothing for it.
  active_ = true;
  touchId_ = id;
  touch_ = Touch();
  touch_.setTouchInfo(id, view);
  claims_.clear();
  if (!enabled_ || blocked()) return;

  struct Candidate {
    std::weak_ptr<TouchListener> listener;
    std::weak_ptr<Node> owner;
  };
  // Candidates are collected before any handler runs, as weak references, because a handler may
  // remove nodes or listeners that are still to come.
  std::vector<Candidate> candidates;
  for (Node* n : frontToBack(Director::get().getRunningScene()))
    for (auto& l : n->listeners_) candidates.push_back({l, n->weak_from_this()});

  BusyScope busy;
  for (auto& c : candidates) {
    if (!enabled_) break;
    auto l = c.listener.lock();
    auto owner = c.owner.lock();
    // Skips a listener that was freed, or whose owner has changed, since the list was made.
    if (!l || !owner || owner.get() != l->getOwner()) continue;
    if (!l->isEnabled() || !l->onTouchBegan || !reachable(owner.get())) continue;
    Event ev;
    if (!l->onTouchBegan(&touch_, &ev)) continue;
    // A handler that switches input off has just had the claims cleared; adding its own now would
    // bring one back.
    if (!enabled_) break;
    claims_.push_back({l, c.owner});
    // Reached only after a claim: a listener that returns false cannot hide the touch, whether by
    // swallowing or by stopping the event.
    if (l->isSwallowTouches() || ev.isStopped()) break;
  }
}

void EventDispatcher::deliver(Phase phase) {
  if (!enabled_ || blocked()) {
    // Claims are dropped for good, so a drag interrupted by a transition does not resume after it.
    claims_.clear();
    return;
  }
  // Works on a copy, since a handler calling setEnabled(false) clears claims_ during the loop.
  auto claims = claims_;
  BusyScope busy;
  for (auto& c : claims) {
    if (!enabled_) break;
    auto l = c.listener.lock();
    auto owner = c.owner.lock();
    if (!l || !owner || owner.get() != l->getOwner()) continue;
    if (!l->isEnabled() || !reachable(owner.get())) continue;
    Event ev;
    switch (phase) {
      case Phase::Moved:
        if (l->onTouchMoved) l->onTouchMoved(&touch_, &ev);
        break;
      case Phase::Ended:
        if (l->onTouchEnded) l->onTouchEnded(&touch_, &ev);
        break;
      case Phase::Cancelled:
        if (l->onTouchCancelled)
          l->onTouchCancelled(&touch_, &ev);
        else if (l->onTouchEnded)
          l->onTouchEnded(&touch_, &ev);
        break;
    }
  }
}

void EventDispatcher::touchMoved(int id, Vec2 view) {
  if (!active_ || id != touchId_) return;
  touch_.setTouchInfo(id, view);
  deliver(Phase::Moved);
}

void EventDispatcher::touchEnded(int id, Vec2 view) {
  if (!active_ || id != touchId_) return;
  touch_.setTouchInfo(id, view);
  // The touch stays active until its handlers have run, so isTouchActive() is still true inside
  // them.
  deliver(Phase::Ended);
  active_ = false;
  claims_.clear();
}

void EventDispatcher::touchCancelled(int id) {
  if (!active_ || id != touchId_) return;
  // A cancel brings no position, so handlers see the last one reported.
  deliver(Phase::Cancelled);
  active_ = false;
  claims_.clear();
}

void EventDispatcher::keyReleased(bool isBack) {
  if (!enabled_ || blocked()) return;
  // Layers are gathered first and held weakly; each is checked again before its call, because an
  // earlier handler may have removed it or turned its keyboard events off.
  std::vector<std::weak_ptr<Node>> layers;
  for (Node* n : frontToBack(Director::get().getRunningScene()))
    if (auto* layer = dynamic_cast<Layer*>(n); layer && layer->isKeyboardEnabled())
      layers.push_back(n->weak_from_this());
  BusyScope busy;
  for (auto& w : layers) {
    if (!enabled_) break;
    auto n = w.lock();
    // Only layers were collected, so the static cast fits; a freed node gives null and is skipped
    // below.
    auto* layer = static_cast<Layer*>(n.get());
    if (!layer || !layer->isKeyboardEnabled() || !reachable(layer)) continue;
    Event ev;
    layer->onKeyReleased(isBack ? Layer::KeyCode::Back : Layer::KeyCode::Other, &ev);
    if (ev.isStopped()) break;
  }
}

}  // namespace eng
