// Menus, buttons and the scroll view: who claims a touch, which events fire, scrolling.
#include "engine/node/widgets.h"

#include "core_support.h"
#include "engine/base/log.h"
#include "engine/input/touch.h"
#include "engine/render/null/null_renderer.h"
#include "engine/render/texture_cache.h"

using namespace coretest;
using eng::Button;
using eng::Vec2;

namespace {

// Every image is 100 x 60.
class FixedSizeRenderer : public RecordingRenderer {
 public:
  // Items and buttons take their size from the image, so each one here reaches 50 to either side
  // of its position and 30 up and down. The touch points in the cases are chosen from that.
  eng::Ptr<eng::Texture> loadImage(const std::string& path) override {
    return std::make_shared<eng::SizedTexture>(100, 60, path);
  }
};

const char* name(Button::TouchEventType t) {
  switch (t) {
    case Button::TouchEventType::Began:
      return "began";
    case Button::TouchEventType::Moved:
      return "moved";
    case Button::TouchEventType::Ended:
      return "ended";
    case Button::TouchEventType::Canceled:
      return "canceled";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

}  // namespace

// Listeners and buttons append to one shared log, so its text shows both who got a touch and in
// which order. The renderer is a member and must be detached from the director before the fixture
// is destroyed.
class WidgetTest : public CoreTest {
 protected:
  FixedSizeRenderer renderer;
  std::string log;
  void SetUp() override {
    CoreTest::SetUp();
    eng::setLogEcho(false);
    // Cached textures would keep the size another renderer gave them. Clearing before and after
    // keeps the 100 x 60 images inside this fixture.
    eng::clearTextureCache();
    director().setRenderer(&renderer);
  }
  void TearDown() override {
    director().setRenderer(nullptr);
    eng::clearTextureCache();
    CoreTest::TearDown();
  }
  eng::EventDispatcher& events() { return director().getEventDispatcher(); }
  // Design point to view pixels (frame 1024 x 768).
  static Vec2 v(float x, float y) { return {x, 768 - y}; }
  void layerListener(eng::Layer* layer) {
    auto l = eng::TouchListener::create();
    l->onTouchBegan = [this](eng::Touch*, eng::Event*) {
      log += "layer ";
      // Claims whatever reaches it. A "layer" entry therefore means that no widget in front kept
      // the touch to itself.
      return true;
    };
    layer->addTouchListener(l);
  }
  Button* button(eng::Node* parent, Vec2 pos, const std::string& tag) {
    auto b = Button::create("b.png");
    b->setPosition(pos);
    b->addTouchEventListener(
        [this, tag](Button*, Button::TouchEventType t) { log += tag + "." + name(t) + " "; });
    // The parent owns the button, and the raw pointer is valid as long as it stays in the tree.
    return parent->addChild(b);
  }
};

TEST_F(WidgetTest, MenuItemFiresWhenReleasedOnIt) {
  auto* layer = runNewScene();
  layerListener(layer);
  int fired = 0;
  auto item = eng::MenuItemImage::create("KOV_btn_menu.png", "KOV_btn_menu.png", [&] { ++fired; });
  item->setPosition({200, 600});
  auto* menu = layer->addChild(eng::Menu::create({item}));
  // A menu at the origin leaves item positions equal to layer coordinates, so the item at (200,
  // 600) covers x 150 to 250 and y 570 to 630, edges included.
  EXPECT_EQ(menu->getPosition(), Vec2(0, 0));
  EXPECT_EQ(item->getContentSize(), eng::Size(100, 60));

  struct Case {
    const char* what;
    Vec2 down, up;
    bool menuVisible;
    int fired;
    const char* layerLog;
  } cases[] = {
      {"tap on the item", {200, 600}, {210, 610}, true, 1, ""},
      {"slide off before lifting", {200, 600}, {400, 400}, true, 0, ""},
      {"edge of the item counts", {250, 630}, {250, 630}, true, 1, ""},
      {"miss goes to the layer", {400, 400}, {400, 400}, true, 0, "layer "},
      {"hidden menu takes nothing", {200, 600}, {200, 600}, false, 0, "layer "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fired = 0;
    log.clear();
    menu->setVisible(c.menuVisible);
    events().touchBegan(0, v(c.down.x, c.down.y));
    // Sent even when the finger doesn't move. What counts for firing is where the touch is lifted:
    // (210, 610) is still on the item, (400, 400) is not.
    events().touchMoved(0, v(c.up.x, c.up.y));
    events().touchEnded(0, v(c.up.x, c.up.y));
    EXPECT_EQ(fired, c.fired);
    EXPECT_EQ(log, c.layerLog);
  }
}

TEST_F(WidgetTest, ButtonEventsAndSwallowing) {
  auto* layer = runNewScene();
  layerListener(layer);
  auto* b = button(layer, {500, 300}, "b");
  struct Case {
    const char* what;
    bool enabled, swallow;
    Vec2 down, up;
    const char* log;
  } cases[] = {
      {"tap", true, true, {500, 300}, {505, 300}, "b.began b.moved b.ended "},
      {"slide off", true, true, {500, 300}, {700, 300}, "b.began b.moved b.canceled "},
      {"not swallowing", true, false, {500, 300}, {500, 300}, "b.began layer b.moved b.ended "},
      {"disabled", false, true, {500, 300}, {500, 300}, "layer "},
      {"miss", true, true, {600, 300}, {600, 300}, "layer "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.clear();
    b->setEnabled(c.enabled);
    b->setSwallowTouches(c.swallow);
    events().touchBegan(0, v(c.down.x, c.down.y));
    events().touchMoved(0, v(c.up.x, c.up.y));
    events().touchEnded(0, v(c.up.x, c.up.y));
    EXPECT_EQ(log, c.log);
  }
  // A cancelled touch reaches the button as cancelled.
  log.clear();
  b->setEnabled(true);
  b->setSwallowTouches(true);
  events().touchBegan(0, v(500, 300));
  events().touchCancelled(0);
  EXPECT_EQ(log, "b.began b.canceled ");
}

class ScrollTest : public WidgetTest {
 protected:
  eng::ScrollView* scroll = nullptr;
  std::vector<Button*> buttons;
  void build() {
    auto* layer = runNewScene();
    layerListener(layer);
    auto sv = eng::ScrollView::create();
    sv->setViewSize({165, 520});
    sv->setPosition({732, 30});
    sv->setBounceEnabled(true);
    scroll = layer->addChild(sv);
    // Positions are in container coordinates, 110 apart from 920 for b1 down to 370 for b6. With
    // images 60 high, gaps of 50 remain between the buttons.
    for (int i = 0; i < 6; ++i)
      buttons.push_back(button(scroll, {80, 920.0f - 110 * i}, "b" + std::to_string(i + 1)));
    // The container is taller than the 520 high view, so its y runs from 520 - 1014 = -494 at the
    // top of the content to 0 at the bottom.
    scroll->setInnerContainerSize({165, 1014});
  }
  float innerY() const { return scroll->getInnerContainer()->getPositionY(); }
};

TEST_F(ScrollTest, StartsAtTheTopAndButtonsLiveInTheContainer) {
  build();
  EXPECT_EQ(buttons[0]->getParent(), scroll->getInnerContainer());
  EXPECT_FLOAT_EQ(innerY(), 520 - 1014);
  // b1 shows at the top of the view: 30 + (920 - 494) = 456 on screen.
  Vec2 at = buttons[0]->convertToWorldSpace({50, 30});
  EXPECT_FLOAT_EQ(at.x, 732 + 80);
  EXPECT_FLOAT_EQ(at.y, 456);
  scroll->jumpToPercentVertical(100);
  EXPECT_FLOAT_EQ(innerY(), 0);
  scroll->jumpToPercentVertical(0);
  // A taller container keeps the top in view.
  scroll->setInnerContainerSize({165, 1200});
  EXPECT_FLOAT_EQ(innerY(), 520 - 1200);
  // The content is clipped to the view.
  director().drawFrame();
  ASSERT_EQ(renderer.clips.size(), 1u);
  EXPECT_EQ(renderer.clips[0], eng::Rect(732, 30, 165, 520));
  EXPECT_EQ(renderer.pops, 1);
}

TEST_F(ScrollTest, OnlyATapCountsAndADragScrolls) {
  build();
  struct Case {
    const char* what;
    Vec2 from;
    float dy;
    int steps;
    const char* log;
    // Used as a flag: nonzero means that the content must have moved up by more than 50, zero that
    // it must not have moved at all.
    float scrolled;
  } cases[] = {
      {"tap on b1", {812, 456}, 0, 1, "b1.began b1.moved b1.ended ", 0},
      {"small wobble is still a tap", {812, 456}, 6, 2, "b1.began b1.moved b1.moved b1.ended ", 0},
      {"drag up scrolls and cancels", {812, 456}, 100, 20, "b1.began b1.moved b1.canceled ", 1},
      {"drag on the gap between buttons scrolls too", {812, 400}, 100, 10, "", 1},
      {"button hidden by the clip is not hit", {812, 600}, 0, 1, "layer ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scroll->jumpToPercentVertical(0);
    log.clear();
    float before = innerY();
    events().touchBegan(0, v(c.from.x, c.from.y));
    const int steps = c.steps;
    for (int i = 1; i <= steps; ++i)
      events().touchMoved(0, v(c.from.x, c.from.y + c.dy * i / steps));
    events().touchEnded(0, v(c.from.x, c.from.y + c.dy));
    EXPECT_EQ(log, c.log);
    if (c.scrolled)
      EXPECT_GT(innerY(), before + 50);
    else
      EXPECT_FLOAT_EQ(innerY(), before);
    // Two seconds for any movement left over from a drag to settle before the next case starts.
    frames(120);
  }
}

TEST_F(ScrollTest, BouncesBackIntoRange) {
  build();
  float top = innerY();
  // Pull the top of the content down past its end.
  events().touchBegan(0, v(812, 300));
  // Pulls down by 200 in steps of 20, starting in the gap between b2 and b3. With the content
  // already at its top, all of it goes past the end.
  for (int i = 1; i <= 10; ++i) events().touchMoved(0, v(812, 300 - 20 * i));
  EXPECT_LT(innerY(), top);
  events().touchEnded(0, v(812, 100));
  frames(120);
  EXPECT_FLOAT_EQ(innerY(), top);
  // Without bounce the content stops at its end.
  scroll->setBounceEnabled(false);
  events().touchBegan(0, v(812, 300));
  for (int i = 1; i <= 10; ++i) events().touchMoved(0, v(812, 300 - 20 * i));
  // Checked before the finger is lifted: without bounce the content may not leave its range even
  // during the drag.
  EXPECT_FLOAT_EQ(innerY(), top);
  events().touchEnded(0, v(812, 100));
}
