// The monkey: what counts as a stuck game (frame by frame and end to end on small scenes
// that stick, freeze, throw or quit), the work that ends by itself, second-finger commands,
// and runs that repeat for a seed.
#include "engine/runner/monkey.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/action/actions.h"
#include "engine/audio/audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/native/native_bridge.h"
#include "engine/native/null/null_native.h"
#include "engine/node/sprite.h"
#include "engine/runner/registry.h"
#include "engine/runner/runner.h"
#include "engine/store/store.h"

namespace {

using eng::runner::FrameLook;
using eng::runner::StuckWatch;

// ---- the stuck rule, frame by frame ----

struct Phase {
  FrameLook look;
  double seconds;
};

// Feeds the phases at 60 frames a second; the first reason given, or "".
std::string watch(const std::vector<Phase>& phases) {
  // One StuckWatch sees all phases, so time carries over from one phase to the next.
  StuckWatch w;
  for (const Phase& p : phases) {
    // Adding 0.5 rounds to the nearest frame, where a bare cast would drop one whenever the
    // product falls just below a whole number. 0.05 s gives 3 frames.
    long frames = static_cast<long>(p.seconds * 60 + 0.5);
    for (long i = 0; i < frames; ++i)
      if (auto why = w.frame(p.look, 1.0 / 60); !why.empty()) return why;
  }
  return "";
}

FrameLook off() {
  FrameLook l;
  l.inputOn = false;
  l.scene = "S";
  return l;
}
FrameLook on() {
  FrameLook l;
  l.scene = "S";
  return l;
}
// Takes the look by value, so calls can be nested to set several flags and the look passed in
// stays as it was.
FrameLook with(FrameLook l, bool FrameLook::*field) {
  l.*field = true;
  return l;
}

// Input that is off with nothing to end it is stuck after 15 s, hence the rows at 14 and 16.
// Ending work or a transition explains a lock, but only up to 60 s. A moment with input on starts
// both counts afresh: 10 + 10 and 50 + 50 pass although the sums exceed the limits. A popup
// excuses a pause, which ending work does not, but it does not excuse input that is off.
TEST(MonkeyStuckRule, LocksThatStickAndLocksThatAreExplained) {
  struct Row {
    const char* what;
    std::vector<Phase> phases;
    const char* stuck;  // part of the reason, or null: not stuck
  };
  const FrameLook paused = with(on(), &FrameLook::paused);
  const Row table[] = {
      {"input off 14 s, nothing runs", {{off(), 14}}, nullptr},
      {"input off 16 s, nothing runs", {{off(), 16}}, "input off"},
      {"off 10 s, on a frame, off 10 s", {{off(), 10}, {on(), 0.05}, {off(), 10}}, nullptr},
      {"off 20 s while an ending action runs",
       {{with(off(), &FrameLook::endingWork), 20}},
       nullptr},
      {"ending work ends, then 16 s more",
       {{with(off(), &FrameLook::endingWork), 10}, {off(), 16}},
       "input off"},
      {"off 20 s in a transition", {{with(off(), &FrameLook::transition), 20}}, nullptr},
      {"paused 16 s without a popup", {{paused, 16}}, "paused without a popup"},
      {"paused with ending work still stands still",
       {{with(paused, &FrameLook::endingWork), 16}},
       "paused without a popup"},
      {"paused 100 s under a popup", {{with(paused, &FrameLook::popup), 100}}, nullptr},
      {"input off 16 s under a popup",
       {{with(with(with(off(), &FrameLook::paused), &FrameLook::popup), &FrameLook::endingWork),
         16}},
       "input off under the exit popup"},
      {"off 61 s whatever runs", {{with(off(), &FrameLook::endingWork), 61}}, "input off for 60"},
      {"off 50 s explained, on, off 50 s explained",
       {{with(off(), &FrameLook::endingWork), 50},
        {on(), 0.05},
        {with(off(), &FrameLook::endingWork), 50}},
       nullptr},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.what);
    std::string why = watch(r.phases);
    if (r.stuck)
      EXPECT_NE(why.find(r.stuck), std::string::npos) << "got: " << why;
    else
      EXPECT_EQ(why, "");
  }
}

// A popup explains the pause while it answers; open for a minute of touches, it does not.
TEST(MonkeyStuckRule, APopupThatAnswersNoTouchForAMinuteIsStuck) {
  // After the first second touches stands at 40 and nothing else changes: the popup was touched
  // and did not react. The rows count the minute from the opening, so 1 + 60 s is stuck and 1 + 58
  // s is not, while the last row has two openings of less than a minute each.
  FrameLook popup = with(with(on(), &FrameLook::paused), &FrameLook::popup);
  FrameLook touched = popup;
  touched.touches = 40;
  struct Row {
    const char* what;
    std::vector<Phase> phases;
    bool stuck;
  } table[] = {
      {"touched, open 61 s", {{popup, 1}, {touched, 60}}, true},
      {"touched, open 59 s", {{popup, 1}, {touched, 58}}, false},
      {"open 100 s, never touched", {{popup, 100}}, false},
      {"touched, closed a moment, open again",
       {{popup, 1}, {touched, 50}, {on(), 0.05}, {touched, 50}},
       false},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.what);
    std::string why = watch(r.phases);
    if (r.stuck)
      EXPECT_NE(why.find("answered none of 40 touches"), std::string::npos) << "got: " << why;
    else
      EXPECT_EQ(why, "");
  }
}

// 60 frames make a lock of 1 s in A, 300 frames one of 5 s in B. The second is explained by ending
// work and still counts as the longest; the frame with input on keeps the two from merging.
TEST(MonkeyStuckRule, RemembersTheLongestLockAndWhereItBegan) {
  StuckWatch w;
  FrameLook a = off();
  a.scene = "A";
  FrameLook b = with(off(), &FrameLook::endingWork);
  b.scene = "B";
  for (int i = 0; i < 60; ++i) w.frame(a, 1.0 / 60);
  w.frame(on(), 1.0 / 60);
  for (int i = 0; i < 300; ++i) w.frame(b, 1.0 / 60);
  EXPECT_NEAR(w.longestLock(), 5.0, 1e-6);
  EXPECT_EQ(w.longestLockScene(), "B");
}

// ---- what ends by itself ----

TEST(MonkeyEndingWork, FiniteActionsAndTimersWithALastCallCount) {
  using namespace eng::a;
  struct Row {
    const char* what;
    std::function<void(eng::Node&)> start;
    int actions, timers;
  };
  // One endless step makes the whole sequence, spawn or ease endless, and a repeat of unsigned(-1)
  // times is treated as endless too. A sequence counts as one action however many steps it has.
  const Row table[] = {
      {"a delay", [](eng::Node& n) { n.runAction(delay(3)); }, 1, 0},
      {"a sequence ending in a call",
       [](eng::Node& n) {
         n.runAction(seq(moveBy(1, {1, 0}), call([] {})));
       },
       1, 0},
      {"repeat-forever", [](eng::Node& n) { n.runAction(forever(delay(1))); }, 0, 0},
      {"repeat 4294967295 times", [](eng::Node& n) { n.runAction(repeat(delay(1), unsigned(-1))); },
       0, 0},
      {"a sequence with an endless step",
       [](eng::Node& n) { n.runAction(seq(delay(1), forever(delay(1)))); }, 0, 0},
      {"an eased endless spawn",
       [](eng::Node& n) { n.runAction(easeIn(together(delay(1), forever(delay(1))), 2)); }, 0, 0},
      {"repeat 3 times", [](eng::Node& n) { n.runAction(repeat(delay(1), 3)); }, 1, 0},
      {"a once-timer",
       [](eng::Node& n) {
         n.scheduleOnce(
             "k", [] {}, 1);
       },
       0, 1},
      {"a counted timer",
       [](eng::Node& n) {
         // The last argument, 5, limits the calls and is what makes this timer end; the same call
         // without it, in the next row, does not count.
         n.schedule(
             "k", [](float) {}, 0.1f, 5);
       },
       0, 1},
      {"an endless timer",
       [](eng::Node& n) {
         n.schedule(
             "k", [](float) {}, 0.1f);
       },
       0, 0},
      {"an unscheduled once-timer",
       [](eng::Node& n) {
         n.scheduleOnce(
             "k", [] {}, 1);
         n.unschedule("k");
       },
       0, 0},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(r.what);
    // The node is in no scene and nothing is ticked: the counts must be right from the moment of
    // starting.
    auto node = eng::Node::create();
    r.start(*node);
    EXPECT_EQ(node->getNumberOfEndingActions(), r.actions);
    EXPECT_EQ(node->getNumberOfEndingTimers(), r.timers);
  }
}

TEST(MonkeyEndingWork, ADelayStopsCountingWhenItEnds) {
  eng::Director::get().reset();
  auto scene = eng::Scene::create();
  auto* node = scene->addChild(eng::Node::create());
  eng::Director::get().runWithScene(scene);
  node->runAction(eng::a::delay(0.5f));
  node->scheduleOnce(
      "k", [] {}, 0.5f);
  EXPECT_EQ(node->getNumberOfEndingActions(), 1);
  // 40 ticks of 1/60 s are about 0.67 s, well past the 0.5 s of both the delay and the timer, so
  // rounding in the steps cannot decide the result.
  for (int i = 0; i < 40; ++i) eng::Director::get().tick(1.0f / 60);
  EXPECT_EQ(node->getNumberOfEndingActions(), 0);
  EXPECT_EQ(node->getNumberOfEndingTimers(), 0);
  eng::Director::get().reset();
}

// ---- the monkey end to end on small scenes ----

void inputOff() { eng::Director::get().getEventDispatcher().setEnabled(false); }
void inputOn() { eng::Director::get().getEventDispatcher().setEnabled(true); }

}  // namespace

// One letter per touch call on any Monkey_Test_Layer: b began, m moved, e ended, c cancelled. It
// grows across scenes and runs, so tests clear it before the stretch they compare.
std::vector<char> monkeyTouchLog;

// A layer with a button in the middle that does `onTap` on touch began; its back key does
// `onBack`. One class per scene, so that the monkey tells the scenes apart by class.
class Monkey_Test_Layer : public eng::Layer {
 public:
  // Either may be empty. addTestScene sets them after the layer is created, which works because
  // the handlers look at them only when a touch or key arrives.
  std::function<void(Monkey_Test_Layer*)> onTap, onBack;
  bool init() override {
    auto l = eng::TouchListener::create();
    l->onTouchBegan = [this](eng::Touch*, eng::Event*) {
      // Logged before onTap, which may throw or change the scene.
      monkeyTouchLog.push_back('b');
      if (onTap) onTap(this);
      return true;
    };
    l->onTouchMoved = [](eng::Touch*, eng::Event*) { monkeyTouchLog.push_back('m'); };
    l->onTouchEnded = [](eng::Touch*, eng::Event*) { monkeyTouchLog.push_back('e'); };
    l->onTouchCancelled = [](eng::Touch*, eng::Event*) { monkeyTouchLog.push_back('c'); };
    addTouchListener(l);
    auto s = eng::Sprite::create("");
    s->setPosition({512, 384});
    s->setContentSize({100, 100});
    addChild(s);
    // Without this the layer gets no onKeyReleased, and onBack would never run.
    setKeyboardEnabled(true);
    // Something that never ends, as every real scene has.
    runAction(eng::a::forever(eng::a::seq(eng::a::delay(1), eng::a::call([] {}))));
    return true;
  }
  void onKeyReleased(KeyCode, eng::Event*) override {
    if (onBack) onBack(this);
  }
};
#define MONKEY_TEST_LAYER(Name) \
  class Name : public Monkey_Test_Layer {};
MONKEY_TEST_LAYER(Monkey_Sticks)
MONKEY_TEST_LAYER(Monkey_Slow)
MONKEY_TEST_LAYER(Monkey_Timer)
MONKEY_TEST_LAYER(Monkey_Popup)
MONKEY_TEST_LAYER(Monkey_Throws)
MONKEY_TEST_LAYER(Monkey_Quits)
MONKEY_TEST_LAYER(Monkey_Calm)
MONKEY_TEST_LAYER(Monkey_Calm_Too)
MONKEY_TEST_LAYER(Monkey_Pushed)
MONKEY_TEST_LAYER(Monkey_Crashes)

namespace {

// T gives the scene its own class. The factory keeps copies of both callbacks, because it is
// called after this function has returned, and it builds a new scene each time.
template <class T>
void addTestScene(const std::string& name, std::function<void(Monkey_Test_Layer*)> onTap,
                  std::function<void(Monkey_Test_Layer*)> onBack = {}) {
  eng::registry::addScene(name, [onTap, onBack] {
    auto scene = eng::Scene::create();
    auto layer = eng::createNode<T>();
    layer->onTap = onTap;
    layer->onBack = onBack;
    scene->addChild(layer);
    return scene;
  });
}

// Set to 1 by a tap in Monkey_Popup and put back to 0 only in SetUp. The monkey reaches it by the
// name registered in SetUpTestSuite.
int popupFlag = 0;

// A game that starts in one given scene. run launches it once by hand, so a count above 1 means
// that the monkey launched it again.
class Launch : public eng::Application {
 public:
  explicit Launch(std::string scene) : scene_(std::move(scene)) {}
  bool applicationDidFinishLaunching() override {
    ++launches;
    eng::Director::get().runWithScene(eng::registry::findScene(scene_)());
    return true;
  }
  void applicationDidEnterBackground() override { eng::Director::get().stopAnimation(); }
  void applicationWillEnterForeground() override { eng::Director::get().startAnimation(); }
  int launches = 0;

 private:
  std::string scene_;
};

class MonkeyRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    using namespace eng::a;
    // Each tap locks input and forgets to switch it back on at the end of its animation.
    addTestScene<Monkey_Sticks>("Monkey_Sticks", [](Monkey_Test_Layer* l) {
      inputOff();
      // The animation explains the lock for its 1 s. After that only the endless action started in
      // init is left, which explains nothing, so the 15 s begin to count.
      l->runAction(seq(moveBy(1, {1, 0}), call([] {})));
    });
    // A long lock that a finite animation explains, and ends.
    addTestScene<Monkey_Slow>("Monkey_Slow", [](Monkey_Test_Layer* l) {
      inputOff();
      // 20 s is past the 15 s for an unexplained lock and short of the 60 s that no animation
      // excuses.
      l->runAction(seq(delay(20), call([] { inputOn(); })));
    });
    // A lock that ends through a once-timer.
    addTestScene<Monkey_Timer>("Monkey_Timer", [](Monkey_Test_Layer* l) {
      inputOff();
      l->scheduleOnce(
          "Touch_Enable", [] { inputOn(); }, 3);
    });
    // A popup that pauses the game and never closes: stuck at once unless the rules know its
    // flag, and then stuck after a minute of touches that it does not answer.
    addTestScene<Monkey_Popup>("Monkey_Popup", [](Monkey_Test_Layer*) {
      eng::Director::get().pause();
      popupFlag = 1;
    });
    addTestScene<Monkey_Throws>("Monkey_Throws",
                                [](Monkey_Test_Layer*) { throw std::runtime_error("boom"); });
    addTestScene<Monkey_Quits>("Monkey_Quits", {},
                               [](Monkey_Test_Layer*) { eng::Director::get().end(); });
    addTestScene<Monkey_Calm>("Monkey_Calm", {});
    addTestScene<Monkey_Calm_Too>("Monkey_Calm_Too", {});
    addTestScene<Monkey_Crashes>("Monkey_Crashes", [](Monkey_Test_Layer*) { std::raise(SIGSEGV); });
    // A popup scene that closes itself on a tap, as a level's pushed popups do.
    addTestScene<Monkey_Pushed>("Monkey_Pushed",
                                [](Monkey_Test_Layer*) { eng::Director::get().popScene(); });
    eng::registry::addGlobal("monkey_test_popup", &popupFlag);
  }

  void SetUp() override {
    eng::setLogEcho(false);
    eng::Director::get().reset();
    eng::Audio::set(std::make_unique<eng::NullAudio>());
    eng::Native::set(std::make_unique<eng::NullNative>());
    // An array and not a pointer to a literal, because mkstemp writes the unique name over the
    // X's. It also creates and opens the file; only the name is needed here, so the descriptor is
    // closed at once.
    char path[] = "/tmp/mallday-monkey-test-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    storePath_ = path;
    eng::Store::setPath(storePath_);
    popupFlag = 0;
  }
  void TearDown() override {
    eng::Director::get().reset();
    // The rules are global and would otherwise carry over into the next test.
    eng::runner::setMonkeyRules({});
    std::remove(storePath_.c_str());
  }

  // Runs the monkey from `launch`; `gotoScenes` are the scenes it may jump to.
  int run(const std::string& launch, std::vector<std::string> gotoScenes, long events,
          uint64_t seed = 1, std::string popupFlagName = "",
          std::map<std::string, std::string> pushed = {}) {
    eng::runner::MonkeyRules rules;
    rules.pushedScenes = pushed;
    // The rules take scenes to skip, so the allowed list is turned round: every registered scene
    // that is not in gotoScenes is skipped. The launch scene may be among them, since it is
    // started directly and not by a jump.
    for (const auto& name : eng::registry::sceneNames())
      if (std::find(gotoScenes.begin(), gotoScenes.end(), name) == gotoScenes.end())
        rules.skipScenes.push_back(name);
    rules.popupFlag = popupFlagName;
    eng::runner::setMonkeyRules(rules);
    eng::Director::get().reset();
    Launch app(launch);
    app.applicationDidFinishLaunching();
    // Some tests call run several times and read the output after each call.
    out_.str("");
    err_.str("");
    eng::runner::MonkeyOptions o;
    o.events = events;
    o.seed = seed;
    o.drawEvery = 10;
    int status = eng::runner::runMonkey(&app, nullptr, o, out_, err_);
    launches_ = app.launches;
    return status;
  }
  std::string storePath_;
  std::ostringstream out_, err_;
  int launches_ = 0;
};

TEST_F(MonkeyRun, FailsOnAStuckFrozenOrThrowingGameAndPassesExplainedLocks) {
  struct Row {
    const char* scene;
    const char* popupFlag;
    int status;
    const char* message;  // in the failure report (status 1) or the summary (status 0)
  };
  // Monkey_Sticks ends its animation after 1 s and fails once 15 s more have passed. The locks of
  // Monkey_Slow and Monkey_Timer pass and appear in the summary, the timer's at just under its 3
  // s. Monkey_Popup fails either way: without the flag's name because of the pause, with it
  // because the popup answers no touch.
  const Row table[] = {
      {"Monkey_Sticks", "", 1, "stuck: input off for 15.0 s in Monkey_Sticks"},
      {"Monkey_Slow", "", 0, "longest input lock 20."},
      {"Monkey_Timer", "", 0, "longest input lock 2.98 s (Monkey_Timer)"},
      {"Monkey_Popup", "", 1, "stuck: the game paused without a popup"},
      {"Monkey_Popup", "monkey_test_popup", 1, "the exit popup in Monkey_Popup answered none of"},
      {"Monkey_Throws", "", 1, "exception: boom"},
  };
  for (const Row& r : table) {
    SCOPED_TRACE(std::string(r.scene) + " " + r.popupFlag);
    int status = run(r.scene, {}, 400, 1, r.popupFlag);
    EXPECT_EQ(status, r.status) << out_.str() << err_.str();
    const std::string text = r.status ? err_.str() : out_.str();
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
    if (r.status) {
      EXPECT_NE(err_.str().find("replay with --monkey 400 --seed 1"), std::string::npos);
      EXPECT_NE(err_.str().find("the last commands"), std::string::npos);
    }
  }
}

TEST_F(MonkeyRun, ACrashSaysWhereTheRunWasAndHowToReplayIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is matched against the error output of the child process. err_ is a string in the
  // child's memory and lost with it, so the crash line has to get out another way.
  EXPECT_DEATH(run("Monkey_Crashes", {}, 400, 9),
               "monkey: seed 9, event [0-9]+ of 400, frame [0-9]+, in Monkey_Crashes; replay with "
               "--monkey 400 --seed 9");
}

TEST_F(MonkeyRun, VisitsEveryScene_RelaunchesAGameThatQuits_AndRepeatsForASeed) {
  ASSERT_EQ(run("Monkey_Quits", {"Monkey_Calm", "Monkey_Calm_Too"}, 1000, 7), 0) << err_.str();
  const std::string first = out_.str();
  for (const char* scene : {"Monkey_Quits", "Monkey_Calm", "Monkey_Calm_Too"})
    EXPECT_NE(first.find(std::string("  ") + scene), std::string::npos) << first;
  EXPECT_GT(launches_, 1) << "the back key quits; the monkey launches the game again";
  EXPECT_NE(first.find("1000 events"), std::string::npos) << first;
  // The space before 0 matters: without it a summary with 10 quits would match as well.
  EXPECT_EQ(first.find(" 0 quits"), std::string::npos) << first;

  // The same seed plays the same game (the wall time at the end aside); another seed not.
  auto withoutTime = [](std::string s) { return s.substr(0, s.rfind(';')); };
  ASSERT_EQ(run("Monkey_Quits", {"Monkey_Calm", "Monkey_Calm_Too"}, 1000, 7), 0);
  // withoutTime cuts from the last semicolon, behind which the time stands; the rest has to match
  // character by character.
  EXPECT_EQ(withoutTime(out_.str()), withoutTime(first));
  ASSERT_EQ(run("Monkey_Quits", {"Monkey_Calm", "Monkey_Calm_Too"}, 1000, 8), 0);
  EXPECT_NE(withoutTime(out_.str()), withoutTime(first));
}

TEST_F(MonkeyRun, PushesAPopupSceneOverItsParentSoThatClosingItDoesNotQuit) {
  // The map names the parent of the popup: Monkey_Calm lies beneath Monkey_Pushed, so popScene in
  // a tap goes back to it instead of ending the game.
  ASSERT_EQ(run("Monkey_Calm", {"Monkey_Pushed"}, 1000, 5, "", {{"Monkey_Pushed", "Monkey_Calm"}}),
            0)
      << err_.str();
  EXPECT_NE(out_.str().find("  Monkey_Pushed"), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find(" 0 quits"), std::string::npos) << out_.str();
  // Jumped to on its own, the popup's close pops the last scene: the game ends.
  ASSERT_EQ(run("Monkey_Calm", {"Monkey_Pushed"}, 1000, 5), 0) << err_.str();
  EXPECT_EQ(out_.str().find(" 0 quits"), std::string::npos) << out_.str();
}

TEST_F(MonkeyRun, AScriptOfTheRunReplaysIt) {
  std::string script = storePath_ + ".monkey.txt";
  eng::runner::MonkeyRules rules;
  // Every scene is skipped as a jump target, so the run stays in Monkey_Calm, where taps and keys
  // change nothing.
  rules.skipScenes = eng::registry::sceneNames();
  eng::runner::setMonkeyRules(rules);
  Launch app("Monkey_Calm");
  app.applicationDidFinishLaunching();
  eng::runner::MonkeyOptions o;
  o.events = 300;
  o.seed = 3;
  o.scriptOut = script;
  monkeyTouchLog.clear();
  ASSERT_EQ(eng::runner::runMonkey(&app, nullptr, o, out_, err_), 0) << err_.str();
  const std::vector<char> played = monkeyTouchLog;
  // One event can make several touch calls. The bound also keeps the comparison below from passing
  // on two empty logs.
  EXPECT_GT(played.size(), 300u);

  // The replay must start where the monkey did: a reset director, the same scene and an empty log.
  eng::Director::get().reset();
  app.applicationDidFinishLaunching();
  monkeyTouchLog.clear();
  eng::runner::Runner r(&app, nullptr, out_, err_);
  std::ifstream in(script);
  ASSERT_EQ(r.run(in, true), 0) << err_.str();
  EXPECT_EQ(monkeyTouchLog, played);
  std::remove(script.c_str());
}

TEST_F(MonkeyRun, ASecondFingerIsIgnoredWhileTheFirstIsDown) {
  eng::Director::get().reset();
  eng::Director::get().runWithScene(eng::registry::findScene("Monkey_Calm")());
  struct Row {
    const char* script;
    std::vector<char> log;
  };
  // The number after the coordinates is the finger, 0 if left out. In the first row finger 1
  // leaves no trace, and finger 0 still gets its move and end. In the second, finger 1 comes first
  // and counts. In the third, neither up nor cancel of finger 1 ends the touch of finger 0. Each
  // row lets go of its finger, because nothing is reset between rows.
  const Row table[] = {
      {"down 10 20\ndown 30 40 1\nmove 50 60 1\nup 50 60 1\nmove 1 1\nup 10 20\nframes 1",
       {'b', 'm', 'e'}},
      {"down 10 20 1\nmove 5 5 1\ncancel 1\nframes 1", {'b', 'm', 'c'}},
      {"down 10 20\nup 10 20 1\ncancel 1\nup 10 20\nframes 1", {'b', 'e'}},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.script);
    monkeyTouchLog.clear();
    std::istringstream in(row.script);
    // No application is passed: the scene was started by hand above, and these scripts only touch
    // it and step a frame.
    eng::runner::Runner r(nullptr, nullptr, out_, err_);
    ASSERT_EQ(r.run(in, true), 0) << err_.str();
    EXPECT_EQ(monkeyTouchLog, row.log);
  }
}

}  // namespace
