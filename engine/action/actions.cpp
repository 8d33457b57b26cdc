// The engine's actions. Composites (sequence, spawn, repeat) step their children by time and
// hand the time left over by a finished child on to the next one, so a chain of steps keeps
// exact time and zero-length steps complete within the same update. Children start only
// when they are reached, never inside runAction.
#include "engine/action/actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/action/action_time.h"
#include "engine/node/node.h"
#include "engine/node/progress_timer.h"
#include "engine/node/sprite.h"

namespace eng::a {
namespace {

using action_time::kTolerance;

constexpr unsigned kEndless = 0xffffffffu;
// A repeat of very short iterations runs at most this many of them in one update.
constexpr int kMaxIterationsPerStep = 1000;

// Actions whose steps run no game code (no callback, no removal of nodes) say so with
// runsGameCode(); composites take no keep-alive references around them (they are the hot
// path of every running animation). A composite runs no code when none of its children does.
bool runsNoCode(const Action* a) { return !a->runsGameCode(); }

// Keeps a composite and its node alive while a child runs game code that may stop the
// composite, drop it from the node's list, or remove the node.
struct StepGuard {
  // Members are destroyed in reverse order, so the node is released first. If that frees the node
  // and its list of actions, self still holds the composite until the guard itself is gone.
  Ptr<Action> self;
  Ptr<Node> node;
  void hold(Action* action, Node* target) {
    // The first call takes both references and later ones return here, so a loop may call hold()
    // before each child.
    if (self) return;
    self = action->weak_from_this().lock();
    if (target) node = target->weak_from_this().lock();
  }
};

// Moves a child to progress t when the parent is driven by update(t) (an easing around it).
void driveTo(Action* child, FiniteTimeAction* finite, float t) {
  // A child without a duration has no progress to set, so it gets a step of zero seconds and t is
  // lost on it.
  if (finite)
    finite->update(t);
  else
    child->step(0);
}

// ---------------------------------------------------------------------------------------
// Leaves

// A leaf with a duration. Its frame step calls the leaf's own update directly (no virtual
// call) and reports the end in the same call.
template <class Leaf>
class Timed : public FiniteTimeAction {
 public:
  using FiniteTimeAction::FiniteTimeAction;
  bool runsGameCode() const final { return false; }
  // Does the work of step(), isDone() and excessTime() at once. With a duration of 0.5 and 0.49
  // elapsed, a dt of 0.02 gives 0.51: update() gets exactly 1, *excess becomes 0.01 and the result
  // is true. *excess is not written when the result is false, so callers set it beforehand.
  bool stepDone(float dt, float* excess) final {
    // Without a target the clock stands still, but the end is still reported from the time already
    // elapsed.
    if (target_) {
      firstTick_ = false;
      elapsed_ += std::max(dt, 0.0f);
      static_cast<Leaf*>(this)->Leaf::update(action_time::progress(elapsed_, duration_));
    }
    if (firstTick_ || !action_time::reached(elapsed_, duration_)) return false;
    *excess = action_time::excess(elapsed_, duration_);
    return true;
  }
};

class Delay final : public Timed<Delay> {
 public:
  using Timed::Timed;
  void update(float) override {}
};

// Zero-length actions: do their thing once at the update that reaches them.
class Instant : public FiniteTimeAction {
 public:
  // A duration of 0 makes progress() return 1 at once, so the first step both fires the action and
  // finishes it. A dt above the tolerance comes out whole as excess, which is how a sequence
  // passes through such an action without losing time.
  Instant() : FiniteTimeAction(0) {}
  void startWithTarget(Node* target) override {
    FiniteTimeAction::startWithTarget(target);
    // Rearmed at every start, so a repeat fires the action once in each round.
    fired_ = false;
  }
  void update(float) override {
    // An easing may send further updates to an action that has already reached its end; fired_
    // lets just the first one act.
    if (fired_ || !target_) return;
    fired_ = true;
    fire();  // may free this action: nothing may follow
  }

 protected:
  virtual void fire() = 0;

 private:
  bool fired_ = false;
};

class CallFunc final : public Instant {
 public:
  explicit CallFunc(std::function<void()> fn) : fn_(std::move(fn)) {}

 protected:
  void fire() override {
    auto self = weak_from_this().lock();  // the callback may stop and drop this action
    if (fn_) fn_();
  }

 private:
  std::function<void()> fn_;
};

class ShowHide final : public Instant {
 public:
  // Overrides the cautious default of Action. CallFunc and RemoveSelf keep that default, so
  // composites hold references around their steps.
  bool runsGameCode() const override { return false; }
  explicit ShowHide(bool show) : show_(show) {}

 protected:
  void fire() override { target_->setVisible(show_); }

 private:
  bool show_;
};

class Place final : public Instant {
 public:
  bool runsGameCode() const override { return false; }
  explicit Place(Vec2 p) : pos_(p) {}

 protected:
  void fire() override { target_->setPosition(pos_); }

 private:
  Vec2 pos_;
};

class RemoveSelf final : public Instant {
 protected:
  void fire() override {
    // The removal may drop the last references to both the action and its node. These two locals
    // put off their destruction to the end of fire(), with the node released before the action.
    auto self = weak_from_this().lock();
    auto node = target_->weak_from_this().lock();  // freed after the call, not inside it
    target_->removeFromParent();
  }
};

// Moves: "by" moves add up with other changes of the position made while they run (two moves
// at once, or a jump in place during a move); "to" moves end exactly at their target.
class Move final : public Timed<Move> {
 public:
  Move(float d, Vec2 v, bool relative) : Timed(d), relative_(relative), value_(v) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    start_ = target->getPosition();
    end_ = relative_ ? start_ + value_ : value_;
    delta_ = end_ - start_;
    previous_ = start_;
    offset_ = {};
  }
  void update(float t) override {
    if (!target_) return;
    // Whatever the position has changed by since this action last wrote it was done by others, and
    // it is added to offset_. For a move by 100 from x = 0: t = 0.5 writes 50, other code shifts
    // the node to 57, and at t = 0.6 the offset is 7, so x becomes 60 + 7 = 67. The move then ends
    // at 107.
    if (relative_) offset_ = offset_ + (target_->getPosition() - previous_);
    // end_ is used as it is at the end, because start_ + delta_ * 1 may differ from it by float
    // rounding.
    Vec2 p = t == 1.0f ? end_ : start_ + delta_ * t;
    if (relative_) p = p + offset_;
    target_->setPosition(p);
    previous_ = p;
  }

 private:
  // What a frame step reads first; the target values last.
  bool relative_;
  Vec2 start_, delta_, previous_, offset_, end_, value_;
};

class Jump final : public Timed<Jump> {
 public:
  Jump(float d, Vec2 v, float height, int jumps, bool relative)
      : Timed(d), value_(v), height_(height), jumps_(std::max(jumps, 0)), relative_(relative) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    start_ = target->getPosition();
    end_ = relative_ ? start_ + value_ : value_;
    delta_ = end_ - start_;
    previous_ = start_;
    offset_ = {};
  }
  void update(float t) override {
    if (!target_) return;
    if (relative_) offset_ = offset_ + (target_->getPosition() - previous_);
    Vec2 p = end_;
    if (t != 1.0f) {
      // f is the progress within the current hop, and 4 * f * (1 - f) is a parabola that is 0 at
      // both ends and 1 in the middle. With two jumps, t = 0.25 gives f = 0.5 and the full height,
      // and t = 0.5 gives f = 0, back on the straight line. With zero jumps f stays 0 and the node
      // moves in a straight line.
      float f = std::fmod(t * static_cast<float>(jumps_), 1.0f);
      // An easing can make t negative and fmod keeps the sign: -0.2 becomes 0.8, so the node still
      // follows an upward arch for a positive height.
      if (f < 0) f += 1.0f;
      p = start_ + delta_ * t;
      p.y += height_ * 4.0f * f * (1.0f - f);
    }
    if (relative_) p = p + offset_;
    target_->setPosition(p);
    previous_ = p;
  }

 private:
  Vec2 value_;
  float height_;
  int jumps_;
  bool relative_;
  Vec2 start_, end_, delta_, previous_, offset_;
};

// Writes values worked out from the start and end scale alone. Unlike Move it takes no account of
// changes made by others meanwhile, so of two scalings running at once the one updated last shows.
class Scale final : public Timed<Scale> {
 public:
  Scale(float d, float sx, float sy, bool relative) : Timed(d), sx_(sx), sy_(sy), rel_(relative) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
    // A relative scale multiplies the scale found at the start: by 2 from 0.5 ends at 1.
    toX_ = rel_ ? fromX_ * sx_ : sx_;
    toY_ = rel_ ? fromY_ * sy_ : sy_;
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.0f)
      target_->setScale(toX_, toY_);
    else
      target_->setScale(fromX_ + (toX_ - fromX_) * t, fromY_ + (toY_ - fromY_) * t);
  }

 private:
  float sx_, sy_;
  bool rel_;
  float fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
};

// rotateTo turns the short way round; it ends at exactly the angle asked for.
class Rotate final : public Timed<Rotate> {
 public:
  Rotate(float d, float degrees, bool relative) : Timed(d), value_(degrees), rel_(relative) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    from_ = target->getRotation();
    if (rel_) {
      // The full angle is kept here, so a turn by 720 degrees makes two rounds.
      diff_ = value_;
      end_ = from_ + value_;
    } else {
      // Both remainders together bring the difference between -360 and 360, and one correction
      // then brings it to -180..180. From 370 to 350: from_ becomes 10, the difference 340 becomes
      // -20, and the node turns from 10 to -10. The last update writes 350, which looks the same
      // as -10. A difference of exactly 180 keeps its sign.
      from_ = std::fmod(from_, 360.0f);
      diff_ = value_ - from_;
      diff_ = std::fmod(diff_, 360.0f);
      if (diff_ > 180) diff_ -= 360;
      if (diff_ < -180) diff_ += 360;
      end_ = value_;
    }
  }
  void update(float t) override {
    if (!target_) return;
    target_->setRotation(t == 1.0f ? end_ : from_ + diff_ * t);
  }

 private:
  float value_;
  bool rel_;
  float from_ = 0, diff_ = 0, end_ = 0;
};

uint8_t lerpByte(uint8_t from, uint8_t to, float t) {
  float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
  // An easing can push t below 0 or above 1, and converting a float outside the byte range is
  // undefined, so both ends are cut off first. The negated test also catches NaN. From 0 to 255 at
  // t = 0.5, v is 127.5 and the result is rounded to 128.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

class Fade final : public Timed<Fade> {
 public:
  Fade(float d, uint8_t to) : Timed(d), to_(to) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    // The fade begins at the opacity the node has when the action starts, so fadeIn() does not
    // first jump to 0.
    from_ = target->getOpacity();
  }
  void update(float t) override {
    if (!target_) return;
    target_->setOpacity(t == 1.0f ? to_ : lerpByte(from_, to_, t));
  }

 private:
  uint8_t to_, from_ = 255;
};

class Tint final : public Timed<Tint> {
 public:
  Tint(float d, Color3B to) : Timed(d), to_(to) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    from_ = target->getColor();
  }
  void update(float t) override {
    if (!target_) return;
    if (t == 1.0f) {
      target_->setColor(to_);
      return;
    }
    target_->setColor(
        {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
  }

 private:
  Color3B to_, from_;
};

class Animate final : public Timed<Animate> {
 public:
  // The base class is initialised before anim_, so anim is still intact when the duration is
  // worked out and is moved from only afterwards. Four frames of 0.1 s give 0.4 s; a null
  // animation gives 0.
  explicit Animate(Ptr<Animation> anim)
      : Timed(anim ? anim->delayPerUnit * static_cast<float>(anim->frames.size()) : 0),
        anim_(std::move(anim)) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    // On a node that is not a sprite the cast gives null; update() then does nothing, but the
    // action still takes its full time.
    sprite_ = dynamic_cast<Sprite*>(target);
    shown_ = -1;
    if (sprite_) {
      // Both are kept because a sprite may have a texture without a file name; the restore at the
      // end prefers the name and falls back on the texture.
      originalFile_ = sprite_->getImageFile();
      originalTexture_ = sprite_->getTexture();
    }
  }
  void update(float t) override {
    if (!target_ || !sprite_ || !anim_ || anim_->frames.empty()) return;
    const int n = static_cast<int>(anim_->frames.size());
    // With a restore the end of the animation shows the original picture, not the last frame.
    if (t == 1.0f && anim_->restoreOriginalFrame) {
      if (!originalFile_.empty())
        sprite_->setTexture(originalFile_);
      else
        sprite_->setTexture(originalTexture_);
      // Forgets the frame shown, so that a later update sets a frame again even if its index is
      // the same as before.
      shown_ = -1;
      return;
    }
    // Each frame gets an equal share of the progress: with 4 frames, t = 0.6 gives floor(2.4) = 2,
    // the third frame. The clamp below covers a negative t from an easing.
    int i = t >= 1.0f ? n - 1 : static_cast<int>(std::floor(t * static_cast<float>(n)));
    i = std::clamp(i, 0, n - 1);
    // Several updates usually fall on one frame, and the texture is set just once for them.
    if (i == shown_) return;
    shown_ = i;
    sprite_->setTexture(anim_->frames[static_cast<size_t>(i)]);
  }

 private:
  Ptr<Animation> anim_;
  Sprite* sprite_ = nullptr;
  int shown_ = -1;
  std::string originalFile_;
  Ptr<Texture> originalTexture_;
};

class Progress final : public Timed<Progress> {
 public:
  Progress(float d, bool hasFrom, float from, float to)
      : Timed(d), hasFrom_(hasFrom), fromArg_(from), to_(to) {}
  void startWithTarget(Node* target) override {
    Timed::startWithTarget(target);
    timer_ = dynamic_cast<ProgressTimer*>(target);
    // Without a given start value the bar moves on from its current percentage. A node that is not
    // a progress timer leaves timer_ null and update() does nothing.
    from_ = hasFrom_ ? fromArg_ : (timer_ ? timer_->getPercentage() : 0);
  }
  void update(float t) override {
    if (!target_ || !timer_) return;
    timer_->setPercentage(t == 1.0f ? to_ : from_ + (to_ - from_) * t);
  }

 private:
  bool hasFrom_;
  float fromArg_, to_, from_ = 0;
  ProgressTimer* timer_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// Composites

struct Child {
  ActionPtr action;
  // The same object as action, seen as its timed type, or null when it has none. Kept to spare a
  // cast at each update, and valid for as long as action owns the object.
  FiniteTimeAction* finite = nullptr;
  bool runsNoCode = false;
};

std::vector<Child> makeChildren(std::vector<ActionPtr>& actions) {
  std::vector<Child> out;
  out.reserve(actions.size());
  for (auto& a : actions) {
    // Null entries are left out, so the composites may use each child's action without a check.
    if (!a) continue;
    Child c;
    // The cast and the query must come before the move below, which leaves a null.
    c.finite = dynamic_cast<FiniteTimeAction*>(a.get());
    // The name before :: is looked up as a namespace or type, so this means eng::a and not the
    // loop variable a.
    c.runsNoCode = a::runsNoCode(a.get());
    c.action = std::move(a);
    out.push_back(std::move(c));
  }
  return out;
}

bool allRunNoCode(const std::vector<Child>& children) {
  // True for an empty list as well, so an empty composite takes the unguarded path.
  return std::all_of(children.begin(), children.end(), [](const Child& c) { return c.runsNoCode; });
}

// Runs its children one after another, index_ being the current one. run_ changes at each start
// and stop; the loops save it before they call a child and compare it afterwards, and so learn
// that game code has stopped or restarted the sequence. In that case they return without touching
// the new state.
class Sequence final : public FiniteTimeAction {
 public:
  explicit Sequence(std::vector<ActionPtr> actions)
      : FiniteTimeAction(0), children_(makeChildren(actions)) {
    for (auto& c : children_) duration_ += c.action->getDuration();
    runsNoCode_ = allRunNoCode(children_);
  }
  bool runsGameCode() const override { return !runsNoCode_; }
  void startWithTarget(Node* target) override {
    FiniteTimeAction::startWithTarget(target);
    ++run_;
    index_ = 0;
    childStarted_ = false;
    childStart_ = 0;
    excess_ = 0;
  }
  void stop() override {
    // Changed before the child is stopped, so that a loop further up the call stack sees the stop
    // when control returns to it.
    ++run_;
    if (childStarted_ && index_ < children_.size()) children_[index_].action->stop();
    childStarted_ = false;
    FiniteTimeAction::stop();
  }
  void step(float dt) override {
    float excess = 0;
    stepDone(dt, &excess);
  }
  bool stepDone(float dt, float* excess) override {
    if (runsNoCode_) return advance<false>(dt, excess, nullptr);
    StepGuard guard;
    return advance<true>(dt, excess, &guard);
  }
  // The firstTick_ test keeps a sequence without children from being done before its first step.
  bool isDone() const override { return !firstTick_ && index_ >= children_.size(); }
  float excessTime() const override { return isDone() ? excess_ : 0.0f; }

  // Driven by an easing: the children before the point reached are completed, the one that
  // holds it gets its own progress.
  void update(float t) override {
    // Moves to progress t of the whole. With two children of 1 s each, t = 0.75 is time 1.5: the
    // first child is driven to 1 and closed, and the second gets (1.5 - 1) / 1 = 0.5. index_ only
    // goes up, so an easing that swings back does not reopen a child already closed.
    if (!target_) return;
    firstTick_ = false;
    StepGuard guard;
    const unsigned run = run_;
    const float time = t * duration_;
    while (index_ < children_.size()) {
      Child& c = children_[index_];
      if (!c.runsNoCode) guard.hold(this, target_);
      if (!childStarted_) {
        childStarted_ = true;
        current_ = c.action.get();
        currentRunsNoCode_ = c.runsNoCode;
        c.action->startWithTarget(target_);
        if (run != run_) return;
      }
      const float d = c.action->getDuration();
      const bool last = index_ + 1 == children_.size();
      // The last child is closed only by t itself reaching 1, because the time comparison with its
      // tolerance could close it a little too early.
      const bool past = t >= 1.0f || (!last && time + kTolerance >= childStart_ + d);
      const float local = past ? 1.0f : (d > 0 ? (time - childStart_) / d : 1.0f);
      driveTo(c.action.get(), c.finite, local);
      if (run != run_) return;
      if (!past) return;
      // childStart_ advances only here and not in the frame step, so one run should be driven
      // either by update() or by steps, not by a mix of both.
      childStart_ += d;
      childStarted_ = false;
      ++index_;
    }
  }

 private:
  // What isDone() and excessTime() would answer now.
  bool report(float* excess) const {
    if (!isDone()) return false;
    *excess = excess_;
    return true;
  }
  // The frame step. Unguarded (and `guard` null) when no child runs game code: nothing to
  // keep alive then.
  template <bool kGuarded>
  bool advance(float dt, float* excess, StepGuard* guard) {
    // A stopped sequence has no target and makes no progress; it just answers with the state it
    // was left in.
    if (!target_) return report(excess);
    dt = std::max(dt, 0.0f);
    firstTick_ = false;
    elapsed_ += dt;
    const unsigned run = run_;
    float left = dt;
    while (index_ < children_.size()) {
      if (!childStarted_) {
        // The running child is kept at hand: a frame's step touches no other child.
        const Child& c = children_[index_];
        current_ = c.action.get();
        currentRunsNoCode_ = c.runsNoCode;
        if (kGuarded && !currentRunsNoCode_) guard->hold(this, target_);
        childStarted_ = true;
        current_->startWithTarget(target_);
        if (run != run_) return report(excess);
      } else if (kGuarded && !currentRunsNoCode_) {
        guard->hold(this, target_);
      }
      float over = 0;
      const bool done = current_->stepDone(left, &over);
      if (run != run_) return report(excess);
      // An unfinished child has used up all the time left, so the frame ends here.
      if (!done) return false;
      // The child's overrun becomes the next child's first step. If a child ends 0.01 s before the
      // end of a frame, the next one starts in the same update and is stepped by 0.01.
      left = over;
      childStarted_ = false;
      ++index_;
    }
    // Time the last child did not use, kept for excessTime() and handed to the caller, so nested
    // composites lose none of it.
    excess_ = left;
    *excess = left;
    return true;
  }

  // What a frame step reads comes first, next to the base's fields (the flags fit in the
  // base's tail padding).
  bool runsNoCode_ = false, currentRunsNoCode_ = false, childStarted_ = false;
  Action* current_ = nullptr;
  size_t index_ = 0;
  unsigned run_ = 0;
  std::vector<Child> children_;
  float childStart_ = 0, excess_ = 0;
};

// Runs its children side by side: each unfinished child gets the full dt, and the spawn is done
// when finished_ equals the number of children. run_ serves the same purpose as in Sequence.
class Spawn final : public FiniteTimeAction {
 public:
  explicit Spawn(std::vector<ActionPtr> actions)
      : FiniteTimeAction(0), children_(makeChildren(actions)), state_(children_.size(), 0) {
    // The longest child sets the length, since the others run within its time.
    for (auto& c : children_) duration_ = std::max(duration_, c.action->getDuration());
    runsNoCode_ = allRunNoCode(children_);
  }
  bool runsGameCode() const override { return !runsNoCode_; }
  void startWithTarget(Node* target) override {
    FiniteTimeAction::startWithTarget(target);
    ++run_;
    std::fill(state_.begin(), state_.end(), 0);
    finished_ = 0;
    excess_ = 0;
  }
  void stop() override {
    ++run_;
    // Children that were never started or are already done have nothing to stop.
    for (size_t i = 0; i < children_.size(); ++i)
      if (state_[i] == kStarted) children_[i].action->stop();
    std::fill(state_.begin(), state_.end(), 0);
    FiniteTimeAction::stop();
  }
  void step(float dt) override {
    if (!target_) return;
    dt = std::max(dt, 0.0f);
    firstTick_ = false;
    elapsed_ += dt;
    StepGuard guard;
    const unsigned run = run_;
    // With no children this value stays, so an empty spawn hands on the whole step.
    float least = dt;
    bool any = false;
    for (size_t i = 0; i < children_.size(); ++i) {
      if (state_[i] == kDone) continue;
      Child& c = children_[i];
      if (!c.runsNoCode) guard.hold(this, target_);
      if (!startChild(i)) return;
      float over = 0;
      const bool done = c.action->stepDone(dt, &over);
      if (run != run_) return;
      if (done) {
        state_[i] = kDone;
        ++finished_;
        // The child that ends last has the smallest overrun. Children of 0.3 and 0.5 s stepped
        // once by 0.6 leave 0.3 and 0.1, and the spawn passes on 0.1. Children that ended in
        // earlier frames were skipped and do not count.
        least = any ? std::min(least, over) : over;
        any = true;
      }
    }
    if (finished_ == children_.size()) excess_ = least;
  }
  bool isDone() const override { return !firstTick_ && finished_ == children_.size(); }
  float excessTime() const override { return isDone() ? excess_ : 0.0f; }
  void update(float t) override {
    if (!target_) return;
    firstTick_ = false;
    StepGuard guard;
    const unsigned run = run_;
    for (size_t i = 0; i < children_.size(); ++i) {
      if (state_[i] == kDone) continue;
      Child& c = children_[i];
      if (!c.runsNoCode) guard.hold(this, target_);
      if (!startChild(i)) return;
      const float d = c.action->getDuration();
      // Converts progress of the whole spawn into progress of this child. In a spawn of 2 s, a
      // child of 0.5 s is at 0.5 when t = 0.125 and at 1 when t = 0.25; beyond that the next line
      // holds it at 1 while t is at most 1.
      float local = d > 0 ? t * duration_ / d : 1.0f;
      local = std::min(local, std::max(1.0f, t));
      driveTo(c.action.get(), c.finite, local);
      if (run != run_) return;
      // A short child that is at its end stays open until t reaches 1, so a falling t can still
      // bring it back.
      if (local >= 1.0f && t >= 1.0f) {
        state_[i] = kDone;
        ++finished_;
      }
    }
  }

 private:
  // A state of 0 means that the child has not been started in this run.
  static constexpr char kStarted = 1, kDone = 2;
  // False when starting the child stopped this spawn.
  bool startChild(size_t i) {
    if (state_[i] != 0) return true;
    const unsigned run = run_;
    // Marked before the start, so that a stop() arriving from inside it also stops this child.
    state_[i] = kStarted;
    children_[i].action->startWithTarget(target_);
    return run == run_;
  }
  std::vector<Child> children_;
  bool runsNoCode_ = false;
  std::vector<char> state_;
  size_t finished_ = 0;
  float excess_ = 0;
  unsigned run_ = 0;
};

// Repeat restarts its action for every round (a repeated sequence starts from its first step
// each time). 4294967295 rounds (an int -1 passed through) repeat for good.
class Repeat final : public FiniteTimeAction {
 public:
  // The inner action must not be null, since its duration is read here; repeat() puts an empty
  // sequence in place of a null.
  Repeat(ActionPtr inner, unsigned times)
      : FiniteTimeAction(0), endless_(times == kEndless), inner_(std::move(inner)), times_(times) {
    finite_ = dynamic_cast<FiniteTimeAction*>(inner_.get());
    innerRunsNoCode_ = a::runsNoCode(inner_.get());
    innerDuration_ = inner_->getDuration();
    runsNoCode_ = innerRunsNoCode_;
    duration_ = endless_ ? std::numeric_limits<float>::infinity()
                         : innerDuration_ * static_cast<float>(times_);
  }
  bool runsGameCode() const override { return !runsNoCode_; }
  void startWithTarget(Node* target) override {
    FiniteTimeAction::startWithTarget(target);
    ++run_;
    count_ = 0;
    innerStarted_ = false;
    excess_ = 0;
  }
  void stop() override {
    ++run_;
    if (innerStarted_) inner_->stop();
    innerStarted_ = false;
    FiniteTimeAction::stop();
  }
  void step(float dt) override {
    float excess = 0;
    stepDone(dt, &excess);
  }
  bool stepDone(float dt, float* excess) override {
    if (innerRunsNoCode_) return advance<false>(dt, excess, nullptr);
    StepGuard guard;
    return advance<true>(dt, excess, &guard);
  }
  // With zero rounds this is true after the first step, and the inner action is never started.
  bool isDone() const override { return !endless_ && !firstTick_ && count_ >= times_; }
  float excessTime() const override { return isDone() ? excess_ : 0.0f; }
  void update(float t) override {
    if (!target_) return;
    firstTick_ = false;
    StepGuard guard;
    if (!innerRunsNoCode_) guard.hold(this, target_);
    const unsigned run = run_;
    // An endless repeat has no whole that t could be a part of, so t drives a single round
    // directly.
    if (endless_) {
      if (!innerStarted_) {
        innerStarted_ = true;
        inner_->startWithTarget(target_);
        if (run != run_) return;
      }
      driveTo(inner_.get(), finite_, t);
      return;
    }
    const float pos = t * static_cast<float>(times_);
    // Number of rounds that must be complete. With 3 rounds and t = 0.5, pos is 1.5 and reach is
    // 1: the first round is driven to its end and the second to 0.5. The clamp keeps the
    // conversion to unsigned within range, also for a negative t.
    const unsigned reach =
        t >= 1.0f ? times_ : static_cast<unsigned>(std::clamp(std::floor(pos), 0.0f, 4.0e9f));
    while (count_ < times_) {
      if (!innerStarted_) {
        innerStarted_ = true;
        inner_->startWithTarget(target_);
        if (run != run_) return;
      }
      if (count_ >= reach) {
        driveTo(inner_.get(), finite_, pos - static_cast<float>(count_));
        return;
      }
      driveTo(inner_.get(), finite_, 1.0f);
      if (run != run_) return;
      // Makes the next pass of the loop start the inner action afresh, which also reads its start
      // values again.
      innerStarted_ = false;
      ++count_;
    }
  }

 private:
  // What isDone() and excessTime() would answer now.
  bool report(float* excess) const {
    if (!isDone()) return false;
    *excess = excess_;
    return true;
  }
  // The frame step. Unguarded (and `guard` null) when the repeated action runs no game code.
  template <bool kGuarded>
  bool advance(float dt, float* excess, StepGuard* guard) {
    if (!target_) return report(excess);
    dt = std::max(dt, 0.0f);
    firstTick_ = false;
    if (!endless_) elapsed_ += dt;
    const unsigned run = run_;
    float left = dt;
    int rounds = 0;
    // Several rounds may fit in one update. With rounds of 0.02 s and a dt of 0.05, two rounds end
    // and leave 0.03 and then 0.01, and the third starts with 0.01.
    while (endless_ || count_ < times_) {
      if (kGuarded) guard->hold(this, target_);
      if (!innerStarted_) {
        innerStarted_ = true;
        inner_->startWithTarget(target_);
        if (run != run_) return report(excess);
      }
      float over = 0;
      const bool done = inner_->stepDone(left, &over);
      if (run != run_) return report(excess);
      if (!done) return false;
      left = over;
      innerStarted_ = false;
      if (!endless_) ++count_;
      // Leaving by break is what reports the end. Rounds of no length that are not the last return
      // false below, so three rounds of a single call take three updates.
      if (!endless_ && count_ >= times_) break;
      // A round of (almost) no length runs once per update, not endlessly within one.
      if (innerDuration_ <= kTolerance || ++rounds >= kMaxIterationsPerStep) return false;
    }
    excess_ = left;
    return report(excess);
  }

  // What a frame step reads comes first, next to the base's fields (the flags fit in the
  // base's tail padding).
  bool endless_;
  bool innerRunsNoCode_ = false, innerStarted_ = false;
  ActionPtr inner_;
  unsigned times_;
  unsigned count_ = 0;
  bool runsNoCode_ = false;
  unsigned run_ = 0;
  float innerDuration_ = 0;
  float excess_ = 0;
  FiniteTimeAction* finite_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// Easings

enum class EaseKind { In, Out, InOut, BackIn, BackOut, BackInOut, ElasticInOut };

float easeValue(EaseKind kind, float t, float rate) {
  // The end points pass through unchanged, so an eased action starts at exactly 0 and ends at
  // exactly 1, where the leaves write their exact end values.
  if (t == 0.0f || t == 1.0f) return t;
  constexpr float kBack = 1.70158f;
  const float pi2 = 2.0f * std::numbers::pi_v<float>;
  switch (kind) {
    case EaseKind::In:
      // A negative base with a fractional exponent would give NaN, hence the clamp. A rate of 1
      // leaves t as it is, and a rate of 2 turns 0.5 into 0.25.
      return std::pow(std::clamp(t, 0.0f, 1.0f), rate);
    case EaseKind::Out:
      return std::pow(std::clamp(t, 0.0f, 1.0f), 1.0f / rate);
    case EaseKind::InOut: {
      // The second half mirrors the first. With a rate of 2, t = 0.25 gives 0.125 and t = 0.75
      // gives 0.875.
      float u = std::clamp(t, 0.0f, 1.0f) * 2.0f;
      if (u < 1.0f) return 0.5f * std::pow(u, rate);
      return 1.0f - 0.5f * std::pow(2.0f - u, rate);
    }
    case EaseKind::BackIn:
      // Pulls back before it moves forward: t = 0.5 gives about -0.088, so update() of the eased
      // action must accept values below 0.
      return t * t * ((kBack + 1.0f) * t - kBack);
    case EaseKind::BackOut: {
      // The mirror image of BackIn, which overshoots instead: t = 0.5 gives about 1.088.
      float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case EaseKind::BackInOut: {
      // Each half runs over its own range of u and is halved in size; s is the larger constant
      // used for both.
      constexpr float s = kBack * 1.525f;
      float u = t * 2.0f;
      if (u < 1.0f) return u * u * ((s + 1.0f) * u - s) / 2.0f;
      u -= 2.0f;
      return u * u * ((s + 1.0f) * u + s) / 2.0f + 1.0f;
    }
    case EaseKind::ElasticInOut: {
      // For this kind rate is the length of one swing, and 0 selects 0.45.
      float period = rate != 0.0f ? rate : 0.3f * 1.5f;
      // The shift by a quarter of a period makes the sine -1 at u = 0, so the curve passes through
      // 0.5 at t = 0.5.
      float s = period / 4.0f;
      float u = t * 2.0f - 1.0f;
      if (u < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * pi2 / period);
      return std::pow(2.0f, -10.0f * u) * std::sin((u - s) * pi2 / period) * 0.5f + 1.0f;
    }
  }
  return t;
}

class Ease final : public FiniteTimeAction {
 public:
  // The base takes the duration before inner is moved into inner_. A null inner action is not
  // allowed here; ease() replaces it first.
  Ease(ActionPtr inner, EaseKind kind, float rate)
      : FiniteTimeAction(inner->getDuration()), inner_(std::move(inner)), kind_(kind), rate_(rate) {
    finite_ = dynamic_cast<FiniteTimeAction*>(inner_.get());
    innerRunsNoCode_ = a::runsNoCode(inner_.get());
  }
  bool runsGameCode() const override { return !innerRunsNoCode_; }
  void startWithTarget(Node* target) override {
    FiniteTimeAction::startWithTarget(target);
    // The inner action starts together with the easing and from then on follows update() alone;
    // its own clock is not used.
    inner_->startWithTarget(target);
  }
  void stop() override {
    inner_->stop();
    FiniteTimeAction::stop();
  }
  void update(float t) override {
    if (!target_) return;
    driveTo(inner_.get(), finite_, easeValue(kind_, t, rate_));  // may free this action
  }

 private:
  ActionPtr inner_;
  FiniteTimeAction* finite_ = nullptr;
  bool innerRunsNoCode_ = false;
  EaseKind kind_;
  float rate_;
};

ActionPtr orEmpty(ActionPtr a) {
  // Stands in for a null so that Repeat and Ease can read the duration without a check. It has no
  // length and is done after one step.
  return a ? a : std::make_shared<Sequence>(std::vector<ActionPtr>{});
}

ActionPtr ease(ActionPtr action, EaseKind kind, float rate) {
  return std::make_shared<Ease>(orEmpty(std::move(action)), kind, rate);
}

// Negative, infinite and NaN durations become 0, so such an action finishes at its first step.
float nonNegative(float d) { return std::isfinite(d) && d > 0 ? d : 0.0f; }

}  // namespace

ActionPtr delay(float seconds) { return std::make_shared<Delay>(nonNegative(seconds)); }
ActionPtr call(std::function<void()> fn) { return std::make_shared<CallFunc>(std::move(fn)); }
ActionPtr sequence(std::vector<ActionPtr> actions) {
  return std::make_shared<Sequence>(std::move(actions));
}
ActionPtr spawn(std::vector<ActionPtr> actions) {
  return std::make_shared<Spawn>(std::move(actions));
}
ActionPtr repeat(ActionPtr action, unsigned times) {
  return std::make_shared<Repeat>(orEmpty(std::move(action)), times);
}
// Never reports an end, so steps placed after it in a sequence are not reached.
ActionPtr forever(ActionPtr action) { return repeat(std::move(action), kEndless); }

ActionPtr moveTo(float d, Vec2 to) { return std::make_shared<Move>(nonNegative(d), to, false); }
ActionPtr moveBy(float d, Vec2 by) { return std::make_shared<Move>(nonNegative(d), by, true); }
ActionPtr jumpTo(float d, Vec2 to, float height, int jumps) {
  return std::make_shared<Jump>(nonNegative(d), to, height, jumps, false);
}
ActionPtr jumpBy(float d, Vec2 by, float height, int jumps) {
  return std::make_shared<Jump>(nonNegative(d), by, height, jumps, true);
}
ActionPtr scaleTo(float d, float s) { return scaleTo(d, s, s); }
ActionPtr scaleTo(float d, float sx, float sy) {
  return std::make_shared<Scale>(nonNegative(d), sx, sy, false);
}
ActionPtr scaleBy(float d, float s) { return scaleBy(d, s, s); }
ActionPtr scaleBy(float d, float sx, float sy) {
  return std::make_shared<Scale>(nonNegative(d), sx, sy, true);
}
ActionPtr rotateTo(float d, float degrees) {
  return std::make_shared<Rotate>(nonNegative(d), degrees, false);
}
ActionPtr rotateBy(float d, float degrees) {
  return std::make_shared<Rotate>(nonNegative(d), degrees, true);
}
ActionPtr fadeIn(float d) { return fadeTo(d, 255); }
ActionPtr fadeOut(float d) { return fadeTo(d, 0); }
ActionPtr fadeTo(float d, uint8_t opacity) {
  return std::make_shared<Fade>(nonNegative(d), opacity);
}
ActionPtr tintTo(float d, uint8_t r, uint8_t g, uint8_t b) {
  return std::make_shared<Tint>(nonNegative(d), Color3B{r, g, b});
}
ActionPtr show() { return std::make_shared<ShowHide>(true); }
ActionPtr hide() { return std::make_shared<ShowHide>(false); }
ActionPtr place(Vec2 pos) { return std::make_shared<Place>(pos); }
ActionPtr removeSelf() { return std::make_shared<RemoveSelf>(); }
ActionPtr animate(Ptr<Animation> animation) {
  return std::make_shared<Animate>(std::move(animation));
}
ActionPtr progressTo(float d, float percent) {
  // The 0.0f is not used, since false makes the action read its start value from the timer.
  return std::make_shared<Progress>(nonNegative(d), false, 0.0f, percent);
}
ActionPtr progressFromTo(float d, float from, float to) {
  return std::make_shared<Progress>(nonNegative(d), true, from, to);
}

ActionPtr easeIn(ActionPtr action, float rate) {
  return ease(std::move(action), EaseKind::In, rate);
}
ActionPtr easeOut(ActionPtr action, float rate) {
  return ease(std::move(action), EaseKind::Out, rate);
}
ActionPtr easeInOut(ActionPtr action, float rate) {
  return ease(std::move(action), EaseKind::InOut, rate);
}
// The back curves do not read the rate, so the 0 has no effect.
ActionPtr backIn(ActionPtr action) { return ease(std::move(action), EaseKind::BackIn, 0); }
ActionPtr backOut(ActionPtr action) { return ease(std::move(action), EaseKind::BackOut, 0); }
ActionPtr backInOut(ActionPtr action) { return ease(std::move(action), EaseKind::BackInOut, 0); }
ActionPtr elasticInOut(ActionPtr action, float period) {
  return ease(std::move(action), EaseKind::ElasticInOut, period);
}

}  // namespace eng::a
