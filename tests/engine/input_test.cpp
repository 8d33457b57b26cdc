// Touch dispatch: claiming, priority, swallowing, the global switch, cancel delivery, keys.
#include "core_support.h"
#include "engine/input/touch.h"

using namespace coretest;

namespace {

// The handlers append to one shared string, so a test sees the order across listeners too. They
// capture this, so a Recorder must stay in place while its listeners can still be called.
struct Recorder {
  std::string log;
  // claim is what the began handler returns; it decides whether this listener gets the moves and
  // the end of the touch. name and claim are captured by value, because the handlers run after
  // this call has returned.
  eng::Ptr<eng::TouchListener> listen(eng::Node* node, const std::string& name, bool claim,
                                      bool swallow, bool withCancel = true) {
    auto l = eng::TouchListener::create();
    l->setSwallowTouches(swallow);
    l->onTouchBegan = [this, name, claim](eng::Touch*, eng::Event*) {
      log += name + ".began ";
      return claim;
    };
    l->onTouchMoved = [this, name](eng::Touch*, eng::Event*) { log += name + ".moved "; };
    l->onTouchEnded = [this, name](eng::Touch*, eng::Event*) { log += name + ".ended "; };
    if (withCancel)
      l->onTouchCancelled = [this, name](eng::Touch*, eng::Event*) { log += name + ".cancelled "; };
    node->addTouchListener(l);
    return l;
  }
};

}  // namespace

class InputTest : public CoreTest {
 protected:
  eng::EventDispatcher& events() { return director().getEventDispatcher(); }
  void drag() {
    events().touchBegan(0, {10, 10});
    events().touchMoved(0, {20, 10});
    events().touchEnded(0, {30, 10});
  }
};

// front (order 2) is asked before back (order 1), and their parent layer last. back declines the
// touch, so it misses the move and the end. In the second drag popup swallows, and no other
// listener even gets began.
TEST_F(InputTest, FrontMostFirstAndSwallowing) {
  auto* layer = runNewScene();
  Recorder r;
  auto* back = layer->addChild(eng::Node::create(), 1);
  auto* front = layer->addChild(eng::Node::create(), 2);
  auto* popup = back->addChild(eng::Node::create(), 100);
  popup->setGlobalZOrder(1);  // in front of everything, whatever its parent
  r.listen(layer, "layer", true, false);
  r.listen(back, "back", false, false);
  r.listen(front, "front", true, false);
  drag();
  EXPECT_EQ(r.log,
            "front.began back.began layer.began front.moved layer.moved front.ended "
            "layer.ended ");
  r.log.clear();
  r.listen(popup, "popup", true, true);
  drag();
  EXPECT_EQ(r.log, "popup.began popup.moved popup.ended ");
}

// A touch cut off by the switch stays dead for its listeners: in the third row input is on again
// before the move to 25, yet neither that move nor the end arrives. In the first row a has claimed
// the touch, but b is not even asked.
TEST_F(InputTest, SwitchOffMidDragDropsTheRestOfThatTouch) {
  struct Case {
    const char* what;
    int offAfter;  // 0: inside began of the first listener, 1: after began, 2: after a move
    bool onAgain;  // switched on again before the finger lifts
    const char* log;
  } cases[] = {
      {"off in the first began", 0, true, "a.began "},
      {"off after began", 1, false, "a.began b.began "},
      {"off and on again mid-drag", 2, true, "a.began b.began a.moved b.moved "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The Recorder of the case before is gone by now, though its handlers still point to it, so
    // each case starts from a reset director and a new scene.
    director().reset();
    auto* layer = runNewScene();
    Recorder r;
    auto* na = layer->addChild(eng::Node::create(), 2);
    auto* nb = layer->addChild(eng::Node::create(), 1);
    auto la = r.listen(na, "a", true, false);
    r.listen(nb, "b", true, false);
    if (c.offAfter == 0) {
      // The recording handler is copied before it is replaced, so the wrapper can still call it
      // and a.began gets logged. once limits the switch-off to the first touch; without it the
      // closing touch of the case would be cut off as well.
      auto began = la->onTouchBegan;
      la->onTouchBegan = [&, began, once = true](eng::Touch* t, eng::Event* e) mutable {
        if (once) events().setEnabled(false);
        once = false;
        return began(t, e);
      };
    }
    events().touchBegan(0, {10, 10});
    if (c.offAfter == 1) events().setEnabled(false);
    events().touchMoved(0, {20, 10});
    if (c.offAfter == 2) events().setEnabled(false);
    if (c.onAgain) events().setEnabled(true);
    events().touchMoved(0, {25, 10});
    events().touchEnded(0, {30, 10});
    EXPECT_EQ(r.log, c.log);
    // The next touch is delivered normally once input is on.
    events().setEnabled(true);
    r.log.clear();
    events().touchBegan(0, {10, 10});
    events().touchEnded(0, {10, 10});
    EXPECT_EQ(r.log, "a.began b.began a.ended b.ended ");
  }
}

TEST_F(InputTest, CancelIsDeliveredAsCancelled) {
  auto* layer = runNewScene();
  Recorder r;
  r.listen(layer->addChild(eng::Node::create(), 2), "with", true, false, true);
  r.listen(layer->addChild(eng::Node::create(), 1), "without", true, false, false);
  events().touchBegan(0, {10, 10});
  events().touchMoved(0, {12, 10});
  events().touchCancelled(0);
  // A listener without a cancelled handler gets the end instead: nothing stays picked.
  EXPECT_EQ(r.log,
            "with.began without.began with.moved without.moved with.cancelled "
            "without.ended ");
  EXPECT_FALSE(events().isTouchActive());
}

TEST_F(InputTest, OneTouchAtATimeAndLocationsKeepTheirPrevious) {
  director().setFrameSize({2048, 1536});
  auto* layer = runNewScene();
  std::vector<eng::Vec2> seen;
  auto l = eng::TouchListener::create();
  l->onTouchBegan = [&](eng::Touch* t, eng::Event*) {
    seen.push_back(t->getLocation());
    return true;
  };
  l->onTouchMoved = [&](eng::Touch* t, eng::Event*) {
    seen.push_back(t->getPreviousLocation());
    seen.push_back(t->getLocation());
  };
  layer->addTouchListener(l);
  events().touchBegan(0, {0, 0});
  events().touchBegan(1, {100, 100});  // a second finger is ignored
  events().touchMoved(1, {100, 100});
  events().touchMoved(0, {200, 300});
  events().touchEnded(0, {200, 300});
  // One entry comes from began and two from the single move of finger 0; a call for finger 1 would
  // add more.
  ASSERT_EQ(seen.size(), 3u);
  // The frame is twice the size of the scene's coordinates and y runs the other way: frame (200,
  // 300) becomes x 200 / 2 = 100 and y 768 - 300 / 2 = 618.
  EXPECT_EQ(seen[0], eng::Vec2(0, 768));
  EXPECT_EQ(seen[1], eng::Vec2(0, 768));
  EXPECT_EQ(seen[2], eng::Vec2(100, 618));
}

TEST_F(InputTest, ListenersOutsideTheRunningSceneGetNothing) {
  auto* layer = runNewScene();
  Recorder r;
  auto loose = eng::Node::create();
  r.listen(loose.get(), "loose", true, false);
  auto* gone = layer->addChild(eng::Node::create());
  r.listen(gone, "gone", true, false);
  r.listen(layer, "layer", true, false);
  // Keeping gone alive shows that it is silent because it left the scene, not because it was
  // destroyed.
  auto keep = gone->shared_from_this();
  gone->removeFromParent();
  // Removing the claimer mid-drag: it gets nothing more.
  auto* late = layer->addChild(eng::Node::create());
  r.listen(late, "late", true, false);
  events().touchBegan(0, {1, 1});
  late->removeFromParent();
  events().touchEnded(0, {1, 1});
  EXPECT_EQ(r.log, "late.began layer.began layer.ended ");
}

// The handler takes a out of the scene and replaces the scene while the same began is still being
// delivered; layer gets its began all the same. The end then reaches nobody, as the scene of layer
// no longer runs.
TEST_F(InputTest, HandlersMayRemoveNodesAndChangeScenes) {
  auto* layer = runNewScene();
  Recorder r;
  auto* a = layer->addChild(eng::Node::create(), 2);
  auto l = eng::TouchListener::create();
  l->onTouchBegan = [&](eng::Touch*, eng::Event*) {
    a->removeFromParent();  // removes itself (and its listener) while handling
    director().replaceScene(eng::Scene::create());
    return true;
  };
  a->addTouchListener(l);
  r.listen(layer, "layer", true, false);
  auto* old = director().getRunningScene();
  events().touchBegan(0, {1, 1});
  EXPECT_EQ(r.log, "layer.began ");
  EXPECT_NE(director().getRunningScene(), old);
  events().touchEnded(0, {1, 1});
  EXPECT_EQ(r.log, "layer.began ");
}

namespace {
class KeyLayer : public eng::Layer {
 public:
  KeyLayer(std::string* log, std::string name) : log_(log), name_(std::move(name)) {}
  void onKeyReleased(KeyCode code, eng::Event*) override {
    *log_ += name_ + (code == KeyCode::Back ? ".back " : ".other ");
  }

 private:
  // Belongs to the test and is shared by its layers, so one string shows the order of delivery; it
  // must outlive them.
  std::string* log_;
  std::string name_;
};
}  // namespace

// panel is a child of scene and is told first; off never enables its keyboard and stays out of the
// log. The switch that stops touches stops keys too.
TEST_F(InputTest, KeyReleaseReachesEveryLayerWithKeyboardOn) {
  auto* layer = runNewScene();
  std::string log;
  auto* scene = layer->addChild(std::make_shared<KeyLayer>(&log, "scene"), 1);
  auto* panel = scene->addChild(std::make_shared<KeyLayer>(&log, "panel"), 20);
  auto* off = scene->addChild(std::make_shared<KeyLayer>(&log, "off"), 5);
  scene->setKeyboardEnabled(true);
  panel->setKeyboardEnabled(true);
  (void)off;
  events().keyReleased(true);
  EXPECT_EQ(log, "panel.back scene.back ");
  log.clear();
  events().setEnabled(false);
  events().keyReleased(false);
  EXPECT_EQ(log, "");
  events().setEnabled(true);
  events().keyReleased(false);
  EXPECT_EQ(log, "panel.other scene.other ");
}
