// Scene graph: boxes, conversion through scaled layers, z-order, drawing order, opacity.
#include <cmath>

#include "core_support.h"

using namespace coretest;
using eng::Rect;
using eng::Vec2;

namespace {

// Checks where nodes end up and in what order they are drawn, against values worked out by hand.
// Design space has y pointing up and positive rotation turning clockwise, while view coordinates
// count frame pixels down from the top. The box tests build loose nodes, the conversion tests set
// the director's frame size before mapping points, and the tree tests give their probes one shared
// log, which a drawing pass fills with names. addChild returns a plain pointer, so the tree has to
// stay alive while a test uses it.
void expectRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_NEAR(r.origin.x, x, 1e-3);
  EXPECT_NEAR(r.origin.y, y, 1e-3);
  EXPECT_NEAR(r.size.width, w, 1e-3);
  EXPECT_NEAR(r.size.height, h, 1e-3);
}

struct BoxCase {
  const char* what;
  Vec2 anchor;
  float sx, sy, rot;
  bool visible;
  uint8_t opacity;
  Rect box;
};

}  // namespace

// The anchor is the point that lands on the node's position, and scale and rotation act about it.
// Turned 90 about its corner, the node sends its width down and its height right: x 200 to 250, y
// 0 to 100. At 45 degrees the box reaches (50 + 25) / sqrt(2), about 53, either way from the
// centre. Visibility and opacity leave the box alone.
TEST(NodeBox, AxisAlignedBoxInParentSpace) {
  // A 100 x 50 node at (200, 100).
  const BoxCase cases[] = {
      {"centred", {0.5f, 0.5f}, 1, 1, 0, true, 255, {150, 75, 100, 50}},
      {"scaled", {0.5f, 0.5f}, 2, 2, 0, true, 255, {100, 50, 200, 100}},
      {"per axis", {0.5f, 0.5f}, 0.5f, 2, 0, true, 255, {175, 50, 50, 100}},
      {"rotated 90 about centre", {0.5f, 0.5f}, 1, 1, 90, true, 255, {175, 50, 50, 100}},
      {"rotated 90 clockwise about corner", {0, 0}, 1, 1, 90, true, 255, {200, 0, 50, 100}},
      {"rotated -90 about corner", {0, 0}, 1, 1, -90, true, 255, {150, 100, 50, 100}},
      {"rotated 45",
       {0.5f, 0.5f},
       1,
       1,
       45,
       true,
       255,
       {200 - 75 / std::sqrt(2.0f), 100 - 75 / std::sqrt(2.0f), 150 / std::sqrt(2.0f),
        150 / std::sqrt(2.0f)}},
      {"hidden", {0.5f, 0.5f}, 1, 1, 0, false, 255, {150, 75, 100, 50}},
      {"transparent", {0.5f, 0.5f}, 1, 1, 0, true, 0, {150, 75, 100, 50}},
      {"scale 0 is empty", {0.5f, 0.5f}, 0, 0, 0, true, 255, {200, 100, 0, 0}},
      {"negative scale flips", {0, 0}, -1, 1, 0, true, 255, {100, 100, 100, 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto n = eng::Node::create();
    n->setContentSize({100, 50});
    n->setPosition({200, 100});
    n->setAnchorPoint(c.anchor);
    n->setScale(c.sx, c.sy);
    n->setRotation(c.rot);
    n->setVisible(c.visible);
    n->setOpacity(c.opacity);
    Rect b = n->getBoundingBox();
    expectRect(b, c.box.origin.x, c.box.origin.y, c.box.size.width, c.box.size.height);
  }
}

TEST(NodeBox, NestedRotationAndScale) {
  auto root = eng::Node::create();
  auto parent = eng::Node::create();
  parent->setContentSize({100, 100});
  parent->setAnchorPoint({0.5f, 0.5f});
  parent->setPosition({512, 384});
  parent->setRotation(90);
  parent->setScale(2);
  auto* p = root->addChild(parent);
  auto child = eng::Node::create();
  child->setContentSize({10, 10});
  child->setAnchorPoint({0.5f, 0.5f});
  child->setPosition({100, 50});  // right edge, middle of the parent
  auto* c = p->addChild(child);

  // In the parent's space the box is unaffected by the parent's own transform.
  expectRect(c->getBoundingBox(), 95, 45, 10, 10);
  // (50, 0) from the parent's centre, doubled, turned a quarter clockwise: straight down.
  expectRect(c->getWorldBoundingBox(), 502, 274, 20, 20);
  Vec2 centre = c->convertToWorldSpace({5, 5});
  EXPECT_NEAR(centre.x, 512, 1e-3);
  EXPECT_NEAR(centre.y, 284, 1e-3);
  Vec2 back = c->convertToNodeSpace(centre);
  EXPECT_NEAR(back.x, 5, 1e-3);
  EXPECT_NEAR(back.y, 5, 1e-3);

  // A grandchild turned back by -90 and halved is axis-aligned again at scale 1.
  auto g = eng::Node::create();
  g->setContentSize({8, 4});
  g->setAnchorPoint({0.5f, 0.5f});
  g->setPosition({5, 5});
  g->setRotation(-90);
  g->setScale(0.5f);
  auto* gp = c->addChild(g);
  // 90 - 90 leaves no turn and 2 * 0.5 leaves no scale, so 8 x 4 sits centred on (512, 284), the
  // child's centre.
  expectRect(gp->getWorldBoundingBox(), 508, 282, 8, 4);

  // A node at scale 0 inside the tree has an empty world box.
  gp->setScale(0);
  EXPECT_EQ(gp->getWorldBoundingBox().size, eng::Size(0, 0));
}

TEST(NodeBox, EdgesCountAsInside) {
  Rect a(0, 0, 10, 10), b(10, 10, 5, 5), c(10.01f, 0, 5, 5);
  EXPECT_TRUE(a.containsPoint({10, 10}));
  EXPECT_TRUE(a.containsPoint({0, 0}));
  EXPECT_FALSE(a.containsPoint({10.01f, 5}));
  EXPECT_TRUE(a.intersectsRect(b));
  EXPECT_TRUE(b.intersectsRect(a));
  EXPECT_FALSE(a.intersectsRect(c));
}

class Conversion : public CoreTest {};

TEST_F(Conversion, ViewToDesignThroughFrameSizes) {
  struct Case {
    eng::Size frame;
    Vec2 view, gl;
  } cases[] = {
      {{1024, 768}, {0, 0}, {0, 768}},         {{1024, 768}, {512, 384}, {512, 384}},
      {{2340, 1080}, {0, 0}, {0, 768}},        {{2340, 1080}, {2340, 1080}, {1024, 0}},
      {{2340, 1080}, {1170, 540}, {512, 384}}, {{2048, 1536}, {2048, 0}, {1024, 768}},
  };
  // The two axes are scaled apart from each other, with no bars: in a 2340 x 1080 frame, view
  // (1170, 540) gives x = 1170 * 1024 / 2340 = 512 and y = 768 - 540 * 768 / 1080 = 384.
  for (const auto& c : cases) {
    director().setFrameSize(c.frame);
    director().setDesignResolutionSize({1024, 768});
    Vec2 gl = director().convertToGL(c.view);
    EXPECT_NEAR(gl.x, c.gl.x, 1e-3);
    EXPECT_NEAR(gl.y, c.gl.y, 1e-3);
    Vec2 ui = director().convertToUI(gl);
    EXPECT_NEAR(ui.x, c.view.x, 1e-2);
    EXPECT_NEAR(ui.y, c.view.y, 1e-2);
  }
}

TEST_F(Conversion, TouchIntoSqueezedAndBannerScaledLayer) {
  director().setFrameSize({2340, 1080});
  // The share of the height left when a strip of 100 pixels is kept clear in a frame of 1080,
  // about 0.907.
  const float bannerScale = 1 - 100.0f / 1080;
  struct Case {
    const char* what;
    Vec2 anchor;
    float sx, sy;
  } layers[] = {
      {"plain", {0.5f, 0.5f}, 1, 1},
      {"squeezed about x = 512", {0.5f, 0.5f}, 0.8f, 1},
      {"banner room", {0.5f, 0}, 1, bannerScale},
      {"squeezed with banner room", {0.5f, 0}, 0.8f, bannerScale},
  };
  const Vec2 points[] = {{0, 0}, {512, 384}, {1024, 768}, {130, 700}, {900, 20}};
  for (const auto& l : layers) {
    SCOPED_TRACE(l.what);
    director().reset();
    director().setFrameSize({2340, 1080});
    auto* layer = runNewScene();
    layer->setAnchorPoint(l.anchor);
    layer->setScale(l.sx, l.sy);
    // The layer keeps its origin at (0, 0): scale and squeeze happen about the anchor.
    EXPECT_EQ(layer->getPosition(), Vec2(0, 0));
    for (Vec2 p : points) {
      // Where the layer point shows on screen, in design units.
      float ax = 1024 * l.anchor.x, ay = 768 * l.anchor.y;
      // A point's distance from the anchor is multiplied by the scale. For (130, 700) in the last
      // layer: x = 512 + (130 - 512) * 0.8 = 206.4 and y = 0 + 700 * 0.9074 = 635.2.
      Vec2 world{ax + (p.x - ax) * l.sx, ay + (p.y - ay) * l.sy};
      // Goes out to a frame pixel and back, the path of a touch, so the layer gets the point with
      // the rounding of both conversions.
      Vec2 view = director().convertToUI(world);
      Vec2 gl = director().convertToGL(view);
      Vec2 local = layer->convertToNodeSpace(gl);
      EXPECT_NEAR(local.x, p.x, 0.01);
      EXPECT_NEAR(local.y, p.y, 0.01);
      Vec2 w2 = layer->convertToWorldSpace(p);
      EXPECT_NEAR(w2.x, world.x, 0.01);
      EXPECT_NEAR(w2.y, world.y, 0.01);
    }
  }
}

TEST_F(Conversion, BannerLayerLeavesTheTopStripFree) {
  director().setFrameSize({2340, 1080});
  auto* layer = runNewScene();
  layer->setAnchorPoint({0.5f, 0});
  layer->setScaleY(1 - 100.0f / 1080);
  // The layer's top edge is 100 frame pixels below the top of the screen.
  Vec2 top = director().convertToUI(layer->convertToWorldSpace({512, 768}));
  EXPECT_NEAR(top.y, 100, 0.01);
  Vec2 bottom = director().convertToUI(layer->convertToWorldSpace({512, 0}));
  EXPECT_NEAR(bottom.y, 1080, 0.01);
}

// Builds trees of named probes and turns a drawing pass into a string of names. Probes hold a
// pointer to log, so they must not outlive the fixture.
class TreeTest : public CoreTest {
 protected:
  std::vector<std::string> log;
  eng::Node* probe(eng::Node* parent, const std::string& name, int z = 0) {
    auto p = std::make_shared<Probe>(&log);
    p->setName(name);
    return parent->addChild(p, z);
  }
  std::string drawOrder(eng::Node* root) {
    // Probes append to log, so the names of an earlier pass would otherwise lead this one.
    log.clear();
    RecordingRenderer r;
    root->visit(r, eng::Affine{}, 255);
    std::string s;
    for (auto& n : log) s += (s.empty() ? "" : " ") + n;
    return s;
  }
};

// A layer has its anchor in the middle yet ignores it for placing: at position (0, 0) it covers
// the screen from the corner, while scaling still works about the centre.
TEST_F(TreeTest, DefaultsOfTheKinds) {
  auto n = eng::Node::create();
  EXPECT_EQ(n->getTag(), -1);
  EXPECT_EQ(n->getAnchorPoint(), Vec2(0, 0));
  auto layer = eng::Layer::create();
  EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
  EXPECT_EQ(layer->getContentSize(), eng::Size(1024, 768));
  EXPECT_FALSE(layer->isKeyboardEnabled());
  auto scene = eng::Scene::create();
  EXPECT_EQ(scene->getAnchorPoint(), Vec2(0, 0));
  EXPECT_EQ(scene->getContentSize(), eng::Size(1024, 768));
  EXPECT_STREQ(layer->typeName(), "Layer");
}

// A child with z below 0 is drawn before its parent, the others after it, and equal values go in
// the order they were added.
TEST_F(TreeTest, ZOrderTiesAndChanges) {
  auto root = std::make_shared<Probe>(&log);
  root->setName("root");
  probe(root.get(), "a", 0);
  auto* b = probe(root.get(), "b", 0);
  probe(root.get(), "neg", -1);
  probe(root.get(), "c", 0);
  probe(root.get(), "top", 5);
  probe(root.get(), "neg2", -1);
  EXPECT_EQ(drawOrder(root.get()), "neg neg2 root a b c top");
  // Changing z moves the child behind or in front; equal z after a change goes last.
  b->setLocalZOrder(5);
  EXPECT_EQ(drawOrder(root.get()), "neg neg2 root a c top b");
  b->setLocalZOrder(-3);
  EXPECT_EQ(drawOrder(root.get()), "b neg neg2 root a c top");
  // b does not get back its first place between a and c: it joins the z 0 group behind c.
  b->setLocalZOrder(0);
  EXPECT_EQ(drawOrder(root.get()), "neg neg2 root a c b top");
  EXPECT_EQ(b->getLocalZOrder(), 0);
  // Children lists are in drawing order too.
  std::string names;
  for (auto& c : root->getChildren()) names += c->getName();
  EXPECT_EQ(names, "negneg2acbtop");
}

TEST_F(TreeTest, GlobalZOrderDrawsAfterEverythingLower) {
  auto root = std::make_shared<Probe>(&log);
  root->setName("root");
  // Local z 100 ranks popup among a's children alone; without the global value, root's b at 10
  // would still be drawn after it.
  auto* deep = probe(probe(root.get(), "a", 0), "popup", 100);
  deep->setGlobalZOrder(1);
  probe(deep, "button", 0);
  probe(root.get(), "b", 10);
  auto* under = probe(root.get(), "under", 20);
  under->setGlobalZOrder(-1);
  // "button" has global z 0 like most: it stays in tree order; "popup" goes last.
  EXPECT_EQ(drawOrder(root.get()), "under root a button b popup");
}

TEST_F(TreeTest, DrawingOrderListMatchesWhatIsDrawn) {
  auto root = std::make_shared<Probe>(&log);
  root->setName("root");
  auto* a = probe(root.get(), "a", 1);
  // Local z -1 would put a1 before a; global z 2 moves it behind the rest of the tree.
  probe(a, "a1", -1)->setGlobalZOrder(2);
  probe(root.get(), "b", -1)->setVisible(false);
  probe(root.get(), "c", 3);
  std::string visible, all;
  for (auto* n : eng::drawingOrder(root.get(), true)) visible += n->getName() + " ";
  for (auto* n : eng::drawingOrder(root.get(), false)) all += n->getName() + " ";
  EXPECT_EQ(visible, "root a c a1 ");
  EXPECT_EQ(all, "b root a c a1 ");
  EXPECT_EQ(drawOrder(root.get()), "root a c a1");
}

TEST_F(TreeTest, HiddenSubtreesAreSkippedAndOpacityCascades) {
  auto root = std::make_shared<Probe>(&log);
  root->setName("root");
  auto* a = probe(root.get(), "a");
  auto* a1 = static_cast<Probe*>(probe(a, "a1"));
  auto* b = probe(root.get(), "b");
  probe(b, "b1");
  b->setVisible(false);
  a->setOpacity(128);
  a1->setOpacity(128);
  EXPECT_EQ(drawOrder(root.get()), "root a a1");
  // Opacities multiply down the tree: 128 * 128 / 255 is 64.25, which gives 64, while the node's
  // own value stays 128.
  EXPECT_EQ(a1->getDisplayedOpacity(), 64);
  EXPECT_EQ(a1->lastOpacity, 64);
  EXPECT_EQ(a1->getOpacity(), 128);
}

TEST_F(TreeTest, ChildByTagAndName) {
  auto root = eng::Node::create();
  auto* a = probe(root.get(), "a");
  auto* b = probe(root.get(), "b");
  b->setTag(7);
  auto c = eng::Node::create();
  root->addChild(c, 0, 9);
  EXPECT_EQ(root->getChildByTag(7), b);
  EXPECT_EQ(root->getChildByTag(9), c.get());
  EXPECT_EQ(root->getChildByTag(-1), a);  // the default tag is a real tag
  EXPECT_EQ(root->getChildByName("a"), a);
  EXPECT_EQ(root->getChildByName("zz"), nullptr);
  // The test holds a by a plain pointer, so it is not used after this; c survives its moves
  // because the test shares ownership of it.
  a->removeFromParent();
  EXPECT_EQ(root->getChildByName("a"), nullptr);
  EXPECT_EQ(root->getChildren().size(), 2u);
  // Moving a node to another parent takes it out of the first.
  auto other = eng::Node::create();
  other->addChild(c);
  EXPECT_EQ(root->getChildren().size(), 1u);
  EXPECT_EQ(c->getParent(), other.get());
}

// The name itself is under test: gameClassName gives the C++ class name for this class derived
// outside the engine and an empty string for the engine's own Layer and Scene.
class Hand_Test_Layer : public eng::Layer {};

TEST(NodeClass, GameClassNameOnlyForGameClasses) {
  EXPECT_EQ(std::make_shared<Hand_Test_Layer>()->gameClassName(), "Hand_Test_Layer");
  EXPECT_EQ(eng::Layer::create()->gameClassName(), "");
  EXPECT_EQ(eng::Scene::create()->gameClassName(), "");
}

TEST_F(TreeTest, RunningStateFollowsTheScene) {
  auto* layer = runNewScene();
  auto n = eng::Node::create();
  EXPECT_FALSE(n->isRunning());
  auto* child = layer->addChild(n);
  // Added to a node that is already running, so it has to count as running at once, with no frame
  // in between.
  auto* grand = child->addChild(eng::Node::create());
  EXPECT_TRUE(child->isRunning());
  EXPECT_TRUE(grand->isRunning());
  EXPECT_EQ(grand->getScene(), director().getRunningScene());
  // n still owns the node after the removal. The grandchild stays attached to it and has to stop
  // along with it.
  child->removeFromParent();
  EXPECT_FALSE(n->isRunning());
  EXPECT_FALSE(n->getChildren()[0]->isRunning());
}
