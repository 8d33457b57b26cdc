// The action library, run on nodes of a running scene at 60 frames a second.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_support.h"
#include "engine/action/actions.h"
#include "engine/base/log.h"
#include "engine/node/progress_timer.h"
#include "engine/node/sprite.h"

using namespace coretest;
namespace a = eng::a;

namespace {

// The base SetUp must run first: it resets the director, which then runs the new scene. layer_ is
// a plain pointer that owns nothing, so it is only good until TearDown resets the director again.
class ActionTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    eng::setLogEcho(false);
    layer_ = runNewScene();
  }
  void TearDown() override {
    eng::takeLogLines();
    CoreTest::TearDown();
  }
  // A node at the origin, scale 1, rotation 0, opacity 255, in the running scene.
  template <class T = eng::Node>
  T* addNode(eng::Ptr<T> node = nullptr) {
    // With no argument this makes a default T, so addNode() gives a plain eng::Node. Sprites and
    // progress timers are made by the caller and passed in. The result is a raw pointer; a test
    // that removes the node must not use it afterwards.
    if (!node) node = std::make_shared<T>();
    return layer_->addChild(node);
  }
  eng::Layer* layer_ = nullptr;
};

// ---------------------------------------------------------------- values at given times

struct Sample {
  // Counted from runAction, not from the sample before. Samples must be in rising order: a lower
  // number would run no updates and read the value of a later frame.
  int frame;  // frames after runAction
  float value;
};

// One row of the value table. It holds a function that makes the action, so an action, which keeps
// state as it runs, is built anew inside the test. `setup` runs before runAction and gives the
// node its starting value.
struct ValueCase {
  const char* name;
  std::function<a::ActionPtr()> make;
  std::function<float(eng::Node&)> read;
  std::vector<Sample> samples;
  std::function<void(eng::Node&)> setup = {};
  // Must be true where `read` or `setup` casts to ProgressTimer, since those casts are not
  // checked.
  bool onProgressTimer = false;
};

float posX(eng::Node& n) { return n.getPositionX(); }
float posY(eng::Node& n) { return n.getPositionY(); }
float opacity(eng::Node& n) { return n.getOpacity(); }
float rotation(eng::Node& n) { return n.getRotation(); }
float scaleX(eng::Node& n) { return n.getScaleX(); }
float scaleY(eng::Node& n) { return n.getScaleY(); }
float percent(eng::Node& n) { return static_cast<eng::ProgressTimer&>(n).getPercentage(); }

class ActionValueTest : public ActionTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ActionValueTest, ValueAtFrames) {
  const ValueCase& c = GetParam();
  // The cast gives both branches of the conditional the same pointer type.
  eng::Node* node = c.onProgressTimer
                        ? static_cast<eng::Node*>(addNode(eng::ProgressTimer::create(nullptr)))
                        : addNode();
  // Calling an empty std::function throws, and many rows leave `setup` out.
  if (c.setup) c.setup(*node);
  node->runAction(c.make());
  int frame = 0;
  for (const Sample& s : c.samples) {
    // Runs only the updates between two samples: for samples 15 and 45 it ticks 15 times, then 30.
    frames(s.frame - frame);
    frame = s.frame;
    EXPECT_NEAR(c.read(*node), s.value, 0.02f) << "at frame " << s.frame;
  }
}

// Numbers follow from 60 updates a second. Rotating from 350 to 10 reads 360 halfway, a turn of
// +20 rather than -340, and ends on 10, not 370. Scaling 1.5 by 2 ends at 3, with 2.25 halfway.
// Progress from 50 to 150 would reach 100 at frame 30 and is held there.
const ValueCase kValueCases[] = {
    {"SequenceRunsStepsOneAfterAnother",
     [] {
       // Reads y, which the first move leaves alone: still 0 at frame 30, then 15 of the second
       // move's 30 frames give 30.
       return a::seq(a::moveBy(0.5f, {60, 0}), a::moveBy(0.5f, {0, 60}));
     },
     posY,
     {{15, 0}, {30, 0}, {45, 30}, {60, 60}, {90, 60}}},
    {"SequenceTimeCarriesOverIntoTheNextStep",
     [] {
       // The steps take 15, 6 and 30 frames, so they end at frames 15, 21 and 51. Frame 36 is
       // halfway through the last: 30 + 30 = 60.
       return a::seq(a::moveBy(0.25f, {30, 0}), a::delay(0.1f), a::moveBy(0.5f, {60, 0}));
     },
     posX,
     {{15, 30}, {21, 30}, {36, 60}, {51, 90}, {80, 90}}},
    {"ZeroLengthStepsBetweenRunInTheSameUpdate",
     [] {
       // At frame 30 the first move reaches 60 and place() sets x to 0 in the same update. Had
       // place() waited for the next update, the sample there would read 60.
       return a::seq(a::moveTo(0.5f, {60, 0}), a::place({0, 100}), a::moveBy(0.5f, {60, 0}));
     },
     posX,
     {{15, 30}, {30, 0}, {45, 30}, {60, 60}}},
    {"SpawnRunsTogether",
     [] {
       // The fade is over at frame 30 but the move goes on to 60, so the 0 at frame 45 shows that
       // a finished part keeps its end value. Frame 20 is 255 * (1 - 20/30) = 85.
       return a::together(a::moveTo(1, {60, 0}), a::fadeTo(0.5f, 0));
     },
     opacity,
     {{20, 85}, {30, 0}, {45, 0}}},
    {"SpawnLongestPartSetsTheEnd",
     [] {
       return a::together(a::moveTo(1, {60, 0}), a::fadeTo(0.5f, 0));
     },
     posX,
     {{30, 30}, {60, 60}}},
    {"RepeatRestartsItsSequence",
     [] {
       // place() puts x back to 0 each round, so frame 45 reads 30. If the second round left it
       // out, x would be 90 there.
       return a::repeat(a::seq(a::place({0, 0}), a::moveBy(0.5f, {60, 0})), 2);
     },
     posX,
     {{15, 30}, {45, 30}, {60, 60}, {90, 60}}},
    {"RepeatOfRelativeMovesAddsUp",
     [] {
       return a::repeat(a::moveBy(0.25f, {10, 0}), 4);
     },
     posX,
     {{15, 10}, {30, 20}, {60, 40}, {90, 40}}},
    {"EaseInRate2",
     [] {
       // The rate is an exponent on the time: 0.5 ^ 2 = 0.25 of the way.
       return a::easeIn(a::moveBy(1, {100, 0}), 2);
     },
     posX,
     {{30, 25}, {60, 100}}},
    {"EaseInRateBelowOneIsNotClamped",
     [] {
       // 0.25 ^ 0.5 = 0.5, so x is 50 at a quarter of the time. A rate held at 1 or more would
       // give 25.
       return a::easeIn(a::moveBy(1, {100, 0}), 0.5f);
     },
     posX,
     {{15, 50}, {60, 100}}},
    {"EaseOutRate2",
     [] {
       // Easing out uses the inverse exponent: 0.5 ^ (1/2) = 0.7071.
       return a::easeOut(a::moveBy(1, {100, 0}), 2);
     },
     posX,
     {{30, 70.7107f}, {60, 100}}},
    {"EaseInOutRate2",
     [] {
       // Each half is eased by itself: at a quarter of the time (2 * 0.25) ^ 2 / 2 = 0.125, and
       // the second half mirrors it, 1 - 0.125 = 0.875.
       return a::easeInOut(a::moveBy(1, {100, 0}), 2);
     },
     posX,
     {{15, 12.5f}, {30, 50}, {45, 87.5f}, {60, 100}}},
    {"EaseRate1IsLinear",
     [] {
       return a::easeOut(a::moveBy(1, {100, 0}), 1);
     },
     posX,
     {{15, 25}, {45, 75}}},
    {"BackInDipsBelowTheStart",
     [] {
       // With the usual back constant s = 1.70158, t * t * ((s + 1) * t - s) at t = 0.5 is
       // -0.0877, so the node first moves backwards.
       return a::backIn(a::moveBy(1, {100, 0}));
     },
     posX,
     {{30, -8.76975f}, {60, 100}}},
    {"BackOutOvershoots",
     [] {
       return a::backOut(a::moveBy(1, {100, 0}));
     },
     posX,
     {{30, 108.76975f}, {60, 100}}},
    {"BackInOut",
     [] {
       // Here s is multiplied by 1.525, to about 2.595, and each half of the time has its own
       // curve. That gives -0.0997 at a quarter and 1.0997 at three quarters.
       return a::backInOut(a::moveBy(1, {100, 0}));
     },
     posX,
     {{15, -9.96818f}, {30, 50}, {45, 109.96818f}, {60, 100}}},
    {"ElasticInOut",
     [] {
       // At three quarters of the time the swing left is 0.5 * 2 ^ -5 * sin(150 degrees) = 0.0078,
       // hence 100.78.
       return a::elasticInOut(a::moveBy(1, {100, 0}), 0.3f);
     },
     posX,
     {{30, 50}, {45, 100.78125f}, {60, 100}}},
    {"EasedSequence",
     [] {
       // The ease bends the time of the whole sequence: at frame 30 a quarter of it has passed,
       // which is half of the first move. Easing each step by itself would have finished the first
       // move there, at 50.
       return a::easeIn(a::seq(a::moveBy(0.5f, {50, 0}), a::moveBy(0.5f, {50, 0})), 2);
     },
     posX,
     {{30, 25}, {60, 100}}},
    {"JumpInPlace",
     [] {
       // Two jumps in 60 frames take 30 each, so the tops lie at frames 15 and 45 and the node
       // lands at 30 and 60.
       return a::jumpBy(1, {0, 0}, 20, 2);
     },
     posY,
     {{15, 20}, {30, 0}, {45, 20}, {60, 0}}},
    {"JumpToMovesAcross",
     [] {
       return a::jumpTo(1, {100, 0}, 10, 1);
     },
     posY,
     {{30, 10}, {60, 0}}},
    {"JumpToHorizontal",
     [] {
       return a::jumpTo(1, {100, 0}, 10, 1);
     },
     posX,
     {{30, 50}, {60, 100}}},
    {"RotateToTurnsTheShortWay",
     [] { return a::rotateTo(1, 10); },
     rotation,
     {{30, 360}, {60, 10}},
     [](eng::Node& n) { n.setRotation(350); }},
    {"RotateBy", [] { return a::rotateBy(0.5f, 720); }, rotation, {{15, 360}, {30, 720}}},
    {"ScaleToPerAxis", [] { return a::scaleTo(1, 2, 3); }, scaleY, {{30, 2}, {60, 3}}},
    {"ScaleByMultiplies",
     [] { return a::scaleBy(1, 2); },
     scaleX,
     {{30, 2.25f}, {60, 3}},
     [](eng::Node& n) { n.setScale(1.5f); }},
    {"FadeToReadsTheStartWhenItStarts",
     [] { return a::seq(a::delay(0.5f), a::fadeTo(0.5f, 0)); },
     opacity,
     {{10, 200}, {45, 100}, {60, 0}},
     [](eng::Node& n) { n.setOpacity(200); }},
    {"ProgressTo",
     [] { return a::progressTo(1, 80); },
     percent,
     {{30, 50}, {60, 80}},
     [](eng::Node& n) { static_cast<eng::ProgressTimer&>(n).setPercentage(20); },
     true},
    {"ProgressFromTo",
     [] { return a::progressFromTo(1, 100, 0); },
     percent,
     {{15, 75}, {60, 0}},
     {},
     true},
    {"ProgressIsClamped",
     [] { return a::progressFromTo(1, 50, 150); },
     percent,
     {{15, 75}, {30, 100}, {60, 100}},
     {},
     true},
};

// gtest takes these names as part of the test name, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Actions, ActionValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// "To" actions read their start when they start, not when the sequence is made or run.
TEST_F(ActionTest, MoveToInSequenceStartsFromWhereTheNodeIsThen) {
  auto* node = addNode();
  node->runAction(a::seq(a::delay(0.5f), a::moveTo(0.5f, {100, 0})));
  frames(10);
  // Still inside the delay of 30 frames. From here the move covers 50 to 100, so halfway is 75; a
  // start read in runAction would have given 50.
  node->setPosition(50, 0);
  frames(35);  // 0.25 s into the move
  EXPECT_NEAR(node->getPositionX(), 75, 0.01f);
}

// Relative moves add up with other changes of the position made while they run.
TEST_F(ActionTest, MoveByStacksWithAJumpInPlace) {
  auto* node = addNode();
  node->runAction(a::moveBy(1, {60, 0}));
  // Both actions write the position of the same node. If either set a position worked out from its
  // own start alone, it would wipe out what the other had added.
  node->runAction(a::jumpBy(0.5f, {0, 0}, 10, 1));
  // Frame 15 is the top of the 30-frame jump and a quarter of the move, so both show at once.
  frames(15);
  EXPECT_NEAR(node->getPositionX(), 15, 0.01f);
  EXPECT_NEAR(node->getPositionY(), 10, 0.01f);
  frames(45);
  EXPECT_FLOAT_EQ(node->getPositionX(), 60);
  EXPECT_FLOAT_EQ(node->getPositionY(), 0);
}

// ---------------------------------------------------------------- exact ends

struct EndCase {
  const char* name;
  std::function<a::ActionPtr()> make;
};

class ExactEndTest : public ActionTest, public ::testing::WithParamInterface<EndCase> {};

// A finished move stands exactly on its target and a finished fade-in is exactly 255, with
// durations that are no whole number of frames and easings that overshoot on the way.
TEST_P(ExactEndTest, MoveEndsOnTargetAndFadeInAt255) {
  auto* node = addNode();
  // In floating point, start + (target - start) need not give back the target exactly. Starting
  // from values such as 0.1 and 0.7 brings that out, and the checks below compare without
  // tolerance.
  node->setPosition(0.1f, 0.7f);
  node->setOpacity(3);
  node->runAction(GetParam().make());
  // Longer than any row needs: the longest take 1.3 s, which is 78 frames.
  frames(200);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
  EXPECT_EQ(node->getPositionX(), 0.3f);
  EXPECT_EQ(node->getPositionY(), 123.456f);
  EXPECT_EQ(node->getOpacity(), 255);
}

const EndCase kEndCases[] = {
    {"Plain",
     [] {
       return a::together(a::moveTo(0.7f, {0.3f, 123.456f}), a::fadeIn(0.37f));
     }},
    {"EaseOut",
     [] {
       return a::together(a::easeOut(a::moveTo(0.71f, {0.3f, 123.456f}), 2.5f),
                          a::easeIn(a::fadeIn(0.33f), 0.3f));
     }},
    {"Back",
     [] {
       // The eased time leaves the range 0 to 1 on the way, which asks the fade for opacities
       // below 0 and above 255. It must still end on 255.
       return a::together(a::backOut(a::moveTo(0.9f, {0.3f, 123.456f})),
                          a::backInOut(a::fadeIn(1.01f)));
     }},
    {"Elastic",
     [] {
       return a::together(a::elasticInOut(a::moveTo(1.3f, {0.3f, 123.456f}), 0.3f),
                          a::elasticInOut(a::fadeIn(0.5f), 0.45f));
     }},
    {"Jump",
     [] {
       // Three jumps add height on top of the straight path, and that height must be exactly 0 at
       // the end.
       return a::together(a::jumpTo(0.77f, {0.3f, 123.456f}, 40, 3), a::fadeIn(0.1f));
     }},
    {"InSequence",
     [] {
       // The last move starts from (9, 9), where an earlier step left the node. The time left over
       // at the end of each step passes into the next.
       return a::seq(a::fadeTo(0, 0), a::moveTo(0.43f, {9, 9}), a::fadeIn(0.29f),
                     a::moveTo(0.58f, {0.3f, 123.456f}));
     }},
    {"ZeroLength",
     [] {
       // Steps without length have no time to divide by, and must still set their end values.
       return a::seq(a::moveTo(0, {0.3f, 123.456f}), a::fadeTo(0, 255));
     }},
};

INSTANTIATE_TEST_SUITE_P(Actions, ExactEndTest, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- when callbacks fire

struct FireCase {
  const char* name;
  float delay;
  int frame;  // the update in which the callback runs
};

class CallbackTimeTest : public ActionTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(CallbackTimeTest, CallAfterDelayRunsOnItsFrame) {
  auto* node = addNode();
  int firedAt = -1, frame = 0;
  // The callback keeps references to locals of this test. That holds because updates run only
  // inside the test body.
  node->runAction(a::seq(a::delay(GetParam().delay), a::call([&] { firedAt = frame; })));
  EXPECT_EQ(firedAt, -1);  // nothing inside runAction
  // `frame` is set before the update it numbers, so the callback stores the right one. The
  // increment after the firing does no harm, as firedAt is already set. The bound ends the loop if
  // the callback does not come.
  for (frame = 1; frame <= 400 && firedAt < 0; ++frame) frames(1);
  EXPECT_EQ(firedAt, GetParam().frame);
}

// Zero waits for the first update, as runAction calls nothing itself. One must fire at 60 and not
// slip to 61 through the rounding of sixty added steps of 1/60. Short is less than one update
// long.
INSTANTIATE_TEST_SUITE_P(Actions, CallbackTimeTest,
                         ::testing::Values(FireCase{"Zero", 0, 1}, FireCase{"Half", 0.5f, 30},
                                           FireCase{"One", 1, 60}, FireCase{"Odd", 2.5f, 150},
                                           FireCase{"Short", 0.001f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- running-action count

struct CountCase {
  const char* name;
  std::function<a::ActionPtr()> make;
  int lastFrame;  // the update of the last step
};

class RunningCountTest : public ActionTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(RunningCountTest, CountedFromRunActionUntilTheLastStep) {
  auto* node = addNode();
  node->runAction(GetParam().make());
  EXPECT_EQ(node->getNumberOfRunningActions(), 1) << "right after runAction";
  // Stops one update before the last; for a lastFrame of 1 it does not run at all. ASSERT ends the
  // test at the first wrong frame instead of repeating the failure.
  for (int f = 1; f < GetParam().lastFrame; ++f) {
    frames(1);
    ASSERT_EQ(node->getNumberOfRunningActions(), 1) << "frame " << f;
  }
  frames(1);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// Actions without length, an empty sequence and a repeat of zero rounds still take one update and
// count as running until then. The nested repeats make 3 * 2 = 6 delays of 6 frames, so 36.
const CountCase kCountCases[] = {
    {"ZeroLengthFade", [] { return a::fadeTo(0, 255); }, 1},
    {"Call", [] { return a::call([] {}); }, 1},
    {"EmptySequence", [] { return a::sequence({}); }, 1},
    {"SequenceOfInstants",
     [] {
       // Three instant steps share one update; one step per update would make this 3.
       return a::seq(a::show(), a::place({3, 3}), a::hide());
     },
     1},
    {"DelayThenCall", [] { return a::seq(a::delay(0.5f), a::call([] {})); }, 30},
    {"Repeat",
     [] {
       return a::repeat(a::moveBy(0.25f, {1, 0}), 2);
     },
     30},
    {"RepeatZeroTimes",
     [] {
       return a::repeat(a::moveBy(0.25f, {1, 0}), 0);
     },
     1},
    {"Spawn", [] { return a::together(a::delay(0.2f), a::delay(0.5f)); }, 30},
    {"Eased", [] { return a::backOut(a::scaleTo(0.5f, 2)); }, 30},
    {"NestedRepeats", [] { return a::repeat(a::repeat(a::delay(0.1f), 3), 2); }, 36},
};

INSTANTIATE_TEST_SUITE_P(Actions, RunningCountTest, ::testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ActionTest, CountIsStillOneInsideTheLastCallback) {
  auto* node = addNode();
  int inside = -1;
  // The action leaves the node's count only after its last step has returned, so a callback still
  // sees it as running.
  node->runAction(
      a::seq(a::delay(0.2f), a::call([&] { inside = node->getNumberOfRunningActions(); })));
  frames(12);
  EXPECT_EQ(inside, 1);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

// ---------------------------------------------------------------- repeat counts

TEST_F(ActionTest, RepeatOfAllOnesRunsForGood) {
  auto* node = addNode();
  int rounds = 0;
  // A round lasts 0.5 + 0.25 s, or 45 frames. The two steps of no length add no time, and the
  // second move takes back the 10 units of the first.
  node->runAction(a::repeat(a::seq(a::fadeTo(0, 255), a::moveBy(0.5f, {10, 0}), a::fadeTo(0.25f, 0),
                                   a::moveBy(0, {-10, 0}), a::call([&] { ++rounds; })),
                            static_cast<unsigned>(-1)));
  // 36000 updates / 45 = 800. Time lost or gained at the end of a round would add up and change
  // the count. The last update also ends a round, so x can be compared with exactly 0.
  seconds(600);  // ten minutes = 800 rounds
  EXPECT_EQ(rounds, 800);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1);
  EXPECT_EQ(node->getPositionX(), 0);
}

TEST_F(ActionTest, EndlessRoundsOfNoLengthRunOncePerUpdate) {
  auto* node = addNode();
  int calls = 0, foreverCalls = 0;
  // A round of no length uses up no time, so going on while time is left would not end. One round
  // per update is the rule, for repeat with the endless count and for forever alike.
  node->runAction(a::repeat(a::call([&] { ++calls; }), 0xffffffffu));
  node->runAction(a::forever(a::seq(a::show(), a::call([&] { ++foreverCalls; }))));
  frames(10);
  EXPECT_EQ(calls, 10);
  EXPECT_EQ(foreverCalls, 10);
  EXPECT_EQ(node->getNumberOfRunningActions(), 2);
}

TEST_F(ActionTest, FiniteRepeatRestartsEveryStepEachRound) {
  auto* node = addNode();
  std::string log;
  // Both callbacks must be able to fire again in each round. Three rounds of 6 frames fit well
  // within the second.
  node->runAction(a::repeat(
      a::seq(a::call([&] { log += "a"; }), a::delay(0.1f), a::call([&] { log += "b"; })), 3));
  seconds(1);
  EXPECT_EQ(log, "ababab");
}

// ---------------------------------------------------------------- callbacks that change things

TEST_F(ActionTest, CallbackStopsItsOwnSequence) {
  auto* node = addNode();
  bool after = false;
  // The stop comes from inside the sequence's own step. The sequence must survive until that step
  // returns, and must not go on to the move or the second call.
  node->runAction(a::seq(a::delay(0.1f), a::call([&] { node->stopAllActions(); }),
                         a::moveBy(0.1f, {5, 0}), a::call([&] { after = true; })));
  frames(30);
  EXPECT_FALSE(after);
  EXPECT_EQ(node->getPositionX(), 0);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, CallbackStopsTheEndlessRepeatItRunsIn) {
  auto* node = addNode();
  int rounds = 0;
  // The callback refers to `loop` inside the statement that sets it. This works because runAction
  // does not step the action, so `loop` has its value before the first round.
  eng::Action* loop = node->runAction(a::forever(a::seq(a::delay(0.1f), a::call([&] {
                                                          if (++rounds == 3) node->stopAction(loop);
                                                        }))));
  // Time for 20 rounds of 6 frames, of which only 3 may run.
  seconds(2);
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, CallbackStopsAndRestartsActionsOfItsNode) {
  auto* node = addNode();
  node->runAction(a::moveBy(10, {1000, 0}));
  // The callback empties the node's actions and adds a new one while they are being stepped. The
  // ten-second move must stop too: if it went on, x would not stand at exactly -5.
  node->runAction(a::seq(a::delay(0.1f), a::call([&] {
                           node->stopAllActions();
                           node->runAction(a::moveTo(0.1f, {-5, 0}));
                         })));
  frames(30);
  EXPECT_EQ(node->getPositionX(), -5);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, CallbackRemovesItsOwnNode) {
  auto* node = addNode();
  bool after = false;
  // The layer holds the node, so after this callback `node` may point to nothing. The checks below
  // ask only the layer.
  node->runAction(a::seq(a::delay(0.1f), a::call([&] { node->removeFromParent(); }),
                         a::call([&] { after = true; })));
  frames(10);
  EXPECT_FALSE(after);
  EXPECT_TRUE(layer_->getChildren().empty());
}

TEST_F(ActionTest, CallbackRemovesAnotherNodeThatRunsActions) {
  auto* node = addNode();
  auto* other = addNode();
  // Both nodes reach a callback at frame 6, so `other` is removed in the very update in which its
  // own callback is due.
  other->runAction(a::forever(a::seq(a::moveBy(0.1f, {1, 0}), a::call([] {}))));
  node->runAction(a::seq(a::delay(0.1f), a::call([&] { other->removeFromParent(); })));
  frames(30);
  ASSERT_EQ(layer_->getChildren().size(), 1u);
  EXPECT_EQ(layer_->getChildren()[0].get(), node);
}

TEST_F(ActionTest, RemoveSelfEndsTheSequence) {
  auto* node = addNode();
  bool after = false;
  node->runAction(a::seq(a::moveBy(0.1f, {5, 0}), a::removeSelf(), a::call([&] { after = true; })));
  // The move needs 6 frames, so after 5 the node must still be there.
  frames(5);
  EXPECT_EQ(layer_->getChildren().size(), 1u);
  frames(5);
  EXPECT_TRUE(layer_->getChildren().empty());
  EXPECT_FALSE(after);
}

TEST_F(ActionTest, CallbackInsideSpawnAndEaseStopsEverything) {
  auto* node = addNode();
  // The stop is called two levels down, inside an ease inside a spawn, and must also end the move
  // running beside it. Easing does not shift the end, so the callback comes at frame 12.
  node->runAction(
      a::together(a::moveBy(1, {100, 0}),
                  a::easeIn(a::seq(a::delay(0.2f), a::call([&] { node->stopAllActions(); })), 2)));
  frames(60);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0);
  // Only that the move was cut short is checked; left alone it would have reached 100 at frame 60.
  EXPECT_LT(node->getPositionX(), 100);
}

TEST_F(ActionTest, NothingOfASequenceRunsInsideRunAction) {
  auto* node = addNode();
  bool called = false;
  // Three steps without length, each with an effect that can be seen, so one done too early would
  // show in the checks before the first update.
  node->runAction(a::seq(a::call([&] { called = true; }), a::place({7, 7}), a::hide()));
  EXPECT_FALSE(called);
  EXPECT_EQ(node->getPositionX(), 0);
  EXPECT_TRUE(node->isVisible());
  frames(1);
  EXPECT_TRUE(called);
  EXPECT_EQ(node->getPositionX(), 7);
  EXPECT_FALSE(node->isVisible());
}

TEST_F(ActionTest, ShowHideTint) {
  auto* node = addNode();
  node->setVisible(false);
  // show() takes no time, so the tint has its full 60 frames. Halfway from white, red is 127.5 and
  // green 177.5; the tolerance of 1 allows rounding either way.
  node->runAction(a::seq(a::show(), a::tintTo(1, 0, 100, 255)));
  frames(30);
  EXPECT_TRUE(node->isVisible());
  EXPECT_NEAR(node->getColor().r, 128, 1);
  EXPECT_NEAR(node->getColor().g, 178, 1);
  EXPECT_EQ(node->getColor().b, 255);
  frames(30);
  EXPECT_EQ(node->getColor(), (eng::Color3B{0, 100, 255}));
}

// ---------------------------------------------------------------- frame animation

TEST_F(ActionTest, AnimateShowsEachFrameInTurn) {
  auto* sprite = addNode(eng::Sprite::create("start.png"));
  auto anim = eng::Animation::create({"f1.png", "f2.png", "f3.png"}, 0.5f);
  sprite->runAction(a::animate(anim));
  // The first image shows from the first update, not only after its half second has passed.
  frames(1);
  EXPECT_EQ(sprite->getImageFile(), "f1.png");
  frames(30);  // 31 frames: the second half second
  EXPECT_EQ(sprite->getImageFile(), "f2.png");
  frames(30);
  EXPECT_EQ(sprite->getImageFile(), "f3.png");
  // After 91 updates the 90 frames of the animation are over. The last image stays, since no
  // return to the first was asked for.
  frames(30);
  EXPECT_EQ(sprite->getImageFile(), "f3.png");
  EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
}

TEST_F(ActionTest, AnimateCanRestoreTheOriginalFrame) {
  auto* sprite = addNode(eng::Sprite::create("start.png"));
  // The last argument asks for the original image at the end. Two images of 6 frames each: f2
  // shows at frame 8, and at 12 start.png is back.
  sprite->runAction(a::animate(eng::Animation::create({"f1.png", "f2.png"}, 0.1f, true)));
  frames(8);
  EXPECT_EQ(sprite->getImageFile(), "f2.png");
  frames(4);
  EXPECT_EQ(sprite->getImageFile(), "start.png");
}

// ---------------------------------------------------------------- the one-call frame step

// The node and the composites step actions with stepDone; what it answers must be what
// isDone and excessTime say afterwards, for the engine's own actions and for one made
// elsewhere (which gets the default). Steps of uneven length leave time over at the ends.
TEST_F(ActionTest, OneCallStepAnswersAsIsDoneAndExcessTime) {
  struct Case {
    const char* name;
    std::function<a::ActionPtr()> make;
  };
  const std::vector<Case> cases = {
      {"move",
       [] {
         return a::moveBy(0.3f, {10, 0});
       }},
      {"delay of no length", [] { return a::delay(0); }},
      {"sequence with instant steps",
       [] {
         return a::seq(a::show(), a::fadeTo(0.2f, 10), a::place({1, 1}), a::delay(0.1f));
       }},
      {"repeat of a sequence",
       [] {
         return a::repeat(a::seq(a::moveBy(0.1f, {1, 0}), a::rotateBy(0.15f, 30)), 3);
       }},
      {"spawn", [] { return a::together(a::scaleTo(0.2f, 2), a::fadeOut(0.35f)); }},
      {"ease around a sequence",
       [] {
         return a::easeInOut(a::seq(a::delay(0.1f), a::moveTo(0.2f, {5, 5})), 2);
       }},
      {"sequence with a callback", [] { return a::seq(a::delay(0.05f), a::call([] {})); }},
      {"sequence of an action made elsewhere",
       [] { return a::seq(std::make_shared<Wait>(0.2f), a::delay(0.1f)); }},
  };
  // The step of 0 must change nothing, while 0.25 can run past several short parts at once. Five
  // steps add up to 0.433 s, so the longest case, 0.75 s, ends well within the 40 allowed.
  const float steps[] = {0.07f, 0.013f, 0.1f, 0.0f, 0.25f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* node = addNode();
    auto action = c.make();
    // Started by hand instead of through runAction, so the steps below are the only ones it gets.
    action->startWithTarget(node);
    bool done = false;
    for (int i = 0; i < 40 && !done; ++i) {
      // A value no leftover time can have; if stepDone finished without setting it, the comparison
      // would fail.
      float excess = -1;
      done = action->stepDone(steps[i % 5], &excess);
      // isDone and excessTime are asked after the step, since they describe the state it left. The
      // leftover is compared exactly: a composite passes it on to its next part, so a difference
      // would shift later steps.
      EXPECT_EQ(done, action->isDone()) << "step " << i;
      if (done) {
        EXPECT_EQ(excess, action->excessTime()) << "step " << i;
      }
    }
    EXPECT_TRUE(done);
    node->removeFromParent();
  }
}

}  // namespace
