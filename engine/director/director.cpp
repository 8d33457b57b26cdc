// The director: display set-up, the scene stack, transitions and the frame step.
#include "engine/director/director.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/texture_cache.h"

namespace eng {

namespace {
constexpr float kMaxStep = 1.0f / 30;
constexpr double kUploadMsPerFrame = 4;

// The isRunning() check keeps a scene that has already left from getting a second onExit().
void exitScene(Scene* s) {
  if (s && s->isRunning()) s->onExit();
}
}  // namespace

Director& Director::get() {
  static Director* instance = new Director();  // never destroyed: nodes outlive exit order
  return *instance;
}

// ---------------------------------------------------------------- display

void Director::setFrameSize(Size pixels) {
  // Empty sizes are ignored because convertToGL() divides by the frame size; convertToUI()
  // likewise divides by the design size.
  if (pixels.width > 0 && pixels.height > 0) frame_ = pixels;
}

void Director::setDesignResolutionSize(Size design) {
  if (design.width > 0 && design.height > 0) design_ = design;
}

// With a 2048 x 1536 frame and the 1024 x 768 design, view point (512, 384) gives x = 256 and y =
// 768 - 192 = 576.
Vec2 Director::convertToGL(Vec2 view) const {
  float x = view.x * design_.width / frame_.width;
  float y = design_.height - view.y * design_.height / frame_.height;
  return {x, y};
}

Vec2 Director::convertToUI(Vec2 gl) const {
  float x = gl.x * frame_.width / design_.width;
  float y = (design_.height - gl.y) * frame_.height / design_.height;
  return {x, y};
}

std::string Director::fullPath(const std::string& asset) const {
  if (assetRoot_.empty() || asset.empty() || asset.front() == '/') return asset;
  if (assetRoot_.back() == '/') return assetRoot_ + asset;
  return assetRoot_ + "/" + asset;
}

// ---------------------------------------------------------------- scenes

Scene* Director::getRunningScene() const {
  if (stack_.empty()) return nullptr;
  Scene* top = stack_.back().get();
  if (auto* t = dynamic_cast<TransitionScene*>(top)) return t->getInScene();
  return top;
}

bool Director::isInTransition() const {
  return !stack_.empty() && dynamic_cast<TransitionScene*>(stack_.back().get()) != nullptr;
}

void Director::runWithScene(const Ptr<Scene>& scene) {
  if (!scene) return;
  // The very first scene is entered at once; in any other state the call becomes a queued
  // replacement.
  if (stack_.empty() && pending_.empty() && !isBusy()) {
    apply({Op::Push, scene});
    return;
  }
  replaceScene(scene);
}

void Director::replaceScene(const Ptr<Scene>& scene) {
  if (!scene) return;
  pending_.push_back({Op::Replace, scene});
  // When nothing is busy, leaveBusy() serves purely to drain the queue: its counter is at 0, so
  // there is nothing to decrement.
  if (!isBusy()) leaveBusy();
}

void Director::pushScene(const Ptr<Scene>& scene) {
  if (!scene) return;
  pending_.push_back({Op::Push, scene});
  if (!isBusy()) leaveBusy();
}

void Director::popScene() {
  pending_.push_back({Op::Pop, nullptr});
  if (!isBusy()) leaveBusy();
}

void Director::leaveBusy() {
  if (busy_ > 0) --busy_;
  if (busy_ > 0) return;
  ++busy_;  // scene changes below may remove nodes too; keep them alive until all is done
  // Each entry is copied out and erased before it is applied, since onEnter() or onExit() may
  // queue further changes. Those are appended and handled by this same loop, in order.
  while (!pending_.empty()) {
    Pending p = pending_.front();
    pending_.erase(pending_.begin());
    apply(p);
  }
  --busy_;
  // Frees the nodes removed during the step, now that no callback is running.
  while (!graveyard_.empty()) {
    // The list is moved out first, so that a destructor which retires more nodes appends to a
    // fresh list; the outer loop then frees those too.
    auto dead = std::move(graveyard_);
    graveyard_.clear();
  }
}

void Director::apply(const Pending& p) {
  // A transition still running is completed at once, so the code below finds an ordinary scene on
  // top of the stack.
  if (isInTransition()) finishTransition();
  auto* trans = p.scene ? dynamic_cast<TransitionScene*>(p.scene.get()) : nullptr;
  switch (p.op) {
    case Op::Replace: {
      if (stack_.empty()) {
        if (trans) {
          startTransition(p.scene, true);
        } else {
          stack_.push_back(p.scene);
          p.scene->onEnter();
        }
        break;
      }
      if (trans) {
        startTransition(p.scene, false);
        break;
      }
      // Holds the old scene through its exit and cleanup, and past the overwriting of its stack
      // slot. The old scene has left before the new one enters.
      Ptr<Scene> old = stack_.back();
      exitScene(old.get());
      old->cleanup();
      stack_.back() = p.scene;
      p.scene->covered_ = false;
      p.scene->onEnter();
      break;
    }
    case Op::Push: {
      if (trans) {
        startTransition(p.scene, true);
        break;
      }
      if (!stack_.empty()) stack_.back()->covered_ = true;
      stack_.push_back(p.scene);
      p.scene->covered_ = false;
      p.scene->onEnter();
      break;
    }
    case Op::Pop: {
      // The last scene is not popped: the director ends instead and the scene stays on the stack.
      if (stack_.size() <= 1) {
        end();
        break;
      }
      Ptr<Scene> old = stack_.back();
      stack_.pop_back();
      exitScene(old.get());
      old->cleanup();
      // No onEnter() here: a covered scene was never exited, so clearing the flag is enough to let
      // it go on.
      stack_.back()->covered_ = false;
      break;
    }
  }
}

// Puts the transition on the stack and enters it, then the incoming scene. The outgoing scene must
// be stored before its slot is overwritten; it is not exited here but in finishTransition(), so it
// can run during the fade.
void Director::startTransition(const Ptr<Scene>& scene, bool pushed) {
  auto* t = static_cast<TransitionScene*>(scene.get());
  t->out_ = stack_.empty() ? nullptr : stack_.back();
  t->pushed_ = pushed;
  t->elapsed_ = 0;
  if (pushed)
    stack_.push_back(scene);
  else
    stack_.back() = scene;
  t->onEnter();
  if (t->in_) {
    t->in_->covered_ = false;
    t->in_->onEnter();
  }
}

void Director::finishTransition() {
  if (!isInTransition()) return;
  // This reference keeps the transition alive after its stack slot is given to the incoming scene.
  // The stack is changed before any onExit() runs, so those callbacks no longer see a transition.
  Ptr<Scene> keep = stack_.back();
  auto* t = static_cast<TransitionScene*>(keep.get());
  Ptr<Scene> in = t->in_, out = t->out_;
  if (in)
    stack_.back() = in;
  else
    stack_.pop_back();
  exitScene(t);
  if (out) {
    // A pushed transition left the outgoing scene below it on the stack, so that scene is only
    // covered. After a replacement it is in no slot any more and has to be exited and cleaned up.
    if (t->pushed_ && std::find(stack_.begin(), stack_.end(), out) != stack_.end()) {
      out->covered_ = true;  // stays on the stack, paused until it is on top again
    } else {
      exitScene(out.get());
      out->cleanup();
    }
  }
  // Dropping both references keeps a retired transition from holding its scenes in memory while it
  // waits to be freed.
  t->in_.reset();
  t->out_.reset();
  if (isBusy()) keepAlive(keep);
}

float TransitionScene::getProgress() const {
  // A zero duration counts as finished, which also avoids dividing by zero.
  if (duration_ <= 0) return 1;
  return std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
}

// ---------------------------------------------------------------- state

void Director::pause() { paused_ = true; }
void Director::resume() { paused_ = false; }
void Director::stopAnimation() { animating_ = false; }
void Director::startAnimation() { animating_ = true; }
void Director::end() { ended_ = true; }

// ---------------------------------------------------------------- frame

void Director::tick(float dt) {
  if (!animating_ || ended_) return;
  // Written as a negation so that NaN is caught along with negative steps.
  if (!(dt >= 0)) dt = 0;
  dt = std::min(dt, kMaxStep);
  ++frames_;
  // Game time and the frame count advance even while paused; only the scene updates below are
  // skipped.
  time_ += dt;
  // Images decoded ahead reach the renderer a few milliseconds' worth a frame, from the
  // second frame on (the first one of the launch shows the first screen and nothing else)
  // and not while a transition draws two scenes a frame.
  if (frames_ > 1 && !isInTransition()) pumpTextureUploads(kUploadMsPerFrame);
  enterBusy();
  if (!paused_ && !stack_.empty()) {
    // Local references keep the scenes alive for the whole step, whatever their callbacks do.
    Ptr<Scene> top = stack_.back();
    if (auto* t = dynamic_cast<TransitionScene*>(top.get())) {
      // Both scenes run during the fade.
      Ptr<Scene> out = t->out_, in = t->in_;
      if (out) out->updateFrame(dt, frames_);
      if (in) in->updateFrame(dt, frames_);
      t->updateFrame(dt, frames_);
      t->elapsed_ += dt;
    } else {
      top->updateFrame(dt, frames_);
    }
  }
  leaveBusy();
  // The stack is looked up again because leaveBusy() may just have applied scene changes. A
  // transition of zero duration started there finishes in this same tick.
  if (isInTransition()) {
    auto* t = static_cast<TransitionScene*>(stack_.back().get());
    // The small tolerance absorbs rounding in the summed steps: 0.99995 of a 1 second fade counts
    // as done instead of costing another frame.
    if (t->elapsed_ + 1e-4f >= t->duration_) {
      enterBusy();
      finishTransition();
      leaveBusy();
    }
  }
}

void Director::drawFrame() {
  if (!renderer_) return;
  renderer_->setScreen(design_, frame_);
  renderer_->beginFrame(Color4B{0, 0, 0, 255});
  if (!stack_.empty()) {
    Scene* top = stack_.back().get();
    if (auto* t = dynamic_cast<TransitionScene*>(top))
      t->drawTransition(*renderer_);
    else
      top->visit(*renderer_, Affine{}, 255);
  }
  renderer_->endFrame();
}

void Director::reset() {
  // Staying busy makes scene changes requested by onExit() handlers queue up, and the second
  // clearing of the queue below discards them.
  enterBusy();
  pending_.clear();
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    Scene* s = it->get();
    if (auto* t = dynamic_cast<TransitionScene*>(s)) {
      if (t->in_) exitScene(t->in_.get());
      // An outgoing scene that is still on the stack gets its exit from its own turn of the loop.
      if (t->out_ && std::find(stack_.begin(), stack_.end(), t->out_) == stack_.end())
        exitScene(t->out_.get());
    }
    exitScene(s);
  }
  // The stack is emptied before the scenes are released, so their destructors find no running
  // scene.
  auto old = std::move(stack_);
  stack_.clear();
  busy_ = 0;
  pending_.clear();
  graveyard_.clear();
  old.clear();
  frame_ = {1024, 768};
  design_ = {1024, 768};
  interval_ = 1.0f / 60;
  paused_ = false;
  animating_ = true;
  ended_ = false;
  time_ = 0;
  frames_ = 0;
  dispatcher_.reset();
  // The dispatcher's own reset leaves its enabled switch alone, so it is turned on separately.
  dispatcher_.setEnabled(true);
}

// ---------------------------------------------------------------- transitions

Ptr<TransitionFade> TransitionFade::create(float duration, const Ptr<Scene>& scene, Color3B color) {
  auto t = std::make_shared<TransitionFade>();
  t->in_ = scene;
  t->duration_ = std::max(0.0f, duration);
  t->color_ = color;
  return t;
}

void TransitionFade::drawTransition(Renderer& r) {
  float p = getProgress();
  // First half: the outgoing scene darkens into the colour; second half: the incoming
  // scene comes out of it.
  Scene* shown = p < 0.5f ? out_.get() : in_.get();
  // The cover rises to full at the midpoint and falls again, hiding the switch of scenes. At p =
  // 0.25 and at p = 0.75 it is 0.5, giving alpha 128.
  float cover = p < 0.5f ? p * 2 : (1 - p) * 2;
  if (shown) shown->visit(r, Affine{}, 255);
  auto alpha = static_cast<uint8_t>(std::clamp(cover, 0.0f, 1.0f) * 255 + 0.5f);
  Size win = Director::get().getWinSize();
  r.fillRect(Rect(0, 0, win.width, win.height), Color4B{color_.r, color_.g, color_.b, alpha});
}

Ptr<TransitionFadeTR> TransitionFadeTR::create(float duration, const Ptr<Scene>& scene) {
  auto t = std::make_shared<TransitionFadeTR>();
  t->in_ = scene;
  t->duration_ = std::max(0.0f, duration);
  return t;
}

void TransitionFadeTR::drawTransition(Renderer& r) {
  // The incoming scene lies below; the outgoing one is cut into tiles that shrink away one
  // after another, starting at the top-right corner.
  if (in_) in_->visit(r, Affine{}, 255);
  if (!out_) return;
  Size win = Director::get().getWinSize();
  const int cols = 8, rows = 6;
  float tw = win.width / cols, th = win.height / rows;
  float p = getProgress();
  for (int cx = 0; cx < cols; ++cx) {
    // Whole tiles of this column are the lower ones (farther from the corner): one clip.
    int whole = 0;
    float scale[rows];
    for (int cy = 0; cy < rows; ++cy) {
      // Distance from the top-right tile, 0..1; each tile shrinks over a third of the fade,
      // later the farther it is.
      float dist = static_cast<float>((cols - 1 - cx) + (rows - 1 - cy)) /
                   static_cast<float>(cols + rows - 2);
      // The corner tile shrinks from p = 0 to 1/3, the farthest from 2/3 to 1. At p = 0.5 a tile
      // with dist 0.5 has scale 1 - (0.5 - 0.333) * 3 = 0.5.
      scale[cy] = 1 - std::clamp((p - dist * (2.0f / 3)) * 3, 0.0f, 1.0f);
    }
    while (whole < rows && scale[whole] >= 1) ++whole;
    // Row 0 is the bottom and shrinks last, so whole tiles form one unbroken run from there and
    // need a single drawing of the scene.
    if (whole > 0) {
      r.pushClip(Rect(cx * tw, 0, tw, th * whole));
      out_->visit(r, Affine{}, 255);
      r.popClip();
    }
    for (int cy = whole; cy < rows; ++cy) {
      float s = scale[cy];
      if (s <= 0) continue;
      // Only the clip shrinks, about the tile's centre; the scene keeps its size. At scale 0.5 a
      // 128 x 128 tile shows its middle 64 x 64, inset by 32.
      r.pushClip(Rect(cx * tw + tw * (1 - s) / 2, cy * th + th * (1 - s) / 2, tw * s, th * s));
      out_->visit(r, Affine{}, 255);
      r.popClip();
    }
  }
}

}  // namespace eng
