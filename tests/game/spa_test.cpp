// The spa scene driven through the engine: real touches through the dispatcher, whole
// frames of 1/60 s, images of the sizes the level's hit tests depend on. The renderer is a
// counting null renderer, so what is drawn into the mask canvas (the photograph, the erase
// stamps) can be counted without pixels.
#include <functional>

#include "common/hand_indication.h"
#include "common/setting_panal.h"
#include "engine/render/null/null_renderer.h"
#include "levels/spa/kov_spa_view.h"
#include "shell_support.h"

namespace {

using eng::Vec2;

class SpaTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    eng::Director::get().setRenderer(&renderer_);
    isSelectedLevel = 6;
    struct Image {
      const char* file;
      int w, h;
    };
    static const Image images[] = {
        {"CloseNormal.png", 40, 40},         {"SV_Char_Soap_mask.png", 300, 400},
        {"SV_Char_Tube_mask.png", 300, 400}, {"SV_Char_Green_mask.png", 300, 400},
        {"SV_Char_dirty.png", 260, 320},     {"SV_Char_nosedirty.png", 60, 50},
        {"SV_Char_Pimple_1.png", 24, 24},    {"SV_Char_Pimple_2.png", 24, 24},
        {"SV_Char_EyeCircle_1.png", 80, 30}, {"SV_Char_EyeCircle_2.png", 80, 30},
        {"SV_water_drop.png", 14, 22},       {"SV_UseTool_11.png", 80, 80},
        {"SV_Character_Body.png", 600, 740}, {"MC_Progress_Back.png", 50, 200},
        {"MC_Progress_Front.png", 36, 186},  {"SV_clock.png", 160, 160},
        {"Common_Tranferent.png", 1024, 768}};
    for (const auto& image : images) writePng(image.file, image.w, image.h);
    for (int k = 1; k <= 8; ++k) writePng("SV_Char_EyeBro_" + std::to_string(k) + ".png", 18, 10);
    for (int n = 1; n <= 18; ++n) {
      writePng("SV_Panal_Tool_" + std::to_string(n) + ".png", 100, 100);
      writePng("SV_Panal_Tool_" + std::to_string(n) + "_1.png", 100, 100);
    }
    for (const char* file :
         {"success 6.plist", "fullscreen_star 3.plist", "SV_Shower_Particle.plist", "Powder.plist",
          "magic.plist", "New_pimple.plist", "steamParticle.plist"}) {
      writeParticles(file);
    }
  }

  void TearDown() override {
    ShellTest::TearDown();
    eng::Director::get().setRenderer(nullptr);
  }

  // A new spa scene, with its first second of locked input over and tool 1 up.
  KOV_Spa_View* open() {
    show(KOV_Spa_View::createScene());
    wait(1.3f);
    eng::Scene* scene = eng::Director::get().getRunningScene();
    spa_ = dynamic_cast<KOV_Spa_View*>(scene->getChildren().front().get());
    return spa_;
  }

  // Brings tool n up as if the tools before it were done.
  void skipTo(int n) {
    spa_->Tool_Step = n;
    spa_->Panal_Tool_Come();
    wait(1.3f);
  }

  // Touches at points of the spa layer (which a wide screen squeezes).
  Vec2 world(Vec2 p) const { return spa_->convertToWorldSpace(p); }
  void press(Vec2 p) {
    down(world(p));
    frames(1);
  }
  void drag(Vec2 p) {
    move(world(p));
    frames(1);
  }
  void lift() {
    up(world(spa_->Touch_Location));
    frames(1);
  }
  void pick(int tool) { press(spa_->Panel_Tool_Pos[tool]); }

 public:
  // Puts the mask of tool 1 on the face as its first pick does.
  void putSoapMask() {
    spa_->Mask_Sprite->setTexture("SV_Char_Soap_mask.png");
    spa_->Mask_Sprite->setPosition({511, 392});
    spa_->Mask_Sprite->setVisible(true);
    spa_->Mask_Sprite->setOpacity(255);
  }
  // The pimples as the remover leaves them.
  void pimplesRemoved() {
    for (int k = 1; k <= 4; ++k) spa_->Char_Pimple[k]->setOpacity(254);
    spa_->Char_Pimple[1]->setTag(4);
  }

 protected:
  int pointsReached() const {
    int n = 0;
    for (int i = 1; i <= 32; ++i) n += spa_->Check_Point[i]->getOpacity() == 150;
    return n;
  }

  eng::NullRenderer renderer_;
  KOV_Spa_View* spa_ = nullptr;
};

// How many steps each tool needs on its target: a step is one change of what the tool
// wears down, and the last one finishes the tool.
TEST_F(SpaTest, EachToolNeedsItsNumberOfSteps) {
  struct Row {
    const char* name;
    int tool;
    std::function<void(SpaTest&)> setup;
    std::function<Vec2(KOV_Spa_View*)> target;  // where the collider must be
    std::function<int(KOV_Spa_View*)> progress;
    bool everyFrame;  // the shower works while held still
    int steps;
    bool finishes;  // this one target finishes the tool (else its value ends at 0)
  };
  auto maskOpacity = [](KOV_Spa_View* s) { return int(s->Mask_Sprite->getOpacity()); };
  auto dirtTag = [](KOV_Spa_View* s) { return s->Char_Dirty->getTag(); };
  auto face = [](KOV_Spa_View* s) { return s->Char_Dirty->getPosition(); };
  const Row rows[] = {
      {"shower from full opacity", 2, [](SpaTest& t) { t.putSoapMask(); },
       [](KOV_Spa_View* s) { return s->Mask_Sprite->getPosition(); }, maskOpacity, true, 41, true},
      {"cotton bud on a removed pimple", 13, [](SpaTest& t) { t.pimplesRemoved(); },
       [](KOV_Spa_View* s) { return s->Char_Pimple[1]->getPosition(); },
       [](KOV_Spa_View* s) { return int(s->Char_Pimple[1]->getOpacity()); }, false, 11, false},
      {"steam", 15, nullptr, face, dirtTag, false, 20, true},
      {"dark circle", 16, nullptr,
       [](KOV_Spa_View* s) { return s->Char_EyeCircle[1]->getPosition(); },
       [](KOV_Spa_View* s) { return int(s->Char_EyeCircle[1]->getOpacity()); }, false, 11, false},
      {"powder", 17, nullptr, face, dirtTag, false, 20, true},
      {"spray", 18, nullptr, face, dirtTag, false, 20, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open();
    if (row.setup) row.setup(*this);
    skipTo(row.tool);
    pick(row.tool);
    ASSERT_TRUE(spa_->Is_Tool_Picked);
    const Vec2 finger = row.target(spa_) - KOV_Spa_View::colliderOffset(row.tool);
    int last = row.progress(spa_), steps = 0;
    const float start = eng::Director::get().getTotalTime();
    float doneAt = 0;
    for (int i = 0; i < 600 && spa_->Is_Tool_Picked; ++i) {
      if (row.everyFrame) {
        if (i == 0) drag(finger);
        frames(1);
      } else {
        drag(finger + Vec2(float(i % 2), 0));  // a little rub on the spot
        wait(0.1f);
      }
      const int now = row.progress(spa_);
      if (now != last) {
        ++steps;
        last = now;
        doneAt = eng::Director::get().getTotalTime();
      }
      if (!row.finishes && now == 0) break;
    }
    EXPECT_EQ(steps, row.steps);
    EXPECT_EQ(spa_->Is_Tool_Picked, !row.finishes);
    if (row.everyFrame) {
      // The bar lets one step through per fill of 0.1 s at most.
      EXPECT_GE(doneAt - start, 4.1f - 1e-3f);
    }
    wait(3.0f);
    EXPECT_EQ(spa_->Tool_Step, row.finishes ? row.tool + 1 : row.tool);
    lift();
  }
}

TEST_F(SpaTest, MaskToolsCountWhereTheirColliderSits) {
  struct Row {
    int tool;
    Vec2 offset;
    const char* mask;
  };
  const Row rows[] = {{1, {0, 50}, "SV_Char_Soap_mask.png"},
                      {5, {0, 50}, "SV_Char_Tube_mask.png"},
                      {8, {-30, 150}, "SV_Char_Green_mask.png"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    open();
    if (row.tool != 1) skipTo(row.tool);
    pick(row.tool);
    EXPECT_EQ(spa_->Mask_Sprite->getImageFile(), row.mask);
    EXPECT_TRUE(spa_->Mask_Sprite->isVisible());
    EXPECT_EQ(KOV_Spa_View::colliderOffset(row.tool), row.offset);
    // The finger below and to the side of point 10; the collider lands on it.
    const Vec2 point = spa_->Check_Point_Pos[10];
    audio_->takeCalls();
    drag(point - row.offset);
    EXPECT_EQ(spa_->Tool_Collider->getPosition(), point);
    EXPECT_EQ(spa_->Check_Point[10]->getOpacity(), 150);
    EXPECT_EQ(spa_->Check_Point[1]->getTag(), 1);
    EXPECT_EQ(played("Cream_mask.mp3"), 1);
    lift();
  }
}

// A stroke erases a dense line of stamps, one per unit between the previous and the current
// touch point, both in the layer's own space; on a wide screen the squeezed layer makes a
// horizontal stroke longer in its space than on the screen.
TEST_F(SpaTest, AStrokeDrawsOneStampPerUnitOfItsLengthInTheLayer) {
  IPHONESCALE = 0.8f;
  IPHONEHEIGHT = 130;
  open();
  ASSERT_FLOAT_EQ(spa_->getScaleX(), 0.8f);
  const unsigned long beforePick = renderer_.quadCount();
  pick(1);
  EXPECT_GT(renderer_.quadCount(), beforePick) << "the pick photographs the face";
  drag({460, 300});
  struct Row {
    Vec2 screenStep;  // finger movement on the screen (design units)
    unsigned long stamps;
  };
  const Row rows[] = {
      {{40, 0}, 50},   // 40 / 0.8 units in the layer
      {{0, -30}, 30},  // vertical lengths are not squeezed
      {{0.8f, 0}, 0},  // one unit or less draws nothing
      {{-8, 6}, 12},   // (-10, 6) in the layer: 11.66 units, stamps at 0..11
  };
  Vec2 finger = world(spa_->Touch_Location);
  for (const Row& row : rows) {
    const unsigned long before = renderer_.quadCount();
    finger = finger + row.screenStep;
    move(finger);
    frames(1);
    EXPECT_EQ(renderer_.quadCount() - before, row.stamps)
        << row.screenStep.x << "," << row.screenStep.y;
  }
  EXPECT_TRUE(spa_->Brush_Stamps.empty());
}

TEST_F(SpaTest, OneCoveragePointPerMoveAndThirtyOfThirtyTwoEndTheCycle) {
  open();
  pick(1);
  const Vec2 offset = KOV_Spa_View::colliderOffset(1);
  // Points 9 and 10 lie 41 units apart: a collider between them touches both and no other.
  const Vec2 between = (spa_->Check_Point_Pos[9] + spa_->Check_Point_Pos[10]) * 0.5f;
  drag(between - offset);
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), 1);
  EXPECT_EQ(pointsReached(), 1);
  EXPECT_EQ(spa_->Check_Point[9]->getOpacity(), 150) << "the first in order counts";
  // A move of half a unit draws nothing but counts the other point.
  drag(between - offset + Vec2(0.5f, 0));
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), 2);
  EXPECT_EQ(spa_->Check_Point[10]->getOpacity(), 150);

  for (int i = 1; i <= 32 && spa_->Check_Point[1]->getTag() < 29; ++i) {
    if (spa_->Check_Point[i]->getOpacity() < 250) continue;
    drag(spa_->Check_Point_Pos[i] - offset);
  }
  ASSERT_EQ(spa_->Check_Point[1]->getTag(), 29);
  EXPECT_EQ(pointsReached(), 29);
  EXPECT_EQ(spa_->Picked_Object->getNumberOfRunningActions(), 0) << "29 are not enough";
  EXPECT_TRUE(spa_->Is_Tool_Picked);

  for (int i = 1; i <= 32; ++i) {
    if (spa_->Check_Point[i]->getOpacity() < 250) continue;
    drag(spa_->Check_Point_Pos[i] - offset);
    break;
  }
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), 30);
  EXPECT_EQ(32 - pointsReached(), 2) << "two points may stay untouched";
  EXPECT_GT(spa_->Picked_Object->getNumberOfRunningActions(), 0) << "the finish runs";
  // Further moves are locked while the tool goes back.
  drag({500, 300});
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), 30);
  frames(1);
  EXPECT_FALSE(spa_->Is_Tool_Picked);
  EXPECT_TRUE(spa_->Mask_Sprite->isVisible()) << "the mask stays on for the shower";
  wait(2.0f);
  EXPECT_EQ(spa_->Tool_Step, 2);
  lift();
}

TEST_F(SpaTest, ASecondPickOfTheSoapKeepsThePhotographAndTheCount) {
  open();
  pick(1);
  const Vec2 offset = KOV_Spa_View::colliderOffset(1);
  for (int i = 1; i <= 10; ++i) drag(spa_->Check_Point_Pos[i] - offset);
  const int counted = spa_->Check_Point[1]->getTag();
  ASSERT_GE(counted, 8);
  lift();
  EXPECT_FALSE(spa_->Is_Tool_Picked);
  EXPECT_FALSE(eng::Director::get().getEventDispatcher().isEnabled()) << "off for 0.5 s";
  wait(0.8f);

  const unsigned long before = renderer_.quadCount();
  pick(1);
  ASSERT_TRUE(spa_->Is_Tool_Picked);
  EXPECT_EQ(renderer_.quadCount(), before) << "no second photograph";
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), counted);
  EXPECT_EQ(pointsReached(), counted);
  drag(spa_->Check_Point_Pos[20] - offset);
  EXPECT_EQ(spa_->Check_Point[1]->getTag(), counted + 1);
  lift();
}

TEST_F(SpaTest, TheCottonBudTakesEveryPimpleUnderItTheRemoverOnlyTheFirst) {
  struct Row {
    int tool;
    bool removed;              // the remover has been before
    uint8_t pimple2, pimple3;  // after one move over both
  };
  const Row rows[] = {{12, false, 254, 255}, {13, true, 234, 234}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    open();
    if (row.removed) pimplesRemoved();
    // Pimple 3 moved next to pimple 2, so that the small collider touches both.
    const Vec2 p2 = spa_->Char_Pimple[2]->getPosition();
    spa_->Char_Pimple[3]->setPosition(p2 + Vec2(16, 0));
    skipTo(row.tool);
    pick(row.tool);
    drag(p2 + Vec2(8, 0) - KOV_Spa_View::colliderOffset(row.tool));
    EXPECT_EQ(spa_->Char_Pimple[2]->getOpacity(), row.pimple2);
    EXPECT_EQ(spa_->Char_Pimple[3]->getOpacity(), row.pimple3);
    EXPECT_EQ(spa_->Char_Pimple[1]->getTag(), row.removed ? 4 : 1);
    if (!row.removed) {
      EXPECT_EQ(spa_->Char_Pimple[2]->getImageFile(), "SV_Char_Pimple_2.png");
    }
    lift();
  }
}

TEST_F(SpaTest, TheTowelRubsAudiblyOverEmptySkinAtMostOncePer079Seconds) {
  open();
  skipTo(3);
  pick(3);
  audio_->takeCalls();
  const Vec2 cheek{470, 330};
  drag(cheek);
  EXPECT_EQ(played("towel RUB.mp3"), 1) << "rubbing without a drop to wipe";
  for (int i = 0; i < 6; ++i) {
    wait(0.1f);
    drag(cheek + Vec2(float(i % 2) * 3, 0));
  }
  EXPECT_EQ(played("towel RUB.mp3"), 1) << "within 0.79 s";
  wait(0.3f);
  drag(cheek);
  EXPECT_EQ(played("towel RUB.mp3"), 2);
  EXPECT_EQ(spa_->Water_Drop[1]->getTag(), 0);
  EXPECT_EQ(spa_->Progress_Bar->getPercentage(), 0);
  lift();
}

// A cancelled touch (the system takes the finger away) ends the tool as a lifted finger
// does; the shower, which works every frame, then does nothing more.
TEST_F(SpaTest, ACancelledTouchPutsTheToolBack) {
  struct Row {
    int tool;
    bool withMask;
  };
  const Row rows[] = {{2, true}, {1, false}, {15, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    open();
    if (row.withMask) putSoapMask();
    if (row.tool != 1) skipTo(row.tool);
    pick(row.tool);
    const Vec2 target = row.withMask ? spa_->Mask_Sprite->getPosition() : Vec2(504, 392);
    drag(target - KOV_Spa_View::colliderOffset(row.tool));
    wait(0.5f);
    cancel();
    frames(1);
    EXPECT_FALSE(spa_->Is_Tool_Picked);
    EXPECT_FALSE(spa_->isScheduled("Tool_2_Shower"));
    const uint8_t opacity = spa_->Mask_Sprite->getOpacity();
    const int dirt = spa_->Char_Dirty->getTag();
    wait(2.0f);
    EXPECT_EQ(spa_->Mask_Sprite->getOpacity(), opacity);
    EXPECT_EQ(spa_->Char_Dirty->getTag(), dirt);
    EXPECT_EQ(spa_->Panel_Tool[row.tool]->getImageFile(),
              "SV_Panal_Tool_" + std::to_string(row.tool) + ".png");
    EXPECT_TRUE(eng::Director::get().getEventDispatcher().isEnabled());
    // Picking it again goes on from there.
    pick(row.tool);
    EXPECT_TRUE(spa_->Is_Tool_Picked);
    lift();
  }
}

TEST_F(SpaTest, OnlyTheIconThatIsUpCanBePickedAndOnlyOnceItHasArrived) {
  struct Row {
    const char* name;
    float riseFor;  // seconds since the tool started to rise
    Vec2 shift;     // from the icon's centre
    bool picks;
  };
  const Row rows[] = {{"on the icon", 1.3f, {0, 0}, true},
                      {"beside the icon", 1.3f, {70, 0}, false},
                      {"while it comes up", 0.6f, {0, 0}, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    open();
    spa_->Tool_Step = 2;
    spa_->Panal_Tool_Come();
    wait(row.riseFor);
    audio_->takeCalls();
    press(spa_->Panel_Tool_Pos[2] + row.shift);
    EXPECT_EQ(spa_->Is_Tool_Picked, row.picks);
    EXPECT_EQ(played("tap button.mp3"), row.picks ? 1 : 0);
    EXPECT_EQ(spa_->isScheduled("Tool_2_Shower"), row.picks);
    lift();
  }
}

TEST_F(SpaTest, ReleasingTheShowerHalfWayKeepsTheMaskAndTheBar) {
  open();
  putSoapMask();
  skipTo(2);
  pick(2);
  EXPECT_EQ(spa_->Progress_Back->getName(), "IN");
  drag(spa_->Mask_Sprite->getPosition() + Vec2(200, 100));
  wait(2.0f);
  const uint8_t opacity = spa_->Mask_Sprite->getOpacity();
  ASSERT_LT(opacity, 255);
  ASSERT_GT(opacity, 50);
  audio_->takeCalls();
  lift();
  EXPECT_EQ(audioCalls("stopAll").size(), 1u) << "water and its sound stop";
  wait(1.0f);
  const float fill = spa_->Progress_Bar->getPercentage();
  EXPECT_GT(fill, 0);
  EXPECT_EQ(spa_->Mask_Sprite->getOpacity(), opacity);
  EXPECT_EQ(spa_->Progress_Back->getName(), "IN") << "the bar stays in";
  EXPECT_EQ(spa_->Progress_Bar->getPercentage(), fill);
  // Picked again, the shower goes on from the same opacity.
  pick(2);
  drag(spa_->Mask_Sprite->getPosition() + Vec2(200, 100));
  wait(0.3f);
  EXPECT_LT(spa_->Mask_Sprite->getOpacity(), opacity);
  EXPECT_GT(spa_->Mask_Sprite->getOpacity(), opacity - 20);
  lift();
}

TEST_F(SpaTest, CucumberSlicesKeepTheEyesShutAndTheClockLocksInput) {
  open();
  skipTo(11);
  pick(11);
  const Vec2 offset = KOV_Spa_View::colliderOffset(11);
  drag(spa_->Cucumber_Slice[1]->getPosition() - offset);
  EXPECT_FALSE(spa_->Is_Tool_Picked) << "the slice is put on";
  EXPECT_EQ(spa_->Cucumber_Slice[1]->getTag(), 1);
  wait(0.3f);
  EXPECT_TRUE(spa_->Cucumber_Slice[1]->isVisible());
  lift();
  // Picked again and released elsewhere: the eyes stay shut under the slice.
  pick(11);
  drag({700, 200});
  lift();
  wait(3.0f);
  EXPECT_TRUE(spa_->Char_EyeBlink->isVisible());
  EXPECT_FALSE(spa_->Char_EyeLash->isVisible());
  EXPECT_EQ(spa_->Char_EyeBlink->getNumberOfRunningActions(), 0);
  // The slice already on is not chosen again; the other eye takes the second.
  pick(11);
  drag(spa_->Cucumber_Slice[1]->getPosition() - offset);
  EXPECT_TRUE(spa_->Is_Tool_Picked);
  drag(spa_->Cucumber_Slice[2]->getPosition() - offset);
  EXPECT_FALSE(spa_->Is_Tool_Picked);
  lift();
  wait(1.5f);
  ASSERT_TRUE(spa_->Clock_Overlay->isVisible()) << "the clock runs";
  pick(11);
  EXPECT_FALSE(spa_->Is_Tool_Picked) << "nothing can be picked while the clock runs";
  lift();
  wait(5.0f);
  EXPECT_FALSE(spa_->Clock_Overlay->isVisible());
  EXPECT_GT(spa_->Char_EyeBlink->getNumberOfRunningActions(), 0) << "blinking again";
  wait(2.0f);
  EXPECT_EQ(spa_->Tool_Step, 12);
}

TEST_F(SpaTest, AfterTheLastToolTheLevelEndsOnce) {
  DV_isSelectedItem = 2;
  open();
  skipTo(18);
  pick(18);
  const Vec2 finger = spa_->Char_Dirty->getPosition() - KOV_Spa_View::colliderOffset(18);
  for (int i = 0; i < 40 && spa_->Is_Tool_Picked; ++i) {
    drag(finger + Vec2(float(i % 2), 0));
    wait(0.1f);
  }
  lift();
  EXPECT_EQ(DV_isSelectedItem, 2);
  wait(3.0f);
  EXPECT_EQ(spa_->Tool_Step, 19);
  EXPECT_EQ(DV_isSelectedItem, 1) << "the settings panel ended the level";
  EXPECT_EQ(played("View_Complete_Sfx.mp3"), 1) << "one full-screen burst";
  auto* panel = stn_SpaView.get();
  ASSERT_TRUE(panel);
  EXPECT_FALSE(panel->nextButton()->isVisible()) << "no next level after the spa";
  // Later touches do nothing.
  pick(18);
  EXPECT_FALSE(spa_->Is_Tool_Picked);
  lift();
  wait(3.0f);
  EXPECT_EQ(played("View_Complete_Sfx.mp3"), 1);
}

TEST_F(SpaTest, OnAWideScreenTheLayerStaysSqueezedAfterTheMaskPhotograph) {
  IPHONESCALE = 0.8f;
  IPHONEHEIGHT = 130;
  open();
  pick(1);
  EXPECT_TRUE(spa_->Mask_Sprite->isVisible());
  EXPECT_FLOAT_EQ(spa_->getScaleX(), 0.8f);
  spa_->setScaleX(1.0f);  // whatever changed it, the next frame squeezes it again
  frames(2);
  EXPECT_FLOAT_EQ(spa_->getScaleX(), 0.8f);
  lift();
}

}  // namespace
