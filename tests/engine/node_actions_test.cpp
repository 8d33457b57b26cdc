// The action machinery of nodes with the engine's own actions: counts, order, callbacks
// that change the tree or the node's actions, and pausing.
#include "core_support.h"
#include "engine/action/actions.h"

using namespace coretest;
using namespace eng::a;

// Runs actions on nodes of a live scene and checks what has happened after an exact number of
// updates. runAction by itself moves nothing; frames(n) drives the scene at 60 updates a second,
// and callbacks write into locals of the test body, which the assertions then read. The waits are
// worked out from the durations: 0.5 s is 30 frames.
class NodeActions : public CoreTest {};

TEST_F(NodeActions, SequenceRunsNothingInsideRunActionAndCountsUntilItsEnd) {
  auto* layer = runNewScene();
  auto* n = layer->addChild(eng::Node::create());
  std::vector<int> countsInCallback;
  n->runAction(seq(place({5, 5}),
                   call([&] { countsInCallback.push_back(n->getNumberOfRunningActions()); }),
                   moveTo(0.5f, {100, 0}),
                   call([&] { countsInCallback.push_back(n->getNumberOfRunningActions()); })));
  EXPECT_EQ(n->getPosition(), eng::Vec2(0, 0));
  EXPECT_TRUE(countsInCallback.empty());
  // The whole sequence counts as one action, so both callbacks see 1, the last one included; the
  // count drops to 0 after that.
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);
  frames(1);
  EXPECT_EQ(countsInCallback, std::vector<int>{1});
  frames(29);
  EXPECT_EQ(countsInCallback, (std::vector<int>{1, 1}));
  EXPECT_EQ(n->getPosition(), eng::Vec2(100, 0));  // exactly the target
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(NodeActions, RemoveSelfAndRemovingOthersFromCallbacks) {
  auto* layer = runNewScene();
  auto* a = layer->addChild(eng::Node::create());
  auto* b = layer->addChild(eng::Node::create());
  auto* c = layer->addChild(eng::Node::create());
  eng::Handle<eng::Node> ha(a), hb(b), hc(c);
  int cSteps = 0;
  a->runAction(seq(delay(0.1f), removeSelf()));
  b->runAction(seq(delay(0.1f), call([&] { c->removeFromParent(); })));
  // A loop of zero length has to give way after a pass, or the update would not end.
  c->runAction(forever(seq(delay(0), call([&] { ++cSteps; }))));
  frames(6);
  int stepsWhenRemoved = cSteps;
  // Ten more frames would raise cSteps if c still ran after b's callback took it out at 0.1 s, six
  // frames in.
  frames(10);
  EXPECT_FALSE(ha);
  EXPECT_FALSE(hc);
  EXPECT_TRUE(hb);
  EXPECT_EQ(cSteps, stepsWhenRemoved);
  EXPECT_EQ(layer->getChildren().size(), 1u);
}

TEST_F(NodeActions, CallbackStopsAndStartsActionsOfItsOwnNode) {
  auto* layer = runNewScene();
  auto* n = layer->addChild(eng::Node::create());
  n->runAction(forever(seq(scaleTo(0.2f, 0.9f), scaleTo(0.2f, 1.0f))));
  n->runAction(seq(delay(0.3f), call([&] {
                     // This also stops the sequence that is running the callback; the fade started
                     // after it is the one action counted below.
                     n->stopAllActions();
                     n->setScale(1);
                     n->runAction(fadeOut(0.2f));
                   })));
  frames(18);
  EXPECT_EQ(n->getNumberOfRunningActions(), 1);
  EXPECT_EQ(n->getScale(), 1.0f);
  frames(12);
  EXPECT_EQ(n->getOpacity(), 0);
  EXPECT_EQ(n->getScale(), 1.0f);
  EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

TEST_F(NodeActions, DirectorPauseFreezesActionsWhereTheyAre) {
  auto* layer = runNewScene();
  auto* n = layer->addChild(eng::Node::create());
  n->runAction(moveBy(1, {60, 0}));
  frames(31);  // the first update starts the move, then 30 frames of it
  float x = n->getPositionX();
  EXPECT_NEAR(x, 30, 1.01);
  director().pause();
  frames(60);
  EXPECT_EQ(n->getPositionX(), x);
  director().resume();
  frames(60);
  EXPECT_EQ(n->getPositionX(), 60);
}
