// The scene skeleton, the settings panel, the exit popup and the loading screen, on a probe
// scene built like every mini-game scene.
#include <set>

#include "common/exit_popup.h"
#include "common/hand_indication.h"
#include "common/levels.h"
#include "common/loading_ad.h"
#include "common/setting_panal.h"
#include "common/skeleton.h"
#include "engine/base/scene_lists.h"
#include "shell_support.h"

namespace {

using shelltest::ShellTest;

// What a probe reads while it is being built. It is passed through a global because createScene()
// takes no arguments, so a test must change it before showProbe().
struct ProbeConfig {
  SkeletonOptions options;
  bool withPanel = true;
};
ProbeConfig probeConfig;

// A mini-game scene: banner room, a guide hand at z 20, a panel at z 20, a slowly moving
// node, then the skeleton's finish. K: the touch switch also switches the keyboard.
template <bool K>
class ProbeT : public eng::Layer {
  // The macro declares the three touch handlers, which is why the class body doesn't name them
  // although they are defined below.
  SCENE_SKELETON_MEMBERS(ProbeT, K)

 public:
  // The order follows the mini-game scenes: begin first, then the children, and finish last with
  // the options under test. Without a panel the handle stays empty, so tests that use it need
  // withPanel.
  bool init() override {
    if (!Layer::init()) return false;
    SceneSkeleton::begin(this);
    hand = SceneSkeleton::addHand(this, 20);
    if (probeConfig.withPanel) panel = SceneSkeleton::addPanel(this, 20);
    auto node = eng::Node::create();
    mover = addChild(node);
    // Moves 100 units a second for 10 s, so its x position tells whether the scene's actions are
    // running or standing still.
    mover->runAction(eng::a::moveBy(10.0f, {1000, 0}));
    SceneSkeleton::finish(this, probeConfig.options);
    return true;
  }
  eng::Handle<Hand_Indication> hand;
  eng::Handle<KOV_Setting_Panal> panel;
  eng::Node* mover = nullptr;
  // Count the touches that got through to the scene; a touch blocked by the input lock or claimed
  // by a button leaves them at 0.
  int began = 0, moved = 0, ended = 0;
};

// Each handler stores the point in design coordinates before counting. Returning true claims the
// touch.
template <bool K>
bool ProbeT<K>::onTouchesBegan(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  ++began;
  return true;
}
template <bool K>
void ProbeT<K>::onTouchesMoved(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  ++moved;
}
template <bool K>
void ProbeT<K>::onTouchesEnded(eng::Touch* touch, eng::Event*) {
  touchPoint_ = SceneSkeleton::touchPoint(this, touch);
  ++ended;
}

using Probe = ProbeT<true>;
using PlainProbe = ProbeT<false>;  // dispatcher-only touch switch

class SkeletonTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The configuration is global and outlives a test, so each test starts from the defaults
    // again.
    probeConfig = {};
    writePng("Hand_Indication.png", 60, 80);
    writePng("KOV_btn_menu.png", 90, 90);
    writePng("KOV_btn_MoreGame.png", 90, 90);
    writePng("KOV_btn_Next.png", 90, 90);
    // As large as the 1024 x 768 design area, so the popup's dark screen can cover the whole
    // scene.
    writePng("Exit_Black_Screen.png", 1024, 768);
    writePng("Exit_Text_panel.png", 600, 150);
    writePng("Exit_Yes_Button.png", 100, 100);
    writePng("Exit_No_Button.png", 100, 100);
    writePng("Exit_More_Button.png", 100, 100);
  }

  // The probe is the scene's first child. The cast is unchecked, so P has to be the type whose
  // createScene() built the scene. The pointer is good only while that scene exists.
  template <class P = Probe>
  P* showProbe() {
    auto scene = P::createScene();
    show(scene);
    return static_cast<P*>(scene->getChildren().front().get());
  }

  // Counts direct children only. A popup that has been closed remains a child, so this is the
  // number opened so far and not the number visible.
  static int popups(eng::Node* layer) {
    int n = 0;
    for (const auto& c : layer->getChildren())
      if (dynamic_cast<Exit_PopUp_Ad_View*>(c.get())) ++n;
    return n;
  }
  // Returns the first popup in child order, or null if there is none. After a reopening that can
  // be the old, closed one.
  static Exit_PopUp_Ad_View* popup(eng::Node* layer) {
    for (const auto& c : layer->getChildren())
      if (auto* p = dynamic_cast<Exit_PopUp_Ad_View*>(c.get())) return p;
    return nullptr;
  }
};

// ---- input lock ----

struct LockCase {
  // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
  // underscores.
  const char* name;
  // A negative value leaves switching on to the panel, which does it at 1 s.
  float inputOnAfter;
  // Even where this is false, the test expects input to be off until onAt.
  bool disableInput;
  bool withPanel;
  float onAt;  // seconds after init when input comes on
};

class InputLockTest : public SkeletonTest, public ::testing::WithParamInterface<LockCase> {};

// Looks at both sides of the moment input comes on. For onAt = 1.0 the checks fall at about 0.9 s
// and 1.05 s, for 0.5 at about 0.4 s and 0.55 s. The same tap is ignored first and counted once
// afterwards.
TEST_P(InputLockTest, TouchesAreIgnoredUntilInputComesOn) {
  const LockCase c = GetParam();
  probeConfig.options.inputOnAfter = c.inputOnAfter;
  probeConfig.options.disableInput = c.disableInput;
  probeConfig.withPanel = c.withPanel;
  Probe* p = showProbe();
  wait(c.onAt - 0.1f);
  EXPECT_FALSE(eng::Director::get().getEventDispatcher().isEnabled());
  tap({300, 300});
  EXPECT_EQ(p->began, 0);
  wait(0.15f);
  EXPECT_TRUE(eng::Director::get().getEventDispatcher().isEnabled());
  tap({300, 300});
  EXPECT_EQ(p->began, 1);
  EXPECT_EQ(p->ended, 1);
}

INSTANTIATE_TEST_SUITE_P(Variants, InputLockTest,
                         ::testing::Values(LockCase{"scene", 1.0f, true, true, 1.0f},
                                           LockCase{"sceneWithoutPanel", 1.0f, true, false, 1.0f},
                                           LockCase{"bottle", 0.5f, true, true,
                                                    0.5f},  // before its panel's 1 s
                                           LockCase{"byPanelOnly", -1.0f, true, true, 1.0f},
                                           LockCase{"cashier", -1.0f, false, true, 1.0f},
                                           LockCase{"popupWithoutPanel", 0.5f, true, false, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkeletonTest, TouchDisableSilencesThePanelToo) {
  Probe* p = showProbe();
  wait(1.1f);
  // For this probe the switch covers the keyboard as well as the dispatcher. With the dispatcher
  // off the panel's menu button gets nothing either, so open_check stays 0.
  p->Touch_Disable();
  EXPECT_FALSE(p->isKeyboardEnabled());
  tap({60, 672});  // the menu button
  EXPECT_EQ(open_check, 0);
  EXPECT_EQ(p->began, 0);
  p->Touch_Enable();
  EXPECT_TRUE(p->isKeyboardEnabled());
  tap({60, 672});
  EXPECT_EQ(open_check, 1);
}

TEST_F(SkeletonTest, CancelledTouchEndsLikeALiftedFinger) {
  Probe* p = showProbe();
  wait(1.1f);
  down({200, 200});
  frames(1);
  move({250, 220});
  frames(1);
  // No finger is lifted here; the cancel alone has to reach the ended handler, or a scene would
  // keep treating a dragged object as held.
  cancel();
  frames(1);
  EXPECT_EQ(p->began, 1);
  EXPECT_EQ(p->moved, 1);
  EXPECT_EQ(p->ended, 1);
}

// The touch point is in the layer's own design coordinates, through the horizontal squeeze
// about x = 512 and the banner room towards the bottom edge.
struct PointCase {
  const char* name;
  float squeeze;
  int banner;
};

class TouchPointTest : public SkeletonTest, public ::testing::WithParamInterface<PointCase> {};

// Maps a design point to the screen, taps there and expects the design point back. With squeeze
// 0.8 and a banner of 100, sy is 668/768, so (612, 384) is tapped at (592, 334) and must be read
// as (612, 384).
TEST_P(TouchPointTest, ScreenPointMapsBackToDesignPoint) {
  const PointCase c = GetParam();
  // Squeeze and banner must be set before the probe is made, because the layer already has its
  // final scale right after creation.
  IPHONESCALE = c.squeeze;
  native_->setBannerHeight(c.banner);
  Probe* p = showProbe();
  const float sy = 1.0f - static_cast<float>(c.banner) / 768.0f;
  EXPECT_EQ(p->getScaleX(), c.squeeze);
  EXPECT_FLOAT_EQ(p->getScaleY(), sy);
  wait(1.1f);
  // Lies 100 units off x = 512 on purpose: on that axis the squeeze moves nothing and a missing
  // conversion would go unnoticed.
  const eng::Vec2 design{612, 384};
  const eng::Vec2 screen{512 + c.squeeze * (design.x - 512), sy * design.y};
  tap(screen);
  EXPECT_NEAR(p->touchPoint_.x, design.x, 0.6f);
  EXPECT_NEAR(p->touchPoint_.y, design.y, 0.6f);
}

INSTANTIATE_TEST_SUITE_P(Layers, TouchPointTest,
                         ::testing::Values(PointCase{"plain", 1.0f, 0}, PointCase{"wide", 0.8f, 0},
                                           PointCase{"wideWithBanner", 0.8f, 100},
                                           PointCase{"banner", 1.0f, 90}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkeletonTest, SqueezeIsSkippedWhereAsked) {
  IPHONESCALE = 0.8f;
  // The global squeeze is 0.8, but with this option off the layer's own x scale stays 1.
  probeConfig.options.squeeze = false;
  Probe* p = showProbe();
  EXPECT_EQ(p->getScaleX(), 1.0f);
}

// ---- back key ----

TEST_F(SkeletonTest, BackKeyWorksOnceInputIsOnWithKeyboard) {
  Probe* p = showProbe();
  // Before 1 s the keyboard is still off, so this press must open nothing.
  wait(0.5f);
  backKey();
  frames(1);
  EXPECT_EQ(popups(p), 0);
  wait(0.6f);  // input and keyboard on at 1 s
  backKey();
  frames(1);
  ASSERT_EQ(popups(p), 1);
  // Above the hand and the panel, which both sit at z 20.
  EXPECT_EQ(popup(p)->getLocalZOrder(), 100);
  EXPECT_EQ(open_check, 1);
  EXPECT_TRUE(eng::Director::get().isPaused());
  backKey();  // a second press while it is open
  frames(1);
  EXPECT_EQ(popups(p), 1);
}

// Here the touch switch leaves the keyboard alone, so input and the back key come on at different
// times: at 1.1 s touches work but the key doesn't, at 2.1 s it does.
TEST_F(SkeletonTest, BackKeyWaitsForKeyBackOnInDispatcherOnlyScenes) {
  auto* p = showProbe<PlainProbe>();
  wait(1.1f);
  EXPECT_TRUE(eng::Director::get().getEventDispatcher().isEnabled());
  backKey();
  frames(1);
  EXPECT_EQ(popups(p), 0);
  wait(1.0f);  // KeyBackOn at 2 s
  backKey();
  frames(1);
  EXPECT_EQ(popups(p), 1);
}

// ---- exit popup ----

TEST_F(SkeletonTest, PopupPausesTheSceneAndNoResumesItWhereItWas) {
  Probe* p = showProbe();
  wait(1.1f);
  // Empties both records, so that positions 0 and 1 below are the first calls made by the popup.
  native_->takeCalls();
  audio_->takeCalls();
  backKey();
  frames(1);
  ASSERT_EQ(open_check, 1);
  EXPECT_EQ(audioCalls("pauseAll").size(), 1u);
  EXPECT_EQ(audioCalls("pauseMusic").size(), 1u);
  const auto ads = adsMethods();
  ASSERT_GE(ads.size(), 2u);
  EXPECT_EQ(ads[0], "hideBanner");
  EXPECT_EQ(ads[1], "showRectangleBanner");
  EXPECT_EQ(native_->pendingCalls()[1].args, std::vector<int32_t>{4});

  const float x = p->mover->getPositionX();
  native_->takeCalls();
  // Three seconds would hold about three banner polls and 300 units of movement if the scene were
  // not paused.
  wait(3.0f);
  EXPECT_EQ(p->mover->getPositionX(), x);   // actions stand still
  EXPECT_EQ(adsCalled("bannerHeight"), 0);  // so does the banner call

  Exit_PopUp_Ad_View* pop = popup(p);
  audio_->takeCalls();
  tap(centre(pop->noButton()));
  EXPECT_EQ(open_check, 0);
  EXPECT_FALSE(eng::Director::get().isPaused());
  EXPECT_EQ(audioCalls("resumeAll").size(), 1u);
  EXPECT_EQ(audioCalls("resumeMusic").size(), 1u);
  EXPECT_EQ(audioCalls("play").size(), 0u);  // no sound for no
  EXPECT_EQ(adsCalled("rectangleBannerHide"), 1);
  EXPECT_EQ(adsCalled("bannerAdTop"), 1);
  // Closing moves the buttons far off the screen and keeps them, so they can no longer be hit by a
  // tap while the popup object remains a child.
  for (eng::Button* b :
       {pop->darkScreen(), pop->yesButton(), pop->noButton(), pop->moreButton(), pop->textPanel()})
    EXPECT_EQ(b->getPosition(), eng::Vec2(10000, 10000));
  EXPECT_EQ(pop->getParent(), p);  // stays, out of sight

  // One full poll period, enough for the banner question to be asked again once actions run.
  wait(1.0f);
  EXPECT_GT(p->mover->getPositionX(), x);
  EXPECT_GT(adsCalled("bannerHeight"), 0);

  backKey();  // opens again
  frames(1);
  // Two objects but one open popup: the closed one is still a child and reopening adds a new one.
  EXPECT_EQ(popups(p), 2);
  EXPECT_EQ(open_check, 1);
}

TEST_F(SkeletonTest, DarkScreenKeepsTouchesFromTheScene) {
  Probe* p = showProbe();
  wait(1.1f);
  backKey();
  frames(1);
  ASSERT_EQ(open_check, 1);
  // Hits the dark screen and none of the buttons, so neither the scene's counter nor open_check
  // changes.
  tap({300, 400});
  EXPECT_EQ(p->began, 0);
  EXPECT_EQ(open_check, 1);
}

TEST_F(SkeletonTest, MoreGamesKeepsThePopupOpen) {
  Probe* p = showProbe();
  wait(1.1f);
  backKey();
  frames(1);
  native_->takeCalls();
  audio_->takeCalls();
  tap(centre(popup(p)->moreButton()));
  EXPECT_EQ(adsCalled("moreApps"), 1);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_EQ(open_check, 1);
  // Only yes and no end the pause; this button opens the page and leaves the popup as it was.
  EXPECT_TRUE(eng::Director::get().isPaused());
}

TEST_F(SkeletonTest, YesLeavesForTheStreetAtOnceEvenWhenSlidOff) {
  Probe* p = showProbe();
  wait(1.1f);
  const unsigned loop = audio_->playEffect("clock_ticking.mp3", true);
  backKey();
  frames(1);
  // Read before the touch, because yes replaces the scene; p and the popup must not be used after
  // that.
  const eng::Vec2 yes = centre(popup(p)->yesButton());
  audio_->takeCalls();
  native_->takeCalls();
  down(yes);  // acts on touch-down
  frames(1);
  // The finger leaves the button before lifting. A button that acts on release would miss this, so
  // reaching the street shows that the press alone was enough.
  move({200, 200});
  up({200, 200});
  frames(1);
  EXPECT_TRUE(shelltest::runningIs("Level_screen_L"));
  EXPECT_FALSE(eng::Director::get().isInTransition());
  EXPECT_EQ(open_check, 0);
  EXPECT_FALSE(eng::Director::get().isPaused());
  // The looping effect belongs to the scene being left and must not play on in the next one, while
  // the music has to be running there.
  EXPECT_FALSE(audio_->isEffectLive(loop));
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_GE(adsCalled("rectangleBannerHide"), 1);
  EXPECT_GE(adsCalled("bannerAdTop"), 1);
}

// A popup can be opened in a scene lying on top of another. Replacing only the top one would leave
// the lower scene on the stack, so the stack must shrink from two to one.
TEST_F(SkeletonTest, YesInAPushedSceneLeavesNoPausedSceneBehind) {
  show(Probe::createScene());
  wait(1.1f);
  auto top = Probe::createScene();
  eng::Director::get().pushScene(top);
  frames(1);
  // The pushed scene has an input lock of its own, which has to run out before the back key works.
  wait(1.1f);
  ASSERT_EQ(eng::Director::get().getSceneStack().size(), 2u);
  auto* p = static_cast<Probe*>(top->getChildren().front().get());
  backKey();
  frames(1);
  ASSERT_EQ(popups(p), 1);
  tap(centre(popup(p)->yesButton()));
  frames(1);
  ASSERT_EQ(eng::Director::get().getSceneStack().size(), 1u);
  EXPECT_TRUE(shelltest::runningIs("Level_screen_L"));
}

// ---- settings panel ----

TEST_F(SkeletonTest, PanelButtonsSitAlongTheTop) {
  struct Case {
    float offset;
    float menuX, moreX, nextX;
  };
  // The offset pushes the left buttons left and the right one right: 60 - 130 = -70 and 964 + 130
  // = 1094. After a 0.8 squeeze about x = 512 the menu lands at 512 + 0.8 * (-582) = 46.4, near
  // the edge again; without the offset it would be at 149.6.
  for (const Case c : {Case{0, 60, 170, 964}, Case{130, -70, 40, 1094}}) {
    IPHONEHEIGHT = c.offset;
    auto panel = KOV_Setting_Panal::create();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->getChildren().size(), 3u);
    EXPECT_EQ(panel->getChildren()[0]->getPosition(), eng::Vec2(c.menuX, 672));
    EXPECT_EQ(panel->getChildren()[1]->getPosition(), eng::Vec2(c.moreX, 672));
    EXPECT_EQ(panel->getChildren()[2]->getPosition(), eng::Vec2(c.nextX, 672));
    EXPECT_FALSE(panel->nextButton()->isVisible());
  }
}

TEST_F(SkeletonTest, PanelMenuOpensOnePopupAndAlwaysSounds) {
  Probe* p = showProbe();
  wait(1.1f);
  audio_->takeCalls();
  tap({60, 672});
  EXPECT_EQ(open_check, 1);
  EXPECT_TRUE(eng::Director::get().isPaused());
  KOV_Setting_Panal* panel = p->panel.get();
  // Opened from the menu button, the popup is a child of the panel; opened by the back key, it is
  // a child of the scene's layer.
  ASSERT_EQ(popups(panel), 1);
  EXPECT_EQ(popup(panel)->getLocalZOrder(), 100);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  // Called directly, because the open popup keeps taps from the button. The sound comes before or
  // apart from the check for an open popup, so it plays a second time.
  panel->levelAction();  // while open: only the sound
  EXPECT_EQ(popups(panel), 1);
  EXPECT_EQ(played("button_tap_new.mp3"), 2);
  EXPECT_EQ(p->began, 0);  // the menu claimed the touch... and the popup keeps the rest
}

TEST_F(SkeletonTest, PanelMoreGamesOpensTheMoreAppsPage) {
  showProbe();
  wait(1.1f);
  native_->takeCalls();
  audio_->takeCalls();
  tap({170, 672});
  EXPECT_EQ(adsCalled("moreApps"), 1);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_EQ(open_check, 0);
}

// The selected level before, whether the next button appears once that level is done, and the
// level selected after tapping it.
struct NextCase {
  int level;
  bool shown;
  int after;
};

class PanelNextTest : public SkeletonTest, public ::testing::WithParamInterface<NextCase> {};

TEST_P(PanelNextTest, NextAppearsAfterTheLevelAndLeadsToLoading) {
  const NextCase c = GetParam();
  isSelectedLevel = c.level;
  // Any value other than 1 would do; it makes the reset to 1 by Level_Complatestn() visible.
  DV_isSelectedItem = 2;
  Probe* p = showProbe();
  wait(1.1f);
  KOV_Setting_Panal* panel = p->panel.get();
  tap({964, 672});
  EXPECT_EQ(isSelectedLevel, c.level);  // hidden: the tap does nothing
  panel->Level_Complatestn();
  EXPECT_EQ(DV_isSelectedItem, 1);
  EXPECT_EQ(panel->nextButton()->isVisible(), c.shown);
  // For level 6 the button stays hidden, so there is nothing to tap and the test ends here.
  if (!c.shown) return;
  audio_->takeCalls();
  tap({964, 672});
  EXPECT_EQ(isSelectedLevel, c.after);
  EXPECT_EQ(audioCalls("stopAll").size(), 1u);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_TRUE(shelltest::runningIs("Loading_AD"));
  EXPECT_FALSE(eng::Director::get().isInTransition());
}

INSTANTIATE_TEST_SUITE_P(Levels, PanelNextTest,
                         ::testing::Values(NextCase{1, true, 2}, NextCase{3, true, 4},
                                           NextCase{5, true, 6}, NextCase{6, false, 6}),
                         [](const auto& info) {
                           return "level" + std::to_string(info.param.level);
                         });

// At level 6 the button is hidden, so the action is called directly to show that it has a limit of
// its own.
TEST_F(SkeletonTest, NextNeverRaisesTheLevelAboveSix) {
  isSelectedLevel = 6;
  auto panel = KOV_Setting_Panal::create();
  panel->NextAction();
  EXPECT_EQ(isSelectedLevel, 6);
}

// ---- Scale_Action ----

TEST_F(SkeletonTest, ScaleActionPulsesAfterItsDelayWithOrWithoutSound) {
  // Two pulses are followed on one clock. The first waits 0.7 s, so its sound is missing at 0.6 s
  // and there at 0.8 s; the second starts at once, makes five wobbles and is silent. By 1.3 s both
  // are over and each node is back at the scale it was given, 1.0 and 1.2.
  Probe* p = showProbe();
  auto* a = p->addChild(eng::Node::create());
  auto* b = p->addChild(eng::Node::create());
  a->setScale(1.0f);
  b->setScale(1.2f);
  audio_->takeCalls();
  SceneSkeleton::scaleAction(0.7f, 1, a, 0.15f, 1.0f, true);
  SceneSkeleton::scaleAction(0.0f, 5, b, 0.09f, 1.2f, false);
  wait(0.6f);
  EXPECT_EQ(played("tap button.mp3"), 0);
  EXPECT_GT(b->getNumberOfRunningActions(), 0);  // five wobbles take 0.9 s
  wait(0.2f);
  EXPECT_EQ(played("tap button.mp3"), 1);
  wait(0.5f);
  EXPECT_EQ(a->getScaleX(), 1.0f);
  EXPECT_EQ(a->getNumberOfRunningActions(), 0);
  EXPECT_EQ(b->getScaleX(), 1.2f);
}

// ---- loading screen ----

TEST_F(SkeletonTest, PercentTextIsRightAlignedInThreeCharacters) {
  // The number is padded to three characters and the sign follows, so every text has four: 2 gives
  // two spaces before it, 100 gives none.
  const std::pair<float, const char*> cases[] = {
      {0, "  0%"}, {2, "  2%"}, {10, " 10%"}, {48, " 48%"}, {100, "100%"}};
  for (const auto& [percent, text] : cases) EXPECT_EQ(Loading_AD::percentText(percent), text);
}

TEST_F(SkeletonTest, LoadingCountsToAHundredThenStartsTheLevel) {
  shelltest::ensureScene("Vegetable_View");
  // Level 3 is Vegetable_View in the level table, the scene expected at the end.
  isSelectedLevel = 3;
  native_->takeCalls();
  show(Loading_AD::createScene());
  auto ads = adsMethods();
  ASSERT_GE(ads.size(), 2u);
  EXPECT_EQ(ads[0], "hideBanner");
  EXPECT_EQ(ads[1], "showRectangleBanner");
  auto* loading =
      static_cast<Loading_AD*>(eng::Director::get().getRunningScene()->getChildren().front().get());
  EXPECT_FALSE(loading->isKeyboardEnabled());

  wait(1.9f);
  EXPECT_FALSE(loading->percentLabel()->isVisible());
  EXPECT_FALSE(loading->loadingLabel()->isVisible());
  std::vector<std::string> texts;
  native_->takeCalls();
  // The bound of 360 frames lets the test fail instead of hanging if the loading never ends.
  for (int i = 0; i < 60 * 6 && shelltest::runningIs("Loading_AD"); ++i) {
    frames(1);
    // The frame just run may have replaced the loading screen, and then the loading pointer must
    // not be touched.
    if (!shelltest::runningIs("Loading_AD")) break;
    // A text stays up for several frames, so it is recorded only when it differs from the last
    // one.
    if (loading->percentLabel()->isVisible() &&
        (texts.empty() || texts.back() != loading->percentLabel()->getString()))
      texts.push_back(loading->percentLabel()->getString());
  }
  ASSERT_EQ(texts.size(), 50u);
  // Fifty steps of 2 percent: texts[0] is "  2%" and texts[49] is "100%", so 0 percent is never
  // shown.
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(texts[k - 1], Loading_AD::percentText(2.0f * k));
  EXPECT_TRUE(shelltest::runningIs("Vegetable_View"));
  const auto end = adsMethods();
  const std::vector<std::string> expected{"rectangleBannerHide", "bannerAdTop", "interstitialAd"};
  // Only the first three calls are compared, since the level that has just started may add its
  // own.
  ASSERT_GE(end.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(end.begin(), end.begin() + 3), expected);
}

TEST_F(SkeletonTest, LoadingMoreGamesDoesNotStopTheLoading) {
  isSelectedLevel = 9;  // no such level: the screen stays at the end
  show(Loading_AD::createScene());
  wait(2.5f);
  native_->takeCalls();
  audio_->takeCalls();
  tap({879, 135});
  EXPECT_EQ(adsCalled("moreApps"), 1);
  EXPECT_EQ(played("tap button.mp3"), 1);
  auto* loading =
      static_cast<Loading_AD*>(eng::Director::get().getRunningScene()->getChildren().front().get());
  const float before = loading->bar()->getPercentage();
  wait(1.0f);
  EXPECT_GT(loading->bar()->getPercentage(), before);
  wait(6.0f);
  EXPECT_TRUE(shelltest::runningIs("Loading_AD"));
  // The advert is still asked for exactly once, although no level could be created to follow it.
  EXPECT_EQ(adsCalled("interstitialAd"), 1);
  EXPECT_FALSE(loading->percentLabel()->isVisible());
}

TEST_F(SkeletonTest, AScenesEffectsAndThoseOfTheNextScenesDecodeAheadOutsideTheRecord) {
  // The stream is a temporary and closes at the end of this statement, so the file is complete
  // before it is read. Fields are split by tabs, which lets "scale 2.mp3" keep its space, and one
  // line ends in \r\n to show that the \r doesn't become part of the name.
  std::ofstream(dir_ / "effects.txt") << "# the effects of each scene\n@launch\tshared.mp3\n"
                                         "Vegetable_View\tveg.mp3\tscale 2.mp3\n"
                                         "Check_Weight\tweigh.mp3\r\nCashier_View\tbill.mp3\n";
  ASSERT_TRUE(createLevelScene(3));
  // Its own and those of the step after it; not the cashier's, two steps on, nor the
  // launch's, which the application asks for.
  EXPECT_EQ(audio_->effectsAskedAhead(),
            (std::set<std::string>{"veg.mp3", "scale 2.mp3", "weigh.mp3"}));
  EXPECT_TRUE(audioCalls("preload").empty());  // the runner's dump is what the code asked
  EXPECT_EQ(eng::sceneEffects(eng::kLaunchList), (std::vector<std::string>{"shared.mp3"}));
  // A scene with no line in the file gives an empty list and no error.
  EXPECT_TRUE(eng::sceneEffects("Unknown").empty());
}

TEST_F(SkeletonTest, LevelTableNamesTheSixFirstScenes) {
  // Indexed by level. The null entries at 0 and 7 stand for the numbers just outside the valid
  // range of 1 to 6, which must give neither a name nor a scene.
  const char* expected[] = {nullptr,
                            "Mall_Cleaning_View",
                            "KOV_Dresssup_View",
                            "Vegetable_View",
                            "KOV_Ready_For_Mall_View",
                            "KOV_Donut_View",
                            "KOV_Spa_View",
                            nullptr};
  for (int level = 0; level <= 7; ++level) {
    const char* name = levelSceneName(level);
    if (!expected[level]) {
      EXPECT_EQ(name, nullptr);
      EXPECT_EQ(createLevelScene(level), nullptr);
    } else {
      // For valid levels only the name is compared; no scene is built here.
      EXPECT_STREQ(name, expected[level]);
    }
  }
}

}  // namespace
