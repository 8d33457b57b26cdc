// Shared feedback helpers and the design-space factors.
#include <set>

#include "common/feedback.h"
#include "shell_support.h"

namespace {

using shelltest::ShellTest;

// Checks the free helper functions that the levels share, mostly by their traces: recorded audio
// calls, the Stop_SFX global and the state of plain nodes. Helpers that animate a node need it in
// the running scene, so those tests put their nodes under showLayer() and then step the clock.
class FeedbackTest : public ShellTest {
 protected:
  // The scene owns the layer, so the returned pointer is good only while that scene is kept.
  eng::Layer* showLayer() {
    auto scene = eng::Scene::create();
    auto* layer = scene->addChild(eng::Layer::create());
    show(scene);
    return layer;
  }
};

TEST_F(FeedbackTest, SoundHelpersPlayTheirFileOnce) {
  struct Case {
    void (*fn)();
    const char* file;
  };
  const Case cases[] = {{TAP_SOUND, "tap button.mp3"},
                        {BUTTON_TAPSOUND, "button_tap_new.mp3"},
                        {PICK_SOUND, "tool_pick_up.mp3"},
                        {PanalCome_SOUND, "Panel_Entry.mp3"},
                        {PanalOut_SOUND, "Tool_Exit.mp3"}};
  for (const Case& c : cases) {
    // Emptied before each helper, so that the list read afterwards holds its calls alone. A size
    // of one also rules out any extra stop or volume call.
    audio_->takeCalls();
    c.fn();
    const auto calls = audio_->takeCalls();
    ASSERT_EQ(calls.size(), 1u) << c.file;
    EXPECT_EQ(calls[0].op, "play");
    EXPECT_EQ(calls[0].file, c.file);
    EXPECT_FALSE(calls[0].loop);
  }
}

TEST_F(FeedbackTest, PraiseVoicesNeverOverlap) {
  Appriciation();
  const unsigned first = Stop_SFX;
  // Zero would mean that no voice had started, and the comparisons below would prove nothing.
  ASSERT_NE(first, 0u);
  EXPECT_TRUE(audio_->isEffectLive(first));
  Appriciation();
  EXPECT_NE(Stop_SFX, first);
  // Each praise stops the voice whose id is in Stop_SFX before that id is replaced by the new one.
  EXPECT_FALSE(audio_->isEffectLive(first));
  EXPECT_TRUE(audio_->isEffectLive(Stop_SFX));
}

TEST_F(FeedbackTest, PraiseDrawsAllSevenVoices) {
  std::set<std::string> voices;
  // With seven voices drawn evenly, the chance that a given one is missing after 300 draws is
  // (6/7)^300, far below one in a billion.
  for (int i = 0; i < 300; ++i) {
    Appriciation();
    // Taking the calls each time empties the list. The calls also include the stop of the previous
    // voice, so only plays are collected.
    for (const auto& c : audio_->takeCalls())
      if (c.op == "play") voices.insert(c.file);
  }
  EXPECT_EQ(voices.size(), 7u);
  EXPECT_TRUE(voices.count("SV_Appriciation_1.mp3"));
  EXPECT_TRUE(voices.count("SV_Appriciation_7.mp3"));
}

TEST_F(FeedbackTest, TapEffectIsOnePulseAndScaleInOutKeepsPulsing) {
  eng::Layer* layer = showLayer();
  auto* once = layer->addChild(eng::Node::create());
  auto* endless = layer->addChild(eng::Node::create());
  // Given its resting scale first, because the pulse is expected to stay between 1.1 and this
  // value.
  endless->setScale(1.2f);
  Tap_Effect(once, 1.0f);
  Scale_In_Out(endless, 1.2f);
  // The single pulse is near its low point here, 0.1 under the scale passed in, and must be back
  // at that scale with no action left by 0.45 s.
  wait(0.2f);
  EXPECT_NEAR(once->getScaleX(), 0.9f, 0.02f);
  EXPECT_NEAR(once->getScaleY(), 0.9f, 0.02f);
  wait(0.25f);
  EXPECT_EQ(once->getScaleX(), 1.0f);
  EXPECT_EQ(once->getNumberOfRunningActions(), 0);
  wait(10.0f);
  EXPECT_GT(endless->getNumberOfRunningActions(), 0);
  // The small margins allow for float rounding at the two ends of the pulse.
  EXPECT_LE(endless->getScaleX(), 1.2f + 1e-5f);
  EXPECT_GE(endless->getScaleX(), 1.1f - 1e-5f);
}

TEST_F(FeedbackTest, CharacterIsSixStackedSpritesAndBlinks) {
  eng::Layer* root = showLayer();
  auto* character = root->addChild(eng::Layer::create());
  Character_Create(character, {-870, 300});
  EXPECT_FALSE(character->isVisible());
  ASSERT_EQ(character->getChildren().size(), 6u);
  const char* order[] = {"V2_Ch_Body.png",    "V2_Ch_EyeBack.png",  "V2_Ch_EyeBall.png",
                         "V2_Ch_EyeLash.png", "V2_Ch_EyeBlink.png", "V2_Ch_Lips_1.png"};
  for (int i = 0; i < 6; ++i) {
    // The cast is unchecked, so it relies on the six children being sprites.
    auto* s = static_cast<eng::Sprite*>(character->getChildren()[i].get());
    EXPECT_EQ(s->getImageFile(), order[i]);
    EXPECT_EQ(s->getPosition(), eng::Vec2(-870, 300));
  }
  eng::Node* blink = character->getChildren()[4].get();
  // Closed for 0.3 s every 1.8 s.
  int closed = 0;
  // 360 frames are 6 s at 60 frames a second. Three blinks of 0.3 s make 0.9 s, or 54 frames, and
  // the tolerance leaves one frame for each blink.
  for (int i = 0; i < 360; ++i) {
    frames(1);
    if (blink->isVisible()) ++closed;
  }
  EXPECT_NEAR(closed, 54, 3);  // 1.5-1.8 s, 3.3-3.6 s and 5.1-5.4 s
}

TEST_F(FeedbackTest, CharacterEntryShowsFirstAndExitHidesLast) {
  eng::Layer* root = showLayer();
  auto* character = root->addChild(eng::Layer::create());
  character->setVisible(false);
  // Mode 1 is the entry: after the 0.5 s delay the node is shown first and then moves for 1 s. The
  // checks at 0.3 s and 0.6 s fall on either side of the delay.
  Character_Entry_Exit(1, 0.5f, character, 1000, 0, 1.0f);
  wait(0.3f);
  EXPECT_FALSE(character->isVisible());
  wait(0.3f);
  EXPECT_TRUE(character->isVisible());
  wait(1.0f);
  EXPECT_EQ(character->getPosition(), eng::Vec2(1000, 0));

  // Mode 2 is the exit. The distance is relative, so -1000 from x = 1000 ends at 0, and the node
  // is hidden once the move is done.
  Character_Entry_Exit(2, 0.0f, character, -1000, 0, 1.0f);
  wait(0.9f);
  EXPECT_TRUE(character->isVisible());  // still moving out
  wait(0.2f);
  EXPECT_FALSE(character->isVisible());
  EXPECT_EQ(character->getPosition(), eng::Vec2(0, 0));
}

TEST_F(FeedbackTest, DesignFactorsAreOneOnTheFixedDesignSize) {
  EXPECT_EQ(design_sx(), 1.0f);
  EXPECT_EQ(design_sy(), 1.0f);
  EXPECT_EQ(design_mean(), 1.0f);
  // With both factors at 1 a position must come through unchanged, so the comparison is exact. The
  // second case uses fractions that have to be rounded to float.
  EXPECT_EQ(design_pos(512, 384), eng::Vec2(512, 384));
  EXPECT_EQ(design_pos(585.915466, 616.800415), eng::Vec2(585.915466f, 616.800415f));
}

TEST_F(FeedbackTest, GlobalsAreRegisteredForTheRunner) {
  registerGlobals();
  const auto& g = eng::registry::globals();
  for (const char* name :
       {"isSound", "ISIPHONE", "IPHONESCALE", "IPHONEHEIGHT", "Device_Resosultion_Height",
        "isSelectedLevel", "open_check", "Stop_SFX", "Price_Assign", "Total_Money",
        "Panel_Item_Show_No", "DV_isSelectedItem"}) {
    EXPECT_TRUE(g.count(name)) << name;
  }
  // For arrays the registry also keeps the number of elements, which is checked here.
  EXPECT_EQ(g.at("Price_Assign").count, 15u);
  EXPECT_EQ(g.at("Panel_Item_Show_No").count, 20u);
}

}  // namespace
