// The frame step: per-node actions, keyed timers, pausing, the scene stack and transitions.
#include "core_support.h"

using namespace coretest;

// Time in these tests advances by whole frames of a sixtieth of a second, so a delay of 0.5 s runs
// out on frame 30 and 1 s on frame 60. The frame counts below depend on that step.
class UpdateTest : public CoreTest {};

TEST_F(UpdateTest, NothingRunsInsideRunActionAndZeroLengthEndsAtNextUpdate) {
  auto* layer = runNewScene();
  int calls = 0;
  layer->runAction(callOnce([&] { ++calls; }));
  // Starting an action must not call back at once, even with zero length. A caller may still be
  // setting up state that the callback uses, so the call waits for the next step.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(layer->getNumberOfRunningActions(), 1);
  frames(1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
}

TEST_F(UpdateTest, CountStaysAboveZeroUntilTheLastStep) {
  auto* layer = runNewScene();
  // Starts at -1 so that a callback that never ran can't be mistaken for a count of 0 or 1.
  int countInLastStep = -1;
  layer->runAction(wait(0.5f, [&] { countInLastStep = layer->getNumberOfRunningActions(); }));
  // 0.5 s is 30 frames: the action must still be counted after each of the first 29 and be gone
  // after the 30th. The callback in that last step still sees 1, so an action leaves the count
  // only after its callback has returned.
  for (int f = 0; f < 29; ++f) {
    frames(1);
    ASSERT_EQ(layer->getNumberOfRunningActions(), 1) << "frame " << f;
  }
  frames(1);
  EXPECT_EQ(countInLastStep, 1);
  EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
}

TEST_F(UpdateTest, ActionsUpdateInTheOrderStarted) {
  auto* layer = runNewScene();
  std::string order;
  // The letter is captured by value because the loop variable is gone when the callbacks run in
  // the next frame.
  for (char c : std::string("abcd")) layer->runAction(callOnce([&order, c] { order += c; }));
  // These actions were given no tag, so they all match -1 and the lookup returns the first one
  // started. Stopping it drops "a" and must leave the order of the rest as it was.
  layer->stopAction(layer->getActionByTag(-1));  // the first one, never started
  frames(1);
  EXPECT_EQ(order, "bcd");
}

TEST_F(UpdateTest, CallbacksChangeActionsOfTheirOwnNodeSafely) {
  auto* layer = runNewScene();
  auto* node = layer->addChild(eng::Node::create());
  std::string log;
  auto longOne = wait(10);
  node->runAction(longOne);
  node->runAction(callOnce([&] {
    log += "stop;";
    // This stops the action whose callback is running, the long one before it and the one still
    // waiting behind it. The update loop must therefore survive its list being emptied in the
    // middle of a step.
    node->stopAllActions();
    // Started inside the update: runs from the next frame, not in this one.
    node->runAction(callOnce([&] { log += "new;"; }));
  }));
  node->runAction(callOnce([&] { log += "never;"; }));
  frames(1);
  EXPECT_EQ(log, "stop;");
  EXPECT_EQ(longOne->stops, 1);
  // The one left is the action started inside the callback. It is counted at once, although its
  // first step comes a frame later.
  EXPECT_EQ(node->getNumberOfRunningActions(), 1);
  frames(1);
  EXPECT_EQ(log, "stop;new;");
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(UpdateTest, RemovalDuringUpdate) {
  struct Case {
    const char* what;
    int victim;  // 0 = self, 1 = sibling updated later, 2 = parent
  } cases[] = {{"self", 0}, {"later sibling", 1}, {"parent", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh tree, since the one before has removed a different part of it.
    director().reset();
    auto* layer = runNewScene();
    auto* group = layer->addChild(eng::Node::create());
    auto* a = group->addChild(eng::Node::create());
    auto* b = group->addChild(eng::Node::create());
    int bSteps = 0, bTimers = 0;
    // Handles don't keep their node alive. They turn empty when it is destroyed, which lets the
    // test ask about nodes whose raw pointers may no longer be used.
    eng::Handle<eng::Node> ha(a), hb(b), hg(group);
    a->runAction(callOnce([&] {
      // The action belongs to a, which updates before b. In the last two cases b is therefore
      // removed before its own turn in the same frame.
      eng::Node* victim = c.victim == 0 ? a : c.victim == 1 ? b : group;
      victim->removeFromParent();
      // The removed node is still usable until the frame step is over.
      victim->setPosition({1, 1});
    }));
    b->runAction(wait(1, [&] { ++bSteps; }));
    // With no interval given, the timer fires every frame: 3 calls in 3 frames if b survives. A
    // count of 0 in the other cases shows that b's timer did not get its turn even in the frame of
    // the removal.
    b->schedule("tick", [&](float) { ++bTimers; });
    frames(3);
    if (c.victim == 0) {
      EXPECT_FALSE(ha);
      EXPECT_EQ(bTimers, 3);
    } else {
      // b died with its subtree (or itself): no action step and no timer after removal.
      EXPECT_FALSE(hb);
      EXPECT_EQ(bTimers, 0);
      EXPECT_EQ(bSteps, 0);
    }
  }
}

TEST_F(UpdateTest, MovingToAnotherParentKeepsActionsAndTimers) {
  auto* layer = runNewScene();
  auto* a = layer->addChild(eng::Node::create());
  auto* b = layer->addChild(eng::Node::create());
  auto* n = a->addChild(eng::Node::create());
  int timer = 0;
  n->runAction(wait(1));
  n->scheduleOnce(
      "t", [&] { ++timer; }, 0.1f);
  // Adding a node that already has a parent moves it, without a removal in between. That is why
  // its action and timer go on, unlike after removeFromParent below.
  b->addChild(n->shared_from_this());
  EXPECT_EQ(n->getParent(), b);
  EXPECT_TRUE(a->getChildren().empty());
  seconds(0.2f);
  EXPECT_EQ(timer, 1);
  // The 0.1 s timer ran out within the 0.2 s, while the 1 s action still has 0.8 s to go.
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);
  // Removing stops them for good, also when the node is added again.
  n->runAction(wait(1));
  // The parent's reference goes away with the removal, so this one keeps n valid for the calls
  // that follow.
  auto keep = n->shared_from_this();
  n->removeFromParent();
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
  layer->addChild(keep);
  seconds(0.2f);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(UpdateTest, ActionsMadeBeforeEnteringStartOnEnter) {
  auto* layer = runNewScene();
  auto n = eng::Node::create();
  int calls = 0, timer = 0;
  n->runAction(callOnce([&] { ++calls; }));
  n->scheduleOnce(
      "later", [&] { ++timer; }, 0.5f);
  // A second passes while the node is in no scene. Neither the action nor the 0.5 s timer may use
  // up any of it.
  frames(60);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(timer, 0);
  layer->addChild(n);
  frames(1);
  EXPECT_EQ(calls, 1);
  // With the frame above this makes 29 since entering. The timer is due on the 30th, so its delay
  // counts from entering the scene and not from the scheduleOnce call.
  frames(28);
  EXPECT_EQ(timer, 0);
  frames(1);
  EXPECT_EQ(timer, 1);
}

class SchedulerTest : public CoreTest {};

TEST_F(SchedulerTest, TimersFireAtTheirFrames) {
  struct Case {
    const char* what;
    float interval;
    // Counts the calls after the first one, so a timer makes repeat + 1 calls: 2 gives three.
    unsigned repeat;
    // A delay above zero takes the place of the first interval and isn't added to it: delay 1 with
    // interval 0.25 fires at frame 60, then every 15 frames at 75 and 90.
    float delay;
    std::vector<int> frames;  // frames (1-based) with a call, within the first 130
  } cases[] = {
      {"every frame, twice", 0, 1, 0, {1, 2}},
      {"interval 0.5 forever", 0.5f, eng::Node::kRepeatForever, 0, {30, 60, 90, 120}},
      {"interval 0.5, 3 calls", 0.5f, 2, 0, {30, 60, 90}},
      {"first after 1 s, then every 0.25 s, 3 calls", 0.25f, 2, 1, {60, 75, 90}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    director().reset();
    auto* layer = runNewScene();
    std::vector<int> got;
    int frame = 0;
    layer->schedule(
        "t", [&](float) { got.push_back(frame); }, c.interval, c.repeat, c.delay);
    // Ticks by hand because the callback records the loop variable, which must hold the 1-based
    // number of the frame being run.
    for (frame = 1; frame <= 130; ++frame) director().tick(kFrame);
    EXPECT_EQ(got, c.frames);
    // A timer with a limited number of calls drops its key after the last one. All of those are
    // done by frame 90, so only the endless one is still scheduled at 130.
    EXPECT_EQ(layer->isScheduled("t"), c.repeat == eng::Node::kRepeatForever);
  }
}

TEST_F(SchedulerTest, SchedulingAPendingKeyReplacesIt) {
  auto* layer = runNewScene();
  std::vector<std::string> calls;
  layer->scheduleOnce(
      "Touch_Enable", [&] { calls.push_back("first"); }, 1.0f);
  seconds(0.5f);
  // The same key replaces the pending timer, and the new delay counts from now: 0.5 + 1.3 = 1.8 s.
  // The key "other" is independent and fires at 0.6 s.
  layer->scheduleOnce(
      "Touch_Enable", [&] { calls.push_back("second"); }, 1.3f);
  layer->scheduleOnce(
      "other", [&] { calls.push_back("other"); }, 0.1f);
  seconds(1.0f);  // 1.5 s: the first one would have fired at 1.0 s
  EXPECT_EQ(calls, std::vector<std::string>{"other"});
  seconds(0.8f);  // 2.3 s
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "second"}));
  seconds(2);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(SchedulerTest, UnscheduleAndRescheduleFromInsideTheCallback) {
  auto* layer = runNewScene();
  int calls = 0, rearmed = 0;
  layer->schedule(
      "hint",
      [&](float) {
        ++calls;
        // Removes the timer from within its own call. Without that it would fire about 20 times in
        // the 2 s.
        layer->unschedule("hint");
      },
      0.1f);
  layer->scheduleOnce(
      "again",
      [&] {
        // The first call comes at 0.2 s, makes rearmed 1 and schedules the same key again with a
        // different callback. That one fires at 0.4 s, makes it 2 and schedules nothing, so the
        // key is free at the end. Scheduling inside the callback must not be undone when the
        // finished timer is cleared away.
        if (++rearmed < 3)
          layer->scheduleOnce(
              "again", [&] { ++rearmed; }, 0.2f);
      },
      0.2f);
  seconds(2);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(layer->isScheduled("hint"));
  EXPECT_EQ(rearmed, 2);
  EXPECT_FALSE(layer->isScheduled("again"));
}

TEST_F(SchedulerTest, TimeStepIsClampedToAThirtiethOfASecond) {
  auto* layer = runNewScene();
  int calls = 0;
  layer->scheduleOnce(
      "t", [&] { ++calls; }, 0.1f);
  // Each long tick counts as 1/30 s, so two give 0.067 s, short of the 0.1 s delay, and four give
  // 0.133 s. The third would land right on the delay, where float rounding decides, so nothing is
  // checked there.
  director().tick(5.0f);
  director().tick(1.0f);
  EXPECT_EQ(calls, 0);
  EXPECT_NEAR(director().getTotalTime(), 2.0f / 30, 1e-6);
  director().tick(1.0f);
  director().tick(1.0f);
  EXPECT_EQ(calls, 1);
}

class StackTest : public CoreTest {
 protected:
  // A scene whose layer counts its timer calls, action steps, touches and keys.
  struct Probe {
    // Owns the scene and through it the layer. The raw layer pointer below is valid only while the
    // scene lives.
    eng::Ptr<eng::Scene> scene;
    eng::Layer* layer = nullptr;
    int ticks = 0, touches = 0, keys = 0;
  };
  class KeyLayer : public eng::Layer {
   public:
    // Points at the probe's counter and must be set before a key event arrives, because the
    // handler writes through it unchecked.
    int* keys = nullptr;
    void onKeyReleased(KeyCode, eng::Event*) override { ++*keys; }
  };
  // The probe lives on the heap because the timer, the touch listener and the key layer hold its
  // address. It must outlive any frame or input sent to its scene.
  std::unique_ptr<Probe> make() {
    auto p = std::make_unique<Probe>();
    p->scene = eng::Scene::create();
    auto layer = std::make_shared<KeyLayer>();
    layer->keys = &p->keys;
    layer->setKeyboardEnabled(true);
    p->layer = p->scene->addChild(layer);
    auto* raw = p.get();
    p->layer->schedule("tick", [raw](float) { ++raw->ticks; });
    auto l = eng::TouchListener::create();
    l->onTouchBegan = [raw](eng::Touch*, eng::Event*) {
      ++raw->touches;
      return true;
    };
    p->layer->addTouchListener(l);
    return p;
  }
  void tap() {
    auto& d = director().getEventDispatcher();
    // Ends the touch as well, so that id 0 is free for the next tap.
    d.touchBegan(0, {10, 10});
    d.touchEnded(0, {10, 10});
  }
};

TEST_F(StackTest, CoveredScenesPauseIndependentlyOfTheDirector) {
  auto a = make(), b = make();
  director().runWithScene(a->scene);
  frames(10);
  director().pushScene(b->scene);
  EXPECT_TRUE(a->scene->isCovered());
  EXPECT_EQ(director().getRunningScene(), b->scene.get());
  frames(10);
  tap();
  director().getEventDispatcher().keyReleased(true);
  // Still the 10 from before the push: the covered scene gets no timer calls and no input, while
  // the new top scene gets both.
  EXPECT_EQ(a->ticks, 10);
  EXPECT_EQ(a->touches, 0);
  EXPECT_EQ(a->keys, 0);
  EXPECT_EQ(b->ticks, 10);
  EXPECT_EQ(b->touches, 1);
  EXPECT_EQ(b->keys, 1);

  // Director pause: nothing runs; input goes on. Resume wakes the top scene only.
  director().pause();
  frames(10);
  tap();
  EXPECT_EQ(b->ticks, 10);
  EXPECT_EQ(b->touches, 2);
  director().resume();
  frames(10);
  // Resuming the director must not wake a scene that is paused because another one covers it. Only
  // popScene does that, after which its count goes on from 10 to 15.
  EXPECT_EQ(a->ticks, 10);
  EXPECT_EQ(b->ticks, 20);

  director().popScene();
  EXPECT_FALSE(a->scene->isCovered());
  EXPECT_FALSE(b->scene->isRunning());
  frames(5);
  tap();
  EXPECT_EQ(a->ticks, 15);
  EXPECT_EQ(a->touches, 1);
}

TEST_F(StackTest, ScenesChangeOnlyAfterTheCurrentStep) {
  auto a = make(), b = make();
  director().runWithScene(a->scene);
  int after = 0;
  // Copied because a->scene is reset before the callback runs and would give null there.
  auto* oldScene = a->scene.get();
  a->layer->runAction(callOnce([&] {
    director().replaceScene(b->scene);
    // Still the old scene until the step is over.
    EXPECT_EQ(director().getRunningScene(), oldScene);
  }));
  // Runs after the replace request in the same step and must still be called, since the old scene
  // finishes its step.
  a->layer->runAction(callOnce([&] { ++after; }));
  eng::Handle<eng::Layer> old(a->layer);
  // With this reference held, the scene would outlive the switch and the check that the layer was
  // destroyed would fail.
  a->scene.reset();  // the director owns it now
  frames(1);
  EXPECT_EQ(after, 1);
  EXPECT_EQ(director().getRunningScene(), b->scene.get());
  EXPECT_FALSE(old);  // destroyed with its scene
  // Popping the last scene ends the game.
  director().popScene();
  EXPECT_TRUE(director().hasEnded());
}

TEST_F(StackTest, TransitionKeepsTheOutgoingSceneRunningAndRestoresInput) {
  struct Case {
    const char* what;
    bool inputBefore;
    bool incomingEnablesAt05;
    bool tiles;
    bool expectAfter;
  } cases[] = {
      {"input off stays off", false, false, false, false},
      {"input on stays on", true, false, true, true},
      {"the incoming scene's own switch-on holds", false, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    director().reset();
    // Lives for one case only, so the director must let go of it at the end of the loop body.
    RecordingRenderer r;
    director().setRenderer(&r);
    auto a = make(), b = make();
    director().runWithScene(a->scene);
    director().getEventDispatcher().setEnabled(c.inputBefore);
    if (c.incomingEnablesAt05)
      b->layer->scheduleOnce(
          "on", [this] { director().getEventDispatcher().setEnabled(true); }, 0.5f);
    eng::Ptr<eng::Scene> t;
    if (c.tiles)
      t = eng::TransitionFadeTR::create(1.0f, b->scene);
    else
      t = eng::TransitionFade::create(1.0f, b->scene);
    director().replaceScene(t);
    EXPECT_TRUE(director().isInTransition());
    // During the fade the director already reports the incoming scene, not the transition object
    // that wraps it.
    EXPECT_EQ(director().getRunningScene(), b->scene.get());
    frames(30);
    director().drawFrame();
    // The dispatcher's switch is untouched; the transition blocks input by itself.
    director().getEventDispatcher().setEnabled(true);
    tap();
    director().getEventDispatcher().keyReleased(true);
    // Puts back what the switch held before the tap: on if it was on from the start or if the
    // incoming scene's timer, due on frame 30, has just turned it on. The value after the fade
    // then shows whether the transition changed it.
    director().getEventDispatcher().setEnabled(c.inputBefore || c.incomingEnablesAt05);
    EXPECT_EQ(a->touches + b->touches + a->keys + b->keys, 0);
    EXPECT_EQ(a->ticks, 30);  // runs on until the fade ends
    EXPECT_EQ(b->ticks, 30);
    frames(30);
    EXPECT_FALSE(director().isInTransition());
    EXPECT_FALSE(a->scene->isRunning());
    EXPECT_EQ(a->ticks, 60);
    EXPECT_EQ(director().getEventDispatcher().isEnabled(), c.expectAfter);
    frames(1);
    EXPECT_EQ(a->ticks, 60);
    director().getEventDispatcher().setEnabled(true);
    tap();
    // Exactly one: the tap during the fade was dropped for good, not held back and delivered
    // later.
    EXPECT_EQ(b->touches, 1);
    EXPECT_GT(r.frames, 0);
    director().setRenderer(nullptr);
  }
}

TEST_F(StackTest, PushedSceneWithFadeCoversOnlyWhenTheFadeEnds) {
  auto a = make(), b = make();
  director().runWithScene(a->scene);
  int followUp = 0;
  // The follow-up of a push: a timer that runs out only after the popup is gone.
  a->layer->scheduleOnce(
      "after", [&] { ++followUp; }, 0.7f);
  // The timer of a runs on during the fade and uses 0.5 s of its 0.7 s. It then stands still for
  // the 3 s under the popup, and after the pop 0.1 s is too short for the remaining 0.2 s, while
  // 0.1 + 0.11 s is enough.
  director().pushScene(eng::TransitionFade::create(0.5f, b->scene));
  seconds(0.5f);
  EXPECT_FALSE(director().isInTransition());
  EXPECT_TRUE(a->scene->isCovered());
  EXPECT_EQ(a->ticks, 30);
  seconds(3);
  EXPECT_EQ(followUp, 0);
  director().popScene();
  seconds(0.1f);
  EXPECT_EQ(followUp, 0);
  seconds(0.11f);
  EXPECT_EQ(followUp, 1);
  // Only a is left: the fade must not leave an entry of its own on the stack.
  EXPECT_EQ(director().getSceneStack().size(), 1u);
}
