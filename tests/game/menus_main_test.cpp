// The main screen: the sound switch and its press guard, play once only, more games, the
// back key that quits, and the layout on a wide screen.
#include "menus_support.h"

namespace {

using menustest::MenusTest;
using MainScreenTest = MenusTest;

// The three steps run on one screen, so each starts from the state the step before it left behind.
// Sound begins on, which is why the first tap must turn it off.
TEST_F(MainScreenTest, SoundSwitchTogglesAndComesBackAtTheQuieterVolume) {
  auto* screen = open<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  eng::Sprite* sound = screen->soundButton();
  struct Step {
    bool soundAfter;
    const char* image;
    float music, effects;
  };
  // Off, on (0.4, not the 0.6 of the launch), off again.
  const Step steps[] = {{false, "KOV_MS_sound_off.png", 0.0f, 0.0f},
                        {true, "KOV_MS_sound_on.png", 0.4f, 1.0f},
                        {false, "KOV_MS_sound_off.png", 0.0f, 0.0f}};
  for (const Step& step : steps) {
    // Forgets the calls of the build and of earlier steps, so the count below covers this tap
    // alone.
    audio_->takeCalls();
    tap(centre(sound));
    EXPECT_EQ(isSound, step.soundAfter);
    EXPECT_EQ(sound->getImageFile(), step.image);
    EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), step.music);
    EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), step.effects);
    EXPECT_EQ(played("button_tap_new.mp3"), 1);
    EXPECT_EQ(sound->getOpacity(), 250);  // pressed
    // Long enough for the press to end. Without this wait the next step's tap would fall inside
    // the press and be ignored.
    wait(0.25f);
    EXPECT_EQ(sound->getOpacity(), 255);
    EXPECT_FLOAT_EQ(sound->getScaleX(), 1.0f);
  }
}

TEST_F(MainScreenTest, SecondTapDuringThePressDoesNotToggleBack) {
  auto* screen = open<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  const eng::Vec2 at = centre(screen->soundButton());
  tap(at);
  // The second tap comes 0.1 s into the press and is dropped, so the sound stays off and the tap
  // sound has played once. The third comes about 0.3 s after the first, when the press has ended.
  wait(0.1f);
  tap(at);
  EXPECT_FALSE(isSound);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  wait(0.2f);
  tap(at);  // the press is over: this one counts
  EXPECT_TRUE(isSound);
}

TEST_F(MainScreenTest, SoundOffAtBuildShowsOffAndSilences) {
  // Set before the screen is opened, because the picture and both volumes are taken from it
  // without a tap.
  isSound = false;
  auto* screen = open<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->soundButton()->getImageFile(), "KOV_MS_sound_off.png");
  EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), 0.0f);
  EXPECT_FLOAT_EQ(audio_->getEffectsVolume(), 0.0f);
}

TEST_F(MainScreenTest, PlayStartsOneFadeToTheStreet) {
  auto* screen = open<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  const eng::Vec2 at = centre(screen->playButton());
  tap(at);
  // Play closes both ways in at once: the touch dispatcher and the layer's own keyboard flag. The
  // second tap checks the first and the back key checks the other.
  EXPECT_FALSE(inputOn());
  EXPECT_FALSE(screen->isKeyboardEnabled());
  tap(at);
  backKey();  // neither a second tap nor the back key gets through
  EXPECT_EQ(played("tap_item.mp3"), 1);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_FALSE(eng::Director::get().hasEnded());
  ASSERT_NE(screen->playParticles(), nullptr);
  // On the button, which has begun its jump.
  EXPECT_FLOAT_EQ(screen->playParticles()->getPositionX(), 288);
  // The height gets a tolerance because the jump has already begun to move the button; x is not
  // affected and is compared directly.
  EXPECT_NEAR(screen->playParticles()->getPositionY(), 346, 10);
  EXPECT_TRUE(screen->playParticles()->isActive());

  // These waits bracket the jump: at 0.9 s there must be no fade yet, at 1.1 s it must be under
  // way. During the fade running() looks at the incoming scene, so the street is found before the
  // fade ends.
  wait(0.9f);
  EXPECT_FALSE(inTransition());  // the jump lasts 1 s
  wait(0.2f);
  EXPECT_TRUE(inTransition());
  EXPECT_NE(running<Level_screen_L>(), nullptr);
  wait(1.0f);
  EXPECT_FALSE(inTransition());
  EXPECT_NE(running<Level_screen_L>(), nullptr);
  // One scene on the stack means the street replaced the main screen instead of being pushed on
  // top of it.
  EXPECT_EQ(eng::Director::get().getSceneStack().size(), 1u);
}

TEST_F(MainScreenTest, MoreGamesOpensTheMoreAppsPage) {
  auto* screen = open<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  native_->takeCalls();
  tap(centre(screen->moreGamesButton()));
  EXPECT_EQ(adsCalled("moreApps"), 1);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  // Sound still on shows that the tap did not reach the sound switch as well.
  EXPECT_TRUE(isSound);
  EXPECT_NE(running<KOV_Main_Screen>(), nullptr);
}

TEST_F(MainScreenTest, BackKeyQuitsOnceInputIsOn) {
  // Uses show() and not open(), since open() waits 1.1 s and would skip the input lock tested
  // here. The first back key comes at 0.5 s, inside the lock, and the second at 1.1 s, after it.
  show(KOV_Main_Screen::createScene());
  wait(0.5f);
  backKey();  // input is still off
  EXPECT_FALSE(eng::Director::get().hasEnded());
  wait(0.6f);
  backKey();
  EXPECT_TRUE(eng::Director::get().hasEnded());
}

TEST_F(MainScreenTest, TouchesInTheFirstSecondAreIgnored) {
  show(KOV_Main_Screen::createScene());
  auto* screen = running<KOV_Main_Screen>();
  ASSERT_NE(screen, nullptr);
  wait(0.5f);
  tap(centre(screen->soundButton()));
  tap(centre(screen->playButton()));
  EXPECT_TRUE(isSound);
  // This sound belongs to the play button, so a count of zero shows that its tap was ignored too.
  EXPECT_EQ(played("tap_item.mp3"), 0);
  EXPECT_FALSE(inputOn());
}

TEST_F(MainScreenTest, LayoutOnNormalAndWideScreens) {
  struct Case {
    float offset, squeeze, girlX, titleX;
  };
  // The offset pushes the girl right and the title left by the same amount: 784 + 130 = 914 and
  // 336 - 130 = 206. Heights do not change. These are positions inside the layer, before its
  // horizontal squeeze.
  for (const Case& c : {Case{0, 1.0f, 784, 336}, Case{130, 0.8f, 914, 206}}) {
    IPHONEHEIGHT = c.offset;
    IPHONESCALE = c.squeeze;
    auto* screen = open<KOV_Main_Screen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_FLOAT_EQ(screen->getScaleX(), c.squeeze);
    EXPECT_FLOAT_EQ(screen->girl()->getPositionX(), c.girlX);
    EXPECT_FLOAT_EQ(screen->girl()->getPositionY(), 371);
    EXPECT_FLOAT_EQ(screen->title()->getPositionX(), c.titleX);
    EXPECT_FLOAT_EQ(screen->title()->getPositionY(), 599);
    EXPECT_FLOAT_EQ(screen->title()->getRotation(), -10);
    // The squeezed layer still finds its buttons under the finger.
    native_->takeCalls();
    tap(centre(screen->moreGamesButton()));
    EXPECT_EQ(adsCalled("moreApps"), 1);
  }
}

}  // namespace
