// The headless runner in-process: touch delivery and conversion to view pixels, the event
// windows of expect, failures reported as "LINE: message", checking before running, and
// the end of the game.
#include "engine/runner/runner.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "engine/audio/audio.h"
#include "engine/audio/null/null_audio.h"
#include "engine/base/log.h"
#include "engine/director/director.h"
#include "engine/input/touch.h"
#include "engine/native/native_bridge.h"
#include "engine/native/null/null_native.h"
#include "engine/node/sprite.h"
#include "engine/runner/demo.h"
#include "engine/runner/registry.h"
#include "engine/store/store.h"

namespace {

// One delivered touch callback. The frame is the director's count at delivery, which lets the
// tests check when a touch arrived as well as where.
struct TouchRecord {
  char kind;  // b(egan) m(oved) e(nded) c(ancelled)
  eng::Vec2 at;
  unsigned long frame;
};
// Global because the registry's factory builds the layer, so a test never holds it. It grows
// across runs, and a test with several runs clears it before each one.
std::vector<TouchRecord> touches;

// A layer that claims every touch and records where it arrives, in design units.
class Touch_Recorder : public eng::Layer {
 public:
  bool init() override {
    auto l = eng::TouchListener::create();
    // Builds one recording callback per kind. The inner lambda copies k, since the parameter is
    // gone once rec has returned and the callbacks run much later.
    auto rec = [](char k) {
      return [k](eng::Touch* t, eng::Event*) {
        touches.push_back({k, t->getLocation(), eng::Director::get().getFrameCount()});
      };
    };
    // Began needs its own wrapper: it has to return true to claim the touch, while the lambda from
    // rec returns nothing.
    l->onTouchBegan = [rec](eng::Touch* t, eng::Event* e) {
      rec('b')(t, e);
      return true;
    };
    l->onTouchMoved = rec('m');
    l->onTouchEnded = rec('e');
    l->onTouchCancelled = rec('c');
    addTouchListener(l);
    auto s = eng::Sprite::create("");
    s->setPosition({100, 100});
    s->setContentSize({50, 50});
    addChild(s);
    return true;
  }
};

// Gives each test a reset director, silent audio and native backends, an empty store file and
// empty records, then runs scripts through a real Runner inside the test process.
class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::setLogEcho(false);
    // Director, Audio, Native and Store are shared by the whole process, so without this setup a
    // test would start with whatever the previous one left.
    eng::Director::get().reset();
    eng::Audio::set(std::make_unique<eng::NullAudio>());
    eng::Native::set(std::make_unique<eng::NullNative>());
    // mkstemp replaces the X's in place, so this must be a writable array. It also creates the
    // file; only the name is needed, hence the close.
    char path[] = "/tmp/mallday-runner-test-XXXXXX";
    int fd = ::mkstemp(path);
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // bad path.
    ASSERT_GE(fd, 0);
    ::close(fd);
    storePath_ = path;
    eng::Store::setPath(storePath_);
    // Throws away lines logged before this test, so that they don't turn up in its dumps and
    // counts.
    eng::takeLogLines();
    touches.clear();
    eng::runner::registerDemo();
    // Scripts reach the layer through "goto Touch_Recorder". Nothing here clears the registry, so
    // the same name is added again for every test.
    eng::registry::addScene("Touch_Recorder", [] {
      auto scene = eng::Scene::create();
      scene->addChild(eng::createNode<Touch_Recorder>());
      return scene;
    });
  }
  void TearDown() override {
    eng::Director::get().reset();
    std::remove(storePath_.c_str());
  }
  std::string storePath_;

  // Runs a script; returns the exit status, with stdout and stderr in out_ and err_.
  int run(const std::string& script, bool checkFirst = true) {
    // Both texts are emptied first, so after several runs in one test they hold the latest run
    // only.
    out_.str("");
    err_.str("");
    // With null for both pointers the runner has neither a renderer nor an application, which is
    // why screenshot and background fail in the table of errors below. The director is not reset
    // here; a caller that needs a fresh one does it before the call.
    eng::runner::Runner r(nullptr, nullptr, out_, err_);
    std::istringstream in(script);
    return r.run(in, checkFirst);
  }
  std::ostringstream out_, err_;
};

// The script speaks design units, the runner turns them into view pixels, and the director turns
// them back. The points must survive that round trip in a 4:3, a wide and an upright frame.
TEST_F(RunnerTest, TouchesArriveAtTheNextFrameInDesignUnitsWhateverTheFrame) {
  for (eng::Size frame : {eng::Size(1024, 768), eng::Size(2340, 1080), eng::Size(768, 1024)}) {
    SCOPED_TRACE(std::to_string(frame.width) + "x" + std::to_string(frame.height));
    eng::Director::get().reset();
    eng::Director::get().setFrameSize(frame);
    touches.clear();
    // down, move and up take no frame themselves. All three wait for the first of the two frames
    // and arrive while the count is still 0.
    ASSERT_EQ(run("goto Touch_Recorder\ndown 10 20\nmove 30 40\nup 1000 700\nframes 2\n"), 0)
        << err_.str();
    // Fatal, because the lines below index three records.
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].kind, 'b');
    EXPECT_EQ(touches[2].kind, 'e');
    for (const auto& t : touches) EXPECT_EQ(t.frame, 0u) << "delivered before the first tick";
    EXPECT_NEAR(touches[0].at.x, 10, 1e-3);
    EXPECT_NEAR(touches[0].at.y, 20, 1e-3);
    EXPECT_NEAR(touches[1].at.x, 30, 1e-3);
    EXPECT_NEAR(touches[1].at.y, 40, 1e-3);
    EXPECT_NEAR(touches[2].at.x, 1000, 1e-3);
    EXPECT_NEAR(touches[2].at.y, 700, 1e-3);
  }
}

// A drag is one began, its moves and one ended. The number of moves is the seconds times 60, so
// 0.1 s gives 6, and a drag of 0 s still gets one.
TEST_F(RunnerTest, DragMovesOnceAFrameAndEndsExactlyAtItsPoint) {
  struct Row {
    const char* line;
    size_t moves;
  };
  const Row table[] = {
      {"drag 0 0 100 50 0.1", 6},
      {"drag 0 0 100 50", 30},  // 0.5 s by default
      {"drag 5 5 7 9 0", 1},    // at least one move
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.line);
    eng::Director::get().reset();
    touches.clear();
    ASSERT_EQ(run(std::string("goto Touch_Recorder\n") + row.line + "\n"), 0) << err_.str();
    ASSERT_EQ(touches.size(), row.moves + 2);
    EXPECT_EQ(touches.front().kind, 'b');
    EXPECT_EQ(touches.back().kind, 'e');
    // Walks the moves only, skipping the first and last record. Each must be one frame after the
    // record before it, so in the 0.1 s drag a began at frame f is followed by moves at f+1 to
    // f+6.
    for (size_t i = 1; i + 1 < touches.size(); ++i) {
      EXPECT_EQ(touches[i].kind, 'm');
      EXPECT_EQ(touches[i].frame, touches[i - 1].frame + 1) << "one move a frame";
    }
    // The last move has to be at the end point already, so that the release adds no jump of its
    // own.
    const eng::Vec2 last = touches[touches.size() - 2].at, up = touches.back().at;
    // The row with a single move is the one that ends at 7,9; the other two end at 100,50.
    eng::Vec2 end = row.moves == 1 ? eng::Vec2(7, 9) : eng::Vec2(100, 50);
    EXPECT_NEAR(last.x, end.x, 1e-3);
    EXPECT_NEAR(last.y, end.y, 1e-3);
    EXPECT_NEAR(up.x, end.x, 1e-3);
    EXPECT_NEAR(up.y, end.y, 1e-3);
    // The frame after the up has run too.
    EXPECT_EQ(eng::Director::get().getFrameCount(), touches.back().frame + 1);
  }
}

// These scripts pass the check before the run and fail while running. Line numbers count every
// line of the script: in the first row the blank third line counts, so the failing expect is
// reported as 4.
TEST_F(RunnerTest, FailuresNameTheirLine) {
  struct Row {
    const char* script;
    const char* error;
  };
  const Row table[] = {
      {"goto Runner_Demo\nwait 0.1\n\nexpect scene Other\n",
       "4: expect scene == \"Other\": got \"Runner_Demo\""},
      {"goto Nowhere\n", "1: goto: unknown scene class Nowhere"},
      {"goto Runner_Demo\n# comment\ntapnode missing.png\n",
       "3: tapnode: no visible node showing missing.png in Runner_Demo"},
      {"goto Runner_Demo\ntapnode CloseNormal.png#3\n", "2: tapnode: no visible node #3"},
      {"set no_such_global 1\n", "1: set: unknown global: no_such_global"},
      {"goto Runner_Demo\nset demo_values 1\n", "2: set: demo_values is an array"},
      {"goto Runner_Demo\nexpect node name=ball colour 1\n", "2: expect node name=ball colour"},
      {"goto Runner_Demo\nexpect stack[3] x\n", "2: expect stack[3]: stack[3] is past the end"},
      {"goto Runner_Demo\nexpect ads-called bannerAdTop\n",
       "2: expect ads-called bannerAdTop >= 1: got 0"},
      {"screenshot /tmp/x.png\n", "1: screenshot: no renderer"},
      {"background\n", "1: background: no application"},
  };
  for (const Row& row : table) {
    SCOPED_TRACE(row.script);
    eng::Director::get().reset();
    // A failed script ends with status 1, and the message goes to the error stream.
    EXPECT_EQ(run(row.script), 1);
    EXPECT_NE(err_.str().find(row.error), std::string::npos) << err_.str();
  }
}

TEST_F(RunnerTest, AFileIsCheckedWholeBeforeItRunsButInputRunsAsItComes) {
  const std::string script = "goto Runner_Demo\ndump\nwait x\n";
  EXPECT_EQ(run(script, true), 1);
  EXPECT_EQ(err_.str(), "3: wait: not a number: x\n");
  EXPECT_EQ(out_.str(), "") << "nothing ran";

  eng::Director::get().reset();
  EXPECT_EQ(run(script, false), 1);
  EXPECT_EQ(err_.str(), "3: wait: not a number: x\n");
  // rfind with position 0 tests only whether the output begins with this text.
  EXPECT_EQ(out_.str().rfind("{\"t\":0,\"frame\":0,\"scene\":\"Runner_Demo\"", 0), 0u);
}

TEST_F(RunnerTest, EventWindowsOfDumpAndExpect) {
  // Consecutive expects share a window; the next command after them starts a new one; a dump
  // empties both the dump's lists and the window.
  const std::string script =
      "goto Runner_Demo\n"
      "tap 300 384\n"
      "expect audio-played \"tap button.mp3\" 1\n"
      "expect audio-op play 1\n"
      "# a comment between expects keeps the window\n"
      "expect audio-played \"tap button.mp3\"\n"
      "wait 0.1\n"
      "expect audio-played \"tap button.mp3\" 0\n"
      "tap 300 384\n"
      "dump\n"
      "expect audio-played \"tap button.mp3\" 0\n"
      "dump\n";
  // The status carries most of this test: one wrong count in any expect would make it 1. The first
  // tap is seen once by the expects after it, wait opens a window with none, and the dump takes
  // the second tap out of the window.
  ASSERT_EQ(run(script), 0) << err_.str();
  std::istringstream lines(out_.str());
  std::string first, second;
  std::getline(lines, first);
  std::getline(lines, second);
  // The first dump has every audio call since launch: both taps.
  size_t n = 0;
  // The search resumes one character past each hit, so every occurrence is counted once.
  for (size_t at = first.find("tap button.mp3"); at != std::string::npos;
       at = first.find("tap button.mp3", at + 1))
    ++n;
  EXPECT_EQ(n, 2u);
  // Only an expect stands between the two dumps, so nothing new has happened and the second has
  // empty lists.
  EXPECT_NE(second.find("\"audio\":[]"), std::string::npos);
  EXPECT_NE(second.find("\"log\":[]"), std::string::npos) << second;
  EXPECT_NE(second.find("\"ads\":[]"), std::string::npos);
}

// A run that never dumps keeps a bounded backlog: the dump says how much went, and a count
// over a window that lost events fails instead of giving a wrong answer.
TEST_F(RunnerTest, TheBacklogBetweenDumpsIsBoundedAndSaysWhatWasDropped) {
  using eng::runner::Events;
  // A scene that makes one audio call and one log line per frame, so the number of frames run is
  // also the number of events.
  eng::registry::addScene("Chatty", [] {
    auto scene = eng::Scene::create();
    scene->schedule("chat", [](float) {
      eng::Audio::get().playEffect("tick.mp3");
      eng::log("tick");
    });
    return scene;
  });
  // Over twice the bound, so events must be dropped however many are removed at a time.
  const long frames = 2 * static_cast<long>(Events::kMax) + 10;
  ASSERT_EQ(run("goto Chatty\nframes " + std::to_string(frames) + "\ndump\n"), 0) << err_.str();
  // The last character of the output is the newline after the dump, cut off before parsing.
  auto j = eng::runner::Json::parse(out_.str().substr(0, out_.str().size() - 1));
  ASSERT_TRUE(j);
  EXPECT_LE(j->find("audio")->items().size(), Events::kMax);
  // The notice about dropped events is appended after the log lines that were kept, so the entry
  // just before it is an ordinary tick.
  const auto& log = j->find("log")->items();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().asString().find("audio calls"), std::string::npos) << log.back().str();
  EXPECT_NE(log.back().asString().find("were dropped"), std::string::npos) << log.back().str();
  EXPECT_EQ(log[log.size() - 2].asString(), "tick");

  // Here nothing empties the window before the count, so the expect must fail with the notice
  // although plenty of ticks remain.
  EXPECT_EQ(run("goto Chatty\nframes " + std::to_string(frames) + "\nexpect log tick\n"), 1);
  EXPECT_NE(err_.str().find("were dropped"), std::string::npos) << err_.str();
  // After a dump the window starts afresh.
  EXPECT_EQ(run("goto Chatty\nframes " + std::to_string(frames) +
                "\ndump\nframes 5\nexpect log tick 5\nexpect audio-played tick.mp3 5\n"),
            0)
      << err_.str();
}

// The keys are compared as an ordered list, so adding, renaming or moving one fails here and has
// to be done in this test as well.
TEST_F(RunnerTest, DumpHasExactlyTheKeysOfTheContract) {
  ASSERT_EQ(run("goto Runner_Demo\nwait 0.5\ndump\n"), 0) << err_.str();
  auto j = eng::runner::Json::parse(out_.str().substr(0, out_.str().size() - 1));
  ASSERT_TRUE(j);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j->members()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "frame", "scene", "stack", "transition", "paused",
                                            "input", "globals", "music", "effectsVolume", "audio",
                                            "ads", "store", "log", "root"}));
  // Half a second is 30 frames of 1/60 s, and both the time and the frame count must say so.
  EXPECT_NEAR(j->find("t")->asNumber(), 0.5, 1e-4);
  EXPECT_EQ(j->find("frame")->asNumber(), 30);
  std::vector<std::string> music;
  for (const auto& [k, v] : j->find("music")->members()) music.push_back(k);
  EXPECT_EQ(music, (std::vector<std::string>{"file", "playing", "paused", "volume"}));

  // The layer and its sprites, in drawing order, with every node key.
  const auto& layer = j->find("root")->find("children")->items().at(0);
  EXPECT_EQ(layer.find("class")->asString(), "Runner_Demo");
  std::vector<std::string> nodeKeys;
  // The first child is a plain sprite, whose keys include neither class nor text. The layer above
  // it does have a class, and the label at index 3 has a text. at() throws on a short list instead
  // of reading past it.
  const auto& target = layer.find("children")->items().at(0);
  for (const auto& [k, v] : target.members()) nodeKeys.push_back(k);
  EXPECT_EQ(nodeKeys, (std::vector<std::string>{"type", "image", "pos", "anchor", "size", "scale",
                                                "rot", "opacity", "visible", "z", "tag", "name",
                                                "actions", "box", "children"}));
  EXPECT_EQ(target.find("name")->asString(), "target");
  EXPECT_EQ(target.find("tag")->asNumber(), -1);
  const auto& label = layer.find("children")->items().at(3);
  EXPECT_EQ(label.find("text")->asString(), "taps 0");
}

// The back key ends the demo, and the rest of the script is then passed over: the last expect
// would fail if it ran, yet the status is 0. The output is the one closing line.
TEST_F(RunnerTest, TheEndOfTheGameEndsTheRunWithItsTime) {
  ASSERT_EQ(run("goto Runner_Demo\nwait 1\nkey back\nframes 10\nexpect scene never\n"), 0)
      << err_.str();
  // Frames of exactly 1/60 s: one second is 1, not the sum of 60 rounded steps.
  EXPECT_EQ(out_.str(), "{\"ended\":true,\"t\":1}\n");
}

}  // namespace
