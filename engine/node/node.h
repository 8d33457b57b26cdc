// Node: the scene-graph element. Position, anchor, content size, scale, rotation (degrees,
// clockwise positive), visibility, opacity (0-255, cascades to children), colour tint,
// z-order, tag (default -1), name, children. A node owns its children; actions, timers and
// touch listeners started on a node live and die with it and only run while the node is in
// the running scene (and its scene is not covered by a pushed scene).
//
//   auto sprite = eng::Sprite::create("ball.png");
//   sprite->setPosition({512, 384});
//   auto* ball = layer->addChild(sprite, 5);          // raw, non-owning pointer back
//   ball->runAction(eng::a::seq(eng::a::moveBy(1, {100, 0}), eng::a::removeSelf()));
//   layer->scheduleOnce("Touch_Enable", [this] { Touch_Enable(); }, 1.0f);
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/base/ptr.h"
#include "engine/base/types.h"

namespace eng {

class Action;
class Scene;
class Renderer;
class TouchListener;
struct Affine;

namespace detail {
// One action run on a node; `frame` is the frame it was run in (it starts at the next one).
struct ActionSlot {
  Ptr<Action> action;
  unsigned long frame = 0;
  bool started = false, dead = false;
};
// One keyed timer of a node.
struct TimerSlot {
  std::string key;
  std::function<void(float)> fn;
  double interval = 0, delay = 0, elapsed = 0;
  unsigned remaining = 0;  // further calls after the next one (forever: ignored)
  bool forever = false, fired = false, dead = false;
  unsigned long frame = 0;
};
}  // namespace detail

class Node : public std::enable_shared_from_this<Node> {
 public:
  static Ptr<Node> create();
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // ---- transform ----
  void setPosition(Vec2 p) { position_ = p; dirty(); }
  void setPosition(float x, float y) { setPosition({x, y}); }
  Vec2 getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setAnchorPoint(Vec2 a) { anchor_ = a; dirty(); }
  Vec2 getAnchorPoint() const { return anchor_; }
  virtual void setContentSize(Size s) { contentSize_ = s; dirty(); }
  Size getContentSize() const { return contentSize_; }
  void setScale(float s) { scaleX_ = scaleY_ = s; dirty(); }
  void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; dirty(); }
  void setScaleX(float s) { scaleX_ = s; dirty(); }
  void setScaleY(float s) { scaleY_ = s; dirty(); }
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  void setRotation(float degrees) { rotation_ = degrees; dirty(); }
  float getRotation() const { return rotation_; }
  // Layers and scenes keep their origin at their position whatever the anchor; the anchor is
  // then only the centre of scale and rotation (a layer squeezed about x = 512).
  void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchor_ = ignore; dirty(); }
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }

  // ---- look ----
  void setVisible(bool v) { visible_ = v; }
  bool isVisible() const { return visible_; }
  void setOpacity(uint8_t o) { opacity_ = o; }
  uint8_t getOpacity() const { return opacity_; }
  // Opacity after multiplying by every ancestor's (what is drawn).
  uint8_t getDisplayedOpacity() const;
  void setColor(Color3B c) { color_ = c; }
  Color3B getColor() const { return color_; }

  // ---- identity ----
  void setTag(int t) { tag_ = t; }
  int getTag() const { return tag_; }
  void setName(const std::string& n) { name_ = n; }
  const std::string& getName() const { return name_; }
  // The class name shown by the runner's dump for the game's own classes
  // (derived from the dynamic type; empty for the engine's own kinds).
  std::string gameClassName() const;
  // The engine kind shown by the dump: "Node", "Scene", "Layer", "Sprite", "Label", ...
  virtual const char* typeName() const { return "Node"; }

  // ---- tree ----
  // Children are drawn by z-order, equal z in insertion order.
  template <class T>
  T* addChild(const Ptr<T>& child, int z = 0, int tag = -1) {
    if (!child) return nullptr;
    addChildNode(child, z, tag);
    return child.get();
  }
  // Virtual so that containers can redirect (a scroll view adds to its inner container).
  virtual void addChildNode(const Ptr<Node>& child, int z, int tag);
  void removeChild(Node* child);
  void removeFromParent();
  void removeAllChildren();
  Node* getChildByTag(int tag) const;
  Node* getChildByName(const std::string& name) const;
  const std::vector<Ptr<Node>>& getChildren() const { return children_; }
  Node* getParent() const { return parent_; }
  void setLocalZOrder(int z);
  int getLocalZOrder() const { return z_; }
  // Nodes with a higher global z are drawn after (and hit before) all lower ones.
  void setGlobalZOrder(float z) { globalZ_ = z; }
  float getGlobalZOrder() const { return globalZ_; }
  // The scene this node is in, or null.
  Scene* getScene() const;
  // True while the node is part of a scene on the director's stack.
  bool isRunning() const { return running_; }

  // ---- geometry ----
  // Axis-aligned box in the parent's space after anchor, scale and rotation; also for
  // hidden and transparent nodes; empty at scale 0.
  Rect getBoundingBox() const;
  // Same box in world (design) space.
  Rect getWorldBoundingBox() const;
  Vec2 convertToNodeSpace(Vec2 world) const;
  Vec2 convertToWorldSpace(Vec2 local) const;
  Affine nodeToParentTransform() const;
  Affine nodeToWorldTransform() const;

  // ---- actions ----
  // Nothing of the action runs inside runAction: it starts at the node's next update.
  // An action object runs on one node only.
  Action* runAction(const Ptr<Action>& action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  // Running actions, counted from runAction until their last step has finished.
  int getNumberOfRunningActions() const;
  // Running actions that end by themselves: their duration is finite (a repeat-forever
  // anywhere inside makes it endless). A finished step of play leaves only endless ones.
  int getNumberOfEndingActions() const;

  // ---- timers ----
  // Each timer has a key; scheduling a key that is pending replaces it.
  void scheduleOnce(const std::string& key, std::function<void()> fn, float delay);
  // Called every `interval` seconds (0 = every frame) `repeat` + 1 times (kRepeatForever
  // for endless), first after `delay`.
  static constexpr unsigned kRepeatForever = 0xffffffffu;
  void schedule(const std::string& key, std::function<void(float)> fn, float interval = 0,
                unsigned repeat = kRepeatForever, float delay = 0);
  void unschedule(const std::string& key);
  void unscheduleAll();
  bool isScheduled(const std::string& key) const;
  // Pending timers that have a last call (once, or a counted repeat); endless ones do not count.
  int getNumberOfEndingTimers() const;

  // ---- input ----
  // Registers a touch listener with scene-graph priority for this node.
  void addTouchListener(const Ptr<TouchListener>& listener);

  // ---- life cycle (engine calls these) ----
  virtual bool init() { return true; }
  virtual void onEnter();
  virtual void onExit();
  // Draws this node (not its children) in the given world transform.
  virtual void draw(Renderer& renderer, const Affine& world, uint8_t opacity);
  // Draws the node and its subtree.
  void visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity);
  // Per-frame engine step of built-in behaviour (particles, scroll bounce); not for games.
  virtual void engineStep(float) {}

 protected:
  void dirty() {}
  virtual bool hitsOwnChildrenFirst() const { return false; }
  // A node that clips its children (scroll view) gives the clip box in world space.
  virtual bool clipsChildren(const Affine& world, Rect* clip) const;

 private:
  friend class Director;
  friend class EventDispatcher;
  friend class ActionManager;
  friend class Scheduler;
  friend class Scene;
  void setRunning(bool running);
  void sortChildren();
  // Engine frame step of this node: actions, timers (the scene's update list calls these).
  void updateActions(float dt, unsigned long frame);
  void updateTimers(float dt, unsigned long frame);
  void cleanup();  // stops actions and timers (removal from the tree)
  void detach(Node* child, bool cleanupChild);
  void sweepActions();
  void sweepTimers();
  struct DrawCmd;
  void collect(std::vector<DrawCmd>& out, const Affine& parentWorld, uint8_t parentOpacity);

  // What the frame step reads of every node comes first, so that it shares the first cache
  // lines of the object: the action and timer lists, their counts, and the position and
  // look that the common actions change.
  // Actions and timers; entries are only marked dead while their list is being run.
  std::vector<detail::ActionSlot> actions_;
  std::vector<std::unique_ptr<detail::TimerSlot>> timers_;
  int liveActions_ = 0, deadActions_ = 0, deadTimers_ = 0;
  bool actionsRunning_ = false, timersRunning_ = false;
  bool visible_ = true;
  uint8_t opacity_ = 255;
  Vec2 position_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  Color3B color_ = Color3B::WHITE;
  bool ignoreAnchor_ = false;
  Vec2 anchor_{0, 0};
  Size contentSize_;
  int tag_ = -1;
  std::string name_;
  int z_ = 0;
  float globalZ_ = 0;
  unsigned long orderOfArrival_ = 0;
  bool running_ = false;
  bool childrenSorted_ = true;
  Node* parent_ = nullptr;
  std::vector<Ptr<Node>> children_;
  std::vector<Ptr<TouchListener>> listeners_;
  bool isScene_ = false;
  Scene* scene_ = nullptr;  // the root scene while running
  long updateSlot_ = -1;    // index in the scene's update list while running
};

// 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine then(const Affine& parent) const;  // this, then parent
  Affine inverse() const;
  Rect applyToRect(const Rect& r) const;
};

// A scene: the root of what the director shows. Anchor (0, 0), size of the design area.
class Scene : public Node {
 public:
  static Ptr<Scene> create();
  Scene();
  const char* typeName() const override { return "Scene"; }
  // Paused while covered by a pushed scene.
  bool isCovered() const { return covered_; }

 private:
  friend class Director;
  friend class Node;
  // Runs one frame of every running node of this scene: actions, built-in steps, timers.
  void updateFrame(float dt, unsigned long frame);
  bool covered_ = false;
  bool updating_ = false;
  std::vector<Node*> updateList_;
  size_t updateHoles_ = 0;
};

// A layer: full-screen node (size of the design area, position (0, 0), anchor (0.5, 0.5)
// ignored for position) with keyboard events.
class Layer : public Node {
 public:
  static Ptr<Layer> create();
  Layer();
  const char* typeName() const override { return "Layer"; }
  // Keyboard events are off on a new layer. Any key release reaches onKeyReleased.
  void setKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
  bool isKeyboardEnabled() const { return keyboardEnabled_; }
  enum class KeyCode { Back, Other };
  virtual void onKeyReleased(KeyCode, class Event*) {}

 private:
  bool keyboardEnabled_ = false;
};

// The nodes of a subtree in the order they are drawn (children below z 0, the node, the
// other children; a higher global z after everything lower). With `visibleOnly`, hidden
// subtrees are left out. Touches are served in the reverse order.
std::vector<Node*> drawingOrder(Node* root, bool visibleOnly);

// Creates a T, runs init(); null if init() fails (for the game's `create()` factories).
template <class T, class... Args>
Ptr<T> createNode(Args&&... args) {
  auto node = std::make_shared<T>(std::forward<Args>(args)...);
  if (!node->init()) return nullptr;
  return node;
}

}  // namespace eng
