// Launch: display adaptation, music, the first-launch flag, the first scene, the banner and
// the preloads; the background hooks; and banner room for a layer.
#include <sys/stat.h>

#include "app/game_app.h"
#include "engine/render/texture_cache.h"
#include "shell_support.h"

namespace {

using shelltest::ShellTest;

// One frame size in pixels and the verdict launch must reach for it: wide or not.
struct FrameCase {
  int w, h;
  bool wide;
};

class LaunchFrameTest : public ShellTest, public ::testing::WithParamInterface<FrameCase> {};

// Launch writes its verdict into globals, and this checks them all together: a wide frame gives
// 0.8 squeeze and 130 offset, any other 1.0 and 0. The frame size must be set before launch, which
// reads it. The window size stays 1024 x 768 in both cases, since scenes are laid out in design
// units.
TEST_P(LaunchFrameTest, WideScreenIsDecidedByTheFrameHeight) {
  const FrameCase c = GetParam();
  eng::Director::get().setFrameSize({static_cast<float>(c.w), static_cast<float>(c.h)});
  Game_App app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());
  EXPECT_EQ(ISIPHONE, c.wide);
  EXPECT_EQ(IPHONESCALE, c.wide ? 0.8f : 1.0f);
  EXPECT_EQ(IPHONEHEIGHT, c.wide ? 130.0f : 0.0f);
  EXPECT_EQ(Device_Resosultion_Height, static_cast<float>(c.h));
  EXPECT_EQ(ResolutionSize, eng::Size(static_cast<float>(c.w), static_cast<float>(c.h)));
  EXPECT_EQ(eng::Director::get().getWinSize(), eng::Size(1024, 768));
  char line[128];
  // The log line is compared whole, so the odd space before the comma counts. %f prints six
  // decimals: 1024 becomes 1024.000000.
  std::snprintf(line, sizeof line, "Framesize.width=%f ,Framesize.height=%f",
                static_cast<double>(c.w), static_cast<double>(c.h));
  const auto lines = eng::takeLogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(line)), lines.end()) << line;
}

INSTANTIATE_TEST_SUITE_P(Frames, LaunchFrameTest,
                         ::testing::Values(
                             // The ten heights of 4:3-like screens, whatever the width.
                             FrameCase{1024, 768, false}, FrameCase{768, 1024, false},
                             FrameCase{2048, 1536, false}, FrameCase{2160, 1620, false},
                             FrameCase{2224, 1668, false}, FrameCase{2732, 2048, false},
                             FrameCase{2880, 2160, false}, FrameCase{2965, 2224, false},
                             FrameCase{3184, 2388, false}, FrameCase{2048, 2732, false},
                             // Everything else is wide, also heights next to a listed one.
                             FrameCase{2340, 1080, true}, FrameCase{1920, 1080, true},
                             FrameCase{2048, 1535, true}, FrameCase{1024, 769, true},
                             FrameCase{2436, 1125, true}, FrameCase{800, 600, true}));

// A dense screen gets the 2x images; the picture's sizes stay in design units.
TEST_F(ShellTest, LaunchPicksTheImageSetTheFrameNeeds) {
  // Being larger than the design size isn't enough for set 2: 1280 x 800 keeps set 1, while 2340 x
  // 1080 gets set 2.
  const std::pair<eng::Size, int> cases[] = {
      {{1024, 768}, 1}, {{2048, 1536}, 2}, {{2340, 1080}, 2}, {{1280, 800}, 1}};
  for (const auto& [frame, set] : cases) {
    eng::Director::get().setFrameSize(frame);
    Game_App app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(eng::imageSet(), set) << frame.width << "x" << frame.height;
  }
  // The image set is global state, so it is put back here whatever the last row of the table
  // chose.
  eng::setImageSet(1);
}

TEST_F(ShellTest, NotWideHeightsAreExactlyTheTenListed) {
  // The comparison is exact, with no rounding or tolerance: 768 is listed, yet 767.5 and 768.001
  // both count as wide. These are the same ten heights as in the frame cases above.
  const float listed[] = {768, 1024, 1536, 1620, 1668, 2048, 2160, 2224, 2388, 2732};
  for (float h : listed) EXPECT_TRUE(isNotWideFrameHeight(h)) << h;
  for (float h : {0.0f, 767.5f, 768.001f, 1080.0f, 1440.0f, 2732.5f, 4096.0f})
    EXPECT_FALSE(isNotWideFrameHeight(h)) << h;
}

TEST_F(ShellTest, LaunchStartsMusicMarksTheStoreShowsTheBannerAndPreloads) {
  Game_App app;
  ASSERT_TRUE(app.applicationDidFinishLaunching());

  const auto music = audioCalls("playMusic");
  // Only the first start is checked, so a second request for music during launch doesn't fail the
  // test.
  ASSERT_GE(music.size(), 1u);
  EXPECT_EQ(music[0].file, "LEVEL SCREEN MUSIC.mp3");
  EXPECT_TRUE(music[0].loop);
  EXPECT_FLOAT_EQ(audio_->getBackgroundMusicVolume(), 0.6f);
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());

  std::vector<std::string> preloads;
  for (const auto& c : audioCalls("preload")) preloads.push_back(c.file);
  // Comparing whole lists fixes the order as well, and a third preload would fail here.
  EXPECT_EQ(preloads, (std::vector<std::string>{"View_Complete_Sfx.mp3", "clock_ticking.mp3"}));

  // The banner is asked for after the first scene has been made and run.
  const auto ads = adsMethods();
  // Guards back(), which must not be called on an empty vector.
  ASSERT_FALSE(ads.empty());
  EXPECT_EQ(ads.back(), "bannerAdTop");

  // The main screen runs at once, without a transition.
  frames(1);
  EXPECT_TRUE(shelltest::runningIs("KOV_Main_Screen"));
  EXPECT_FALSE(eng::Director::get().isInTransition());

  // The default passed is false, so true can only come from a stored value.
  EXPECT_TRUE(eng::Store::get().getBool("FIRST_TIME", false));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "store.txt"));  // flushed at once
}

// Two launches share one store file. The first writes the flag, and the file's identity is noted;
// the second must find the flag and leave the file alone.
TEST_F(ShellTest, LaterLaunchReadsTheFlagAndWritesNothing) {
  {
    Game_App first;
    first.applicationDidFinishLaunching();
  }
  const auto path = dir_ / "store.txt";
  ASSERT_TRUE(std::filesystem::exists(path));
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  // Clears what the first launch left in the director and points the store at the same file again,
  // so the second launch starts from what was saved.
  eng::Director::get().reset();
  eng::Store::setPath(path.string());
  Game_App later;
  later.applicationDidFinishLaunching();
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The inode is the stronger check: st_mtime counts whole seconds, so a rewrite within the same
  // second would leave it equal, while a rename brings in a different file.
  EXPECT_EQ(before.st_ino, after.st_ino);  // not rewritten (writes go through a rename)
  EXPECT_EQ(before.st_mtime, after.st_mtime);
  EXPECT_TRUE(eng::Store::get().getBool("FIRST_TIME", false));
}

TEST_F(ShellTest, BackgroundAndForegroundPauseAndResumeLoopMusicAndEffects) {
  Game_App app;
  app.applicationDidFinishLaunching();
  // A looping effect doesn't run out by itself, so if it is no longer live at the end, it was
  // stopped and not paused.
  const unsigned effect = audio_->playEffect("clock_ticking.mp3", true);
  app.applicationDidEnterBackground();
  EXPECT_FALSE(eng::Director::get().isAnimating());
  EXPECT_TRUE(audio_->musicPaused());
  EXPECT_TRUE(audio_->effectsPaused());
  app.applicationWillEnterForeground();
  EXPECT_TRUE(eng::Director::get().isAnimating());
  EXPECT_FALSE(audio_->musicPaused());
  EXPECT_FALSE(audio_->effectsPaused());
  EXPECT_TRUE(audio_->isEffectLive(effect));
}

// Banner room: nothing while no banner is shown, then once, within a second of the banner
// appearing, and never again.
class BannerTest : public ShellTest {
 protected:
  // Builds a layer the way a scene does: it asks for the banner height once at creation, then
  // every second through a repeating action. The frame height is set first because the room is a
  // fraction of it. The returned pointer is borrowed from the scene being shown.
  eng::Layer* showSceneWithBannerRoom(float frameHeight) {
    Device_Resosultion_Height = frameHeight;
    auto scene = eng::Scene::create();
    auto* layer = scene->addChild(eng::Layer::create());
    GetBannerHeight(layer);
    layer->runAction(eng::a::forever(
        eng::a::seq(eng::a::delay(1.0f), eng::a::call([layer] { GetBannerHeight(layer); }))));
    show(scene);
    return layer;
  }
};

TEST_F(BannerTest, RoomIsMadeOnceWithinASecondOfTheBanner) {
  eng::Layer* layer = showSceneWithBannerRoom(1080);
  // Covers the polls at 1 s and 2 s, both with no banner, which must leave scale and anchor alone.
  wait(2.5f);
  EXPECT_EQ(layer->getScaleY(), 1.0f);
  EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0.5f, 0.5f));

  native_->setBannerHeight(100);
  // Slightly longer than the 1 s poll period, so at least one poll falls inside wherever the
  // period stands.
  wait(1.05f);
  // An anchor on the bottom edge keeps the bottom in place, so the shrinking frees space at the
  // top. For 100 of 1080 the scale is about 0.907.
  EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0.5f, 0.0f));
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.0f - 100.0f / 1080.0f);
  EXPECT_EQ(layer->getScaleX(), 1.0f);

  // Three more polls see a height of 50. Making room again would give about 0.954, so the
  // unchanged scale proves that the first result stays.
  native_->setBannerHeight(50);
  wait(3.0f);
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.0f - 100.0f / 1080.0f);
}

TEST_F(BannerTest, BannerShownAtCreationIsRoomedAtOnce) {
  native_->setBannerHeight(90);
  eng::Layer* layer = showSceneWithBannerRoom(768);
  // No time passes before this check, so the room comes from the direct call at creation and not
  // from a poll: 1 - 90/768 = 0.8828.
  EXPECT_FLOAT_EQ(layer->getScaleY(), 1.0f - 90.0f / 768.0f);
}

TEST_F(BannerTest, NonsenseHeightsMakeNoRoom) {
  // Put into the formula with a frame height of 1080, these would stretch the layer (-50 gives
  // 1.046), flatten it (1080 gives 0) or flip it (5000 gives about -3.63).
  for (int height : {-50, 1080, 5000}) {
    native_->setBannerHeight(height);
    eng::Layer* layer = showSceneWithBannerRoom(1080);
    wait(1.05f);
    EXPECT_EQ(layer->getScaleY(), 1.0f) << height;
    EXPECT_EQ(layer->getAnchorPoint(), eng::Vec2(0.5f, 0.5f)) << height;
  }
}

// The banner poll also watches the music: nothing else in this test starts it again after the
// stop.
TEST_F(BannerTest, StoppedMusicComesBackWithinASecondAtItsVolume) {
  eng::Layer* layer = showSceneWithBannerRoom(768);
  (void)layer;
  audio_->playBackgroundMusic("LEVEL SCREEN MUSIC.mp3", true);
  audio_->setBackgroundMusicVolume(0.0f);  // sound switched off
  audio_->stopBackgroundMusic();
  // Drops the calls made by the test itself, so the single playMusic found below is the poll's
  // own.
  audio_->takeCalls();
  wait(1.05f);
  EXPECT_TRUE(audio_->isBackgroundMusicPlaying());
  EXPECT_EQ(audio_->musicFile(), "LEVEL SCREEN MUSIC.mp3");
  EXPECT_EQ(audio_->getBackgroundMusicVolume(), 0.0f);
  // The volume must survive without being set again; writing a fixed one would bring sound back
  // for a player who has switched it off.
  EXPECT_EQ(audioCalls("musicVolume").size(), 0u);
  const auto plays = audioCalls("playMusic");
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_TRUE(plays[0].loop);
}

}  // namespace
