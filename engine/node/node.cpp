// The scene graph: tree, transforms, drawing traversal, and the per-node actions and timers.
#include "engine/node/node.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <typeinfo>

#include "engine/action/action.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/render/renderer.h"

namespace eng {

namespace {
// Source of orderOfArrival_: an insertion or a change of z takes the next number, so among
// siblings of equal z the larger number came later.
unsigned long g_arrival = 0;
// Slack in seconds for due times: a sum of frame steps can end just short of the interval, which
// would put the call off by a frame.
constexpr double kTimeEpsilon = 1e-6;

unsigned long currentFrame() { return Director::get().getFrameCount(); }

// Asks the cache for the first two lines of an object that the frame step reads soon.
void fetchAhead(const void* object) {
  if (!object) return;
  __builtin_prefetch(object);
  __builtin_prefetch(static_cast<const char*>(object) + 64);
}

// Multiplies two opacities as fractions of 255, with rounding: 128 and 128 give (16384 + 127) /
// 255 = 64, and 255 leaves the other value unchanged.
uint8_t mulOpacity(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}
}  // namespace

// ---------------------------------------------------------------- Affine

Affine Affine::then(const Affine& p) const {
  // This transform acts first and p second, so a child's transform is the left operand and its
  // parent's the argument. A shift of 10 followed by a scale of 2 gives tx = 2 * 10 + 0 = 20; the
  // other order would give 10.
  Affine r;
  r.a = p.a * a + p.c * b;
  r.b = p.b * a + p.d * b;
  r.c = p.a * c + p.c * d;
  r.d = p.b * c + p.d * d;
  r.tx = p.a * tx + p.c * ty + p.tx;
  r.ty = p.b * tx + p.d * ty + p.ty;
  return r;
}

Affine Affine::inverse() const {
  float det = a * d - b * c;
  // A zero scale has no inverse. The all-zero result avoids the division and sends each point to
  // (0, 0), which is then also what convertToNodeSpace() returns.
  if (det == 0) return Affine{0, 0, 0, 0, 0, 0};
  float id = 1.0f / det;
  Affine r;
  r.a = d * id;
  r.b = -b * id;
  r.c = -c * id;
  r.d = a * id;
  r.tx = (c * ty - d * tx) * id;
  r.ty = (b * tx - a * ty) * id;
  return r;
}

// Under rotation any corner can be the outermost, so all four are transformed and the upright box
// around them is returned: 10 by 20 turned by 90 degrees becomes 20 by 10.
Rect Affine::applyToRect(const Rect& rc) const {
  Vec2 p[4] = {apply({rc.minX(), rc.minY()}), apply({rc.maxX(), rc.minY()}),
               apply({rc.maxX(), rc.maxY()}), apply({rc.minX(), rc.maxY()})};
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (int i = 1; i < 4; ++i) {
    minX = std::min(minX, p[i].x);
    maxX = std::max(maxX, p[i].x);
    minY = std::min(minY, p[i].y);
    maxY = std::max(maxY, p[i].y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---------------------------------------------------------------- Node basics

Ptr<Node> Node::create() { return createNode<Node>(); }

Node::Node() = default;

Node::~Node() {
  // A child can outlive its parent when someone else holds a Ptr to it; its raw back pointer must
  // not dangle.
  for (auto& c : children_) c->parent_ = nullptr;
}

uint8_t Node::getDisplayedOpacity() const {
  uint8_t o = opacity_;
  for (const Node* p = parent_; p; p = p->parent_) o = mulOpacity(o, p->opacity_);
  return o;
}

std::string Node::gameClassName() const {
  int status = 0;
  const char* raw = typeid(*this).name();
  char* dem = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
  std::string name = (status == 0 && dem) ? dem : raw;
  std::free(dem);
  // A prefix test: engine classes give an empty name, classes outside eng their demangled one.
  if (name.rfind("eng::", 0) == 0) return "";
  return name;
}

Scene* Node::getScene() const {
  // onEnter() caches the scene for running nodes. For others the root of the tree is searched for,
  // and it counts only if it is a scene, so a detached subtree gives null.
  if (running_) return scene_;
  const Node* n = this;
  while (n->parent_) n = n->parent_;
  return n->isScene_ ? static_cast<Scene*>(const_cast<Node*>(n)) : nullptr;
}

bool Node::clipsChildren(const Affine&, Rect*) const { return false; }

// ---------------------------------------------------------------- tree

void Node::addChildNode(const Ptr<Node>& child, int z, int tag) {
  if (!child || child.get() == this) return;
  // Moving a node to a new parent keeps its actions and timers.
  if (child->parent_) child->parent_->detach(child.get(), false);
  child->parent_ = this;
  child->z_ = z;
  // A tag of -1 leaves the child's own tag as it was.
  if (tag != -1) child->tag_ = tag;
  child->orderOfArrival_ = ++g_arrival;
  // Children stay sorted by z; a new child goes after every child of the same z.
  auto it = std::upper_bound(children_.begin(), children_.end(), z,
                             [](int zz, const Ptr<Node>& n) { return zz < n->z_; });
  children_.insert(it, child);
  // Entering comes after the insertion because onEnter() takes the scene from parent_.
  if (running_) child->onEnter();
}

void Node::removeChild(Node* child) { detach(child, true); }

void Node::detach(Node* child, bool cleanupChild) {
  if (!child || child->parent_ != this) return;
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const Ptr<Node>& n) { return n.get() == child; });
  if (it == children_.end()) return;
  // Holds the child through the callbacks and the erase, since the list may own the last
  // reference.
  Ptr<Node> keep = *it;
  if (keep->running_) keep->onExit();
  if (cleanupChild) keep->cleanup();
  // onExit may have moved things around; find it again.
  it = std::find(children_.begin(), children_.end(), keep);
  if (it != children_.end()) children_.erase(it);
  keep->parent_ = nullptr;
  // Something up the stack (an action step, a timer, a touch handler) may still be inside
  // this node: it dies once the frame step or event is over.
  auto& d = Director::get();
  if (d.isBusy()) d.keepAlive(std::move(keep));
}

void Node::removeFromParent() {
  if (parent_) parent_->removeChild(this);
}

// Taking the last child spares the list any shifting, and the list is read anew each time because
// onExit() may change it.
void Node::removeAllChildren() {
  while (!children_.empty()) removeChild(children_.back().get());
}

// Looks at direct children only; when several share the tag, the first in drawing order by local z
// wins.
Node* Node::getChildByTag(int tag) const {
  for (auto& c : children_)
    if (c->tag_ == tag) return c.get();
  return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// Moves the node behind its siblings of the new z, as if it had just been added: with z values 0,
// 1, 1, setting the first to 1 puts it last. The node neither exits nor enters, so its actions and
// timers go on. An unchanged z keeps the place.
void Node::setLocalZOrder(int z) {
  if (z == z_) return;
  z_ = z;
  if (!parent_) return;
  auto& sib = parent_->children_;
  auto it =
      std::find_if(sib.begin(), sib.end(), [this](const Ptr<Node>& n) { return n.get() == this; });
  if (it == sib.end()) return;
  // Between erase() and insert() the list holds no reference; without this one the node could be
  // destroyed inside its own method.
  Ptr<Node> keep = *it;
  sib.erase(it);
  orderOfArrival_ = ++g_arrival;
  auto pos = std::upper_bound(sib.begin(), sib.end(), z,
                              [](int zz, const Ptr<Node>& n) { return zz < n->z_; });
  sib.insert(pos, keep);
}

// Restores the order that insertion keeps: by z, then by arrival.
void Node::sortChildren() {
  std::stable_sort(children_.begin(), children_.end(), [](const Ptr<Node>& a, const Ptr<Node>& b) {
    return a->z_ != b->z_ ? a->z_ < b->z_ : a->orderOfArrival_ < b->orderOfArrival_;
  });
}

// ---------------------------------------------------------------- life cycle

void Node::onEnter() {
  // A second call does nothing. The node is set up before its children, since each child copies
  // the scene from its parent.
  if (running_) return;
  running_ = true;
  scene_ = parent_ ? parent_->scene_ : (isScene_ ? static_cast<Scene*>(this) : nullptr);
  if (scene_) {
    // The stored index lets onExit() clear the entry without a search. Appending puts a node
    // before the children it enters below.
    updateSlot_ = static_cast<long>(scene_->updateList_.size());
    scene_->updateList_.push_back(this);
  }
  // A child's onEnter() may change children_, so the loop runs over a copy, and the parent test
  // passes over children removed in the meantime.
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this) c->onEnter();
}

void Node::onExit() {
  if (!running_) return;
  auto kids = children_;
  for (auto& c : kids)
    if (c->parent_ == this) c->onExit();
  if (scene_ && updateSlot_ >= 0) {
    // The entry is nulled, not erased: updateFrame() may be looping over this list, and the other
    // nodes hold indexes into it. The hole is counted for the later compaction.
    auto& list = scene_->updateList_;
    if (static_cast<size_t>(updateSlot_) < list.size() && list[updateSlot_] == this) {
      list[updateSlot_] = nullptr;
      ++scene_->updateHoles_;
    }
  }
  updateSlot_ = -1;
  scene_ = nullptr;
  running_ = false;
}

void Node::setRunning(bool running) {
  if (running)
    onEnter();
  else
    onExit();
}

// Ends the actions and timers of the whole subtree. onExit() alone leaves them in place, which
// lets a moved node continue them.
void Node::cleanup() {
  stopAllActions();
  unscheduleAll();
  auto kids = children_;
  for (auto& c : kids) c->cleanup();
}

// ---------------------------------------------------------------- geometry

Affine Node::nodeToParentTransform() const {
  float cs = 1, sn = 0;
  if (rotation_ != 0) {
    double rad = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    cs = static_cast<float>(std::cos(rad));
    sn = static_cast<float>(std::sin(rad));
  }
  Affine t;
  // Clockwise rotation in a y-up space.
  t.a = cs * scaleX_;
  // At 90 degrees and scale 1, cs = 0 and sn = 1, so the point (1, 0) goes to (0, -1): right turns
  // to down.
  t.b = -sn * scaleX_;
  t.c = sn * scaleY_;
  t.d = cs * scaleY_;
  Vec2 ap{anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
  Vec2 pos = position_;
  // With ignoreAnchor_ the position means the lower left corner of the unscaled, unrotated node;
  // scale and rotation still act about the anchor point.
  if (ignoreAnchor_) pos = pos + ap;
  // Picks the translation that puts the anchor point on pos. An unrotated node 100 wide with
  // anchor 0.5, scale 2 and x = 200 gets tx = 200 - 2 * 50 = 100 and so spans 100 to 300.
  t.tx = pos.x - (t.a * ap.x + t.c * ap.y);
  t.ty = pos.y - (t.b * ap.x + t.d * ap.y);
  return t;
}

// Walks up to the root on each call and caches nothing, so the result follows any change above at
// the cost of one matrix product per ancestor.
Affine Node::nodeToWorldTransform() const {
  Affine t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = t.then(p->nodeToParentTransform());
  return t;
}

Rect Node::getBoundingBox() const {
  return nodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Rect Node::getWorldBoundingBox() const {
  return nodeToWorldTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(Vec2 world) const {
  return nodeToWorldTransform().inverse().apply(world);
}

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

// ---------------------------------------------------------------- drawing

struct Node::DrawCmd {
  enum Kind { Draw, PushClip, PopClip } kind;
  Node* node;
  // Transform and opacity already include those of the ancestors, so a command can be drawn apart
  // from its neighbours in the tree.
  Affine world;
  uint8_t opacity;
  float gz;
  Rect clip;
};

void Node::draw(Renderer&, const Affine&, uint8_t) {}

void Node::collect(std::vector<DrawCmd>& out, const Affine& parentWorld, uint8_t parentOpacity) {
  // A hidden node takes its whole subtree out of the drawing.
  if (!visible_) return;
  Affine world = nodeToParentTransform().then(parentWorld);
  uint8_t op = mulOpacity(parentOpacity, opacity_);
  Rect clip;
  bool clips = clipsChildren(world, &clip);
  // The clip opens before the node's own Draw command, so in tree order it covers the node as well
  // as its children.
  if (clips) out.push_back({DrawCmd::PushClip, this, world, op, globalZ_, clip});
  size_t i = 0;
  // children_ is sorted by z, so the negative ones come first and lie under the node. With
  // children at -1, 0 and 2 the order is -1, the node, 0, 2.
  for (; i < children_.size() && children_[i]->z_ < 0; ++i) children_[i]->collect(out, world, op);
  out.push_back({DrawCmd::Draw, this, world, op, globalZ_, {}});
  for (; i < children_.size(); ++i) children_[i]->collect(out, world, op);
  if (clips) out.push_back({DrawCmd::PopClip, this, world, op, globalZ_, clip});
}

// Flattens the subtree into commands before drawing, because global z can reorder nodes across
// branches, which a recursive draw could not do. The commands hold raw pointers, so the nodes must
// stay alive until the last loop ends.
void Node::visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity) {
  std::vector<DrawCmd> cmds;
  cmds.reserve(64);
  collect(cmds, parentWorld, parentOpacity);
  bool mixed = false;
  // One differing value is enough to need the sort. For a hidden root the list is empty and the
  // loop never reaches front().
  for (auto& c : cmds)
    if (c.gz != cmds.front().gz) {
      mixed = true;
      break;
    }
  // Higher global z after everything of lower global z; tree order within one value.
  if (mixed)
    std::stable_sort(cmds.begin(), cmds.end(),
                     [](const DrawCmd& a, const DrawCmd& b) { return a.gz < b.gz; });
  for (auto& c : cmds) {
    switch (c.kind) {
      case DrawCmd::Draw:
        c.node->draw(renderer, c.world, c.opacity);
        break;
      case DrawCmd::PushClip:
        renderer.pushClip(c.clip);
        break;
      case DrawCmd::PopClip:
        renderer.popClip();
        break;
    }
  }
}

namespace {
// Has to follow the order of collect(), or the list no longer matches what is drawn; unlike
// collect() it can include hidden nodes.
void drawOrderOf(Node* n, bool visibleOnly, std::vector<std::pair<Node*, float>>& out) {
  if (visibleOnly && !n->isVisible()) return;
  const auto& kids = n->getChildren();
  size_t i = 0;
  for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i)
    drawOrderOf(kids[i].get(), visibleOnly, out);
  out.push_back({n, n->getGlobalZOrder()});
  for (; i < kids.size(); ++i) drawOrderOf(kids[i].get(), visibleOnly, out);
}
}  // namespace

std::vector<Node*> drawingOrder(Node* root, bool visibleOnly) {
  std::vector<std::pair<Node*, float>> order;
  if (root) drawOrderOf(root, visibleOnly, order);
  // The sort is stable, so nodes of equal global z stay in tree order and the result runs from
  // bottom to top.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  std::vector<Node*> nodes;
  nodes.reserve(order.size());
  for (auto& e : order) nodes.push_back(e.first);
  return nodes;
}

// ---------------------------------------------------------------- actions

Action* Node::runAction(const Ptr<Action>& action) {
  if (!action) return nullptr;
  // The frame number holds back the first step: updateActions() skips a slot with frame 10 until
  // it is called with 11 or more, so an action started by a callback does not also step in that
  // frame.
  actions_.push_back({action, currentFrame(), false, false});
  ++liveActions_;
  return action.get();
}

namespace {
// An action stopped while the node's actions are being run is told at once, so that a
// sequence whose callback stopped it runs none of its further steps; the object itself is
// released after the loop (and not stopped a second time).
void stopNow(detail::ActionSlot& s) {
  // An action that has not begun gets no stop(). The flag is cleared first, so the later sweep
  // sees nothing left to stop.
  if (!s.started) return;
  s.started = false;
  s.action->stop();
}
}  // namespace

void Node::stopAllActions() {
  // During updateActions() slots are only marked, since erasing would shift its indexes and could
  // free the action being stepped.
  if (actionsRunning_) {
    for (auto& s : actions_)
      if (!s.dead) {
        s.dead = true;
        --liveActions_;
        ++deadActions_;
        stopNow(s);
      }
    return;
  }
  // The list is emptied and the counts reset before any stop() runs, so an action started from a
  // stop() joins the new list and is kept.
  auto old = std::move(actions_);
  actions_.clear();
  liveActions_ = deadActions_ = 0;
  for (auto& s : old)
    if (s.started) s.action->stop();
}

void Node::stopAction(Action* action) {
  for (size_t i = 0; i < actions_.size(); ++i) {
    auto& s = actions_[i];
    if (s.dead || s.action.get() != action) continue;
    s.dead = true;
    --liveActions_;
    ++deadActions_;
    if (actionsRunning_) stopNow(s);
    break;
  }
  // Outside the update loop the marked slot goes at once, and the sweep calls stop() if the action
  // had started.
  if (!actionsRunning_) sweepActions();
}

void Node::stopActionByTag(int tag) {
  for (auto& s : actions_)
    if (!s.dead && s.action->getTag() == tag) {
      // The loop must end here, because stopAction() may compact the vector it walks over.
      stopAction(s.action.get());
      return;
    }
}

Action* Node::getActionByTag(int tag) const {
  for (auto& s : actions_)
    if (!s.dead && s.action->getTag() == tag) return s.action.get();
  return nullptr;
}

int Node::getNumberOfRunningActions() const { return liveActions_; }

// Live actions of infinite duration are left out of the count.
int Node::getNumberOfEndingActions() const {
  int n = 0;
  for (const auto& slot : actions_)
    if (!slot.dead && slot.action && std::isfinite(slot.action->getDuration())) ++n;
  return n;
}

void Node::sweepActions() {
  if (!deadActions_) return;
  // Live slots move down in order: dead, B, C becomes B, C. A finished action still has started
  // set, so it gets its stop() here too. The stops come last, when the list and count are
  // consistent again and may be changed by them.
  std::vector<Ptr<Action>> stopped;
  size_t w = 0;
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (actions_[i].dead) {
      if (actions_[i].started) stopped.push_back(std::move(actions_[i].action));
    } else {
      if (w != i) actions_[w] = std::move(actions_[i]);
      ++w;
    }
  }
  actions_.resize(w);
  deadActions_ = 0;
  for (auto& a : stopped) a->stop();
}

// Runs in the scene's update of every node each frame: compiled into that loop.
__attribute__((always_inline)) inline void Node::updateActions(float dt, unsigned long frame) {
  if (actions_.empty()) return;
  actionsRunning_ = true;
  // Actions added by callbacks lie past this count and are not visited in this pass.
  const size_t n = actions_.size();
  for (size_t i = 0; i < n; ++i) {
    if (actions_[i].dead || actions_[i].frame >= frame) continue;
    // The slot may move when a callback runs another action (the vector grows), but the
    // action object stays where it is: it is only released after this loop.
    Action* a = actions_[i].action.get();
    if (!actions_[i].started) {
      actions_[i].started = true;
      // Called just before the first step and not in runAction(), so the action begins from the
      // node's state at that moment.
      a->startWithTarget(this);
    }
    float excess = 0;
    const bool done = a->stepDone(dt, &excess);
    // The slot is looked up again because the step may have moved it. An action stopped by its own
    // callback is already dead and counted, and must not be counted twice.
    auto& s = actions_[i];
    if (!s.dead && done) {
      s.dead = true;
      --liveActions_;
      ++deadActions_;
    }
  }
  // Cleared before the sweep, so that a stop() which calls stopAction() removes the slot directly.
  actionsRunning_ = false;
  if (deadActions_) sweepActions();
}

// ---------------------------------------------------------------- timers

namespace {
// Dead slots are passed over: a key can be in use again while its old slot still waits for the
// sweep.
detail::TimerSlot* findTimer(std::vector<std::unique_ptr<detail::TimerSlot>>& v,
                             const std::string& key) {
  for (auto& t : v)
    if (!t->dead && t->key == key) return t.get();
  return nullptr;
}
}  // namespace

// Repeat 0 means a single call. With a delay of 0 it comes at the node's next timer update in a
// later frame.
void Node::scheduleOnce(const std::string& key, std::function<void()> fn, float delay) {
  schedule(
      key, [fn = std::move(fn)](float) { fn(); }, 0, 0, delay);
}

void Node::schedule(const std::string& key, std::function<void(float)> fn, float interval,
                    unsigned repeat, float delay) {
  // A key names one live timer at most; scheduling it again replaces the old one and starts its
  // time from zero.
  unschedule(key);
  auto t = std::make_unique<detail::TimerSlot>();
  t->key = key;
  t->fn = std::move(fn);
  t->interval = std::max(0.0f, interval);
  t->delay = std::max(0.0f, delay);
  t->forever = repeat == kRepeatForever;
  // Counts the calls after the first: a repeat of 2 gives three calls, reached with remaining at
  // 2, 1 and 0.
  t->remaining = repeat;
  t->frame = currentFrame();
  timers_.push_back(std::move(t));
}

void Node::unschedule(const std::string& key) {
  auto* t = findTimer(timers_, key);
  if (!t) return;
  t->dead = true;
  ++deadTimers_;
  // While timers run the slot stays, because it owns the callback that may be executing right now.
  if (!timersRunning_) sweepTimers();
}

void Node::unscheduleAll() {
  for (auto& t : timers_)
    if (!t->dead) {
      t->dead = true;
      ++deadTimers_;
    }
  if (!timersRunning_) sweepTimers();
}

bool Node::isScheduled(const std::string& key) const {
  for (auto& t : timers_)
    if (!t->dead && t->key == key) return true;
  return false;
}

// Counts live timers that stop by themselves after a set number of calls.
int Node::getNumberOfEndingTimers() const {
  int n = 0;
  for (const auto& t : timers_)
    if (!t->dead && !t->forever) ++n;
  return n;
}

void Node::sweepTimers() {
  if (!deadTimers_) return;
  std::vector<std::unique_ptr<detail::TimerSlot>> dead;
  size_t w = 0;
  for (size_t i = 0; i < timers_.size(); ++i) {
    if (timers_[i]->dead) {
      dead.push_back(std::move(timers_[i]));
    } else {
      if (w != i) timers_[w] = std::move(timers_[i]);
      ++w;
    }
  }
  timers_.resize(w);
  deadTimers_ = 0;
  // `dead` is freed here, after the list is consistent again (a freed callback may own
  // things whose destructors touch this node).
}

void Node::updateTimers(float dt, unsigned long frame) {
  if (timers_.empty()) return;
  timersRunning_ = true;
  // Timers scheduled by callbacks are appended past this count and wait for a later frame.
  const size_t n = timers_.size();
  for (size_t i = 0; i < n; ++i) {
    detail::TimerSlot* t = timers_[i].get();  // stable: slots are heap objects
    if (t->dead || t->frame >= frame) continue;
    t->elapsed += dt;
    // The first call waits for the delay, or for the interval if there is none; later calls wait
    // for the interval. Delay 2 and interval 0.5 are due at 2, 2.5 and 3 seconds.
    double due = t->fired ? t->interval : (t->delay > 0 ? t->delay : t->interval);
    if (t->elapsed + kTimeEpsilon < due) continue;
    float arg = static_cast<float>(t->elapsed);
    // At most one call a frame; the remainder carries over so the beat does not drift.
    t->elapsed -= due;
    // With interval 0.5, a call at 0.52 carries 0.02 over. A remainder of a full interval or more
    // is dropped, so a long frame causes no burst of calls: 1.3 leaves 0.8, which becomes 0. The
    // slack in the due test can leave a tiny negative value, also set to 0.
    if (t->elapsed < 0 || t->interval <= 0 || t->elapsed >= t->interval) t->elapsed = 0;
    bool last = !t->forever && t->remaining == 0;
    if (!t->forever && t->remaining > 0) --t->remaining;
    t->fired = true;
    if (last) {
      // Marked before the last call, so inside it isScheduled() is already false and the callback
      // can schedule the same key anew without ending the new timer.
      t->dead = true;
      ++deadTimers_;
    }
    t->fn(arg);
  }
  timersRunning_ = false;
  sweepTimers();
}

// ---------------------------------------------------------------- input

void Node::addTouchListener(const Ptr<TouchListener>& listener) {
  if (!listener) return;
  listener->owner_ = this;
  listeners_.push_back(listener);
}

// ---------------------------------------------------------------- Scene, Layer

Ptr<Scene> Scene::create() { return createNode<Scene>(); }

Scene::Scene() {
  // onEnter() and getScene() test this flag before they cast a node to Scene.
  isScene_ = true;
  setAnchorPoint({0, 0});
  setContentSize(Director::get().getWinSize());
}

void Scene::updateFrame(float dt, unsigned long frame) {
  updating_ = true;
  // One pass, node by node: its actions, its built-in step, then its timers. A node that a
  // callback removes is skipped from then on (its slot is cleared).
  const size_t n = updateList_.size();
  // Nodes that enter during the pass sit past n, so their first update comes in the next frame.
  for (size_t i = 0; i < n; ++i) {
    Node* node = updateList_[i];
    if (!node) continue;
    // The nodes, their action lists and their first actions lie all over the heap: fetch
    // them a few nodes ahead, each one level deeper than what was fetched the step before
    // (for nodes that run actions; an idle node costs one fetch).
    if (i + 3 < n) __builtin_prefetch(updateList_[i + 3]);
    if (i + 2 < n) {
      const Node* ahead = updateList_[i + 2];
      if (ahead && !ahead->actions_.empty()) {
        __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64);
        __builtin_prefetch(ahead->actions_.data());
      }
    }
    if (i + 1 < n) {
      const Node* ahead = updateList_[i + 1];
      if (ahead && !ahead->actions_.empty()) fetchAhead(ahead->actions_.front().action.get());
    }
    if (!node->actions_.empty()) node->updateActions(dt, frame);
    // Callbacks may have taken the node out of the scene, which nulls this entry. A node that left
    // and entered again has a new entry at the end and is skipped here too.
    if (updateList_[i] != node) continue;
    node->engineStep(dt);
    if (updateList_[i] != node) continue;
    if (!node->timers_.empty()) node->updateTimers(dt, frame);
  }
  updating_ = false;
  // Compaction changes indexes, so it waits for the end of the loop, and it needs more than 16
  // holes filling over half the list to be worth its cost: 20 holes in 30 entries are removed, 20
  // in 50 stay.
  if (updateHoles_ > 16 && updateHoles_ * 2 > updateList_.size()) {
    size_t w = 0;
    for (size_t i = 0; i < updateList_.size(); ++i)
      if (Node* node = updateList_[i]) {
        // The index must move with the entry, or onExit() would not find the node's slot and a
        // stale pointer would stay in the list.
        node->updateSlot_ = static_cast<long>(w);
        updateList_[w++] = node;
      }
    updateList_.resize(w);
    updateHoles_ = 0;
  }
}

Ptr<Layer> Layer::create() { return createNode<Layer>(); }

Layer::Layer() {
  // A layer at (0, 0) thus covers the window area from its lower left corner, while scale and
  // rotation act about the layer's centre.
  setIgnoreAnchorPointForPosition(true);
  setAnchorPoint({0.5f, 0.5f});
  setContentSize(Director::get().getWinSize());
}

}  // namespace eng
