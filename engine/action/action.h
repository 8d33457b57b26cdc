// Actions: timed changes of a node. Made by the factories of actions.h, run with
// Node::runAction. An action object runs on one node; a finished action is dropped.
//
// Life of an action in the node's list: startWithTarget (reads start values only; nothing
// visible happens, so it may be called inside runAction), then step(dt) once per update
// until isDone(), or stop() when it is removed early. A callback run from inside step() may
// stop the action (or all actions of the node) or remove the node: the action keeps itself
// alive until its step returns and does nothing more once stopped. Actions are made with
// std::make_shared (the factories of actions.h).
#pragma once
#include <memory>

#include "engine/base/ptr.h"

namespace eng {

class Node;

class Action : public std::enable_shared_from_this<Action> {
 public:
  virtual ~Action() = default;
  // Called when the action starts on its target (also again by repeat).
  virtual void startWithTarget(Node* target) { target_ = target; }
  // Advance by dt seconds.
  virtual void step(float dt) = 0;
  virtual bool isDone() const = 0;
  // step(dt), then isDone() and, when done, excessTime() into *excess, in one call: what the
  // node and the composites use on every frame (the engine's own actions answer it without
  // the two further calls).
  virtual bool stepDone(float dt, float* excess);
  // False when the action's steps run no game code (no callback, no removal of nodes): the
  // composites take no keep-alive references around such steps. An action made elsewhere
  // counts as running code unless it says otherwise.
  virtual bool runsGameCode() const { return true; }
  virtual void stop() { target_ = nullptr; }
  virtual float getDuration() const { return 0; }
  // Seconds of the last step that lay beyond the action's end (a sequence hands them on to
  // the next action, so that a chain of steps keeps exact time).
  virtual float excessTime() const { return 0; }
  Node* getTarget() const { return target_; }
  void setTag(int t) { tag_ = t; }
  int getTag() const { return tag_; }

 protected:
  Node* target_ = nullptr;
  int tag_ = -1;
};

// An action with a duration: update(t) gets the eased or linear progress 0..1.
class FiniteTimeAction : public Action {
 public:
  explicit FiniteTimeAction(float duration) : duration_(duration) {}
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override;
  float getDuration() const override { return duration_; }
  float excessTime() const override;
  float getElapsed() const { return elapsed_; }
  // t in [0, 1]; t == 1 exactly at the end.
  virtual void update(float t) = 0;

 protected:
  float duration_;
  float elapsed_ = 0;
  bool firstTick_ = true;
};

}  // namespace eng
