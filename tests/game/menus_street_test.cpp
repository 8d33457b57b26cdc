// The level select street: shop fronts and the level table, the busy guard, the home
// button, more games falling through to the shops, the back key and the wide-screen layout.
#include "common/hand_indication.h"
#include "common/levels.h"
#include "menus_support.h"

namespace {

using menustest::MenusTest;
using StreetTest = MenusTest;

TEST_F(StreetTest, BuildSetsTheDonutStageAndTheGuideHand) {
  // Starts from a value other than 1, so that the check below proves the build wrote it.
  DV_isSelectedItem = 2;
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  EXPECT_EQ(DV_isSelectedItem, 1);
  // The hand is reached through a global and not through the street, so its parent is checked to
  // make sure it belongs to the street just built.
  Hand_Indication* hand = hnd_LS.get();
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->getParent(), street);
  EXPECT_EQ(hand->getLocalZOrder(), 100);
  EXPECT_TRUE(street->isKeyboardEnabled());
  EXPECT_TRUE(inputOn());
}

TEST_F(StreetTest, EveryShopFrontSetsItsLevelAndStartsItIfBuilt) {
  // Opens a fresh street for every shop, because a tap on a built level leaves the street behind.
  for (int level = 1; level <= Level_screen_L::kShops; ++level) {
    SCOPED_TRACE(level);
    // No shop uses 0, so a value left over from the previous round cannot pass for a hit.
    isSelectedLevel = 0;
    auto* street = open<Level_screen_L>();
    ASSERT_NE(street, nullptr);
    // Cleared after the street has opened, so the ad and sound counts below come from the tap
    // alone.
    native_->takeCalls();
    audio_->takeCalls();
    tap(centre(street->shopFront(level)));
    EXPECT_EQ(isSelectedLevel, level);
    EXPECT_EQ(adsCalled("interstitialAd"), 1);
    EXPECT_EQ(played("tap button.mp3"), 1);
    const std::string first = levelSceneName(level);
    // The registry decides which outcome is expected. A level whose first scene gets registered
    // later moves to the stricter branch without a change here.
    if (eng::registry::findScene(first)) {
      // At once, without a fade.
      EXPECT_FALSE(inTransition());
      // The layer's type differs from level to level, so it is compared by its registered class
      // name instead of through running<T>().
      eng::Scene* scene = eng::Director::get().getRunningScene();
      ASSERT_NE(scene, nullptr);
      ASSERT_FALSE(scene->getChildren().empty());
      EXPECT_EQ(scene->getChildren().front()->gameClassName(), first);
    } else {
      // Not built yet: the street stays and takes the next tap.
      EXPECT_EQ(running<Level_screen_L>(), street);
      EXPECT_FALSE(street->isBusy());
    }
  }
}

TEST_F(StreetTest, TapsInTheFirstSecondAreIgnored) {
  show(Level_screen_L::createScene());
  auto* street = running<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  // Still inside the one-second input lock, so neither the shop tap nor the back key may have an
  // effect.
  wait(0.8f);
  isSelectedLevel = 0;
  tap(centre(street->shopFront(3)));
  backKey();
  EXPECT_EQ(isSelectedLevel, 0);
  EXPECT_EQ(running<Level_screen_L>(), street);
}

TEST_F(StreetTest, HomeFadesToTheMainScreenAfterItsPress) {
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  eng::Sprite* home = street->homeButton();
  const eng::Vec2 at = centre(home);
  // The finger goes down and up in separate steps, because the test has to look at the button in
  // between. A frame after each step lets the engine handle it.
  down(at);
  frames(1);
  EXPECT_EQ(home->getOpacity(), 255);  // home answers to the lifted finger
  up(at);
  frames(1);
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
  EXPECT_EQ(home->getOpacity(), 250);
  EXPECT_TRUE(street->isBusy());
  EXPECT_FALSE(inputOn());
  EXPECT_FALSE(street->isKeyboardEnabled());
  // Brackets the delay between the press and the fade: none after about 0.3 s, under way by about
  // 0.47 s. The last wait takes the clock to about 1.5 s, when the fade must be over.
  wait(0.3f);
  EXPECT_FALSE(inTransition());
  wait(0.15f);
  EXPECT_TRUE(inTransition());
  EXPECT_NE(running<KOV_Main_Screen>(), nullptr);
  wait(1.05f);
  EXPECT_FALSE(inTransition());
  EXPECT_NE(running<KOV_Main_Screen>(), nullptr);
}

TEST_F(StreetTest, HomeCountsOnlyWhereTheFingerIsLifted) {
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  const eng::Vec2 home = centre(street->homeButton());
  // Shifted sideways by 300, well clear of the 96-wide home picture.
  const eng::Vec2 elsewhere{home.x + 300, home.y};
  down(home);
  frames(1);
  move(elsewhere);
  frames(1);
  up(elsewhere);
  frames(1);
  // The press began on home but ended elsewhere, so nothing happens. The second half does the
  // reverse and does count: where the finger went down plays no part.
  EXPECT_FALSE(street->isBusy());
  EXPECT_TRUE(inputOn());
  down(elsewhere);
  frames(1);
  up(home);
  frames(1);
  EXPECT_TRUE(street->isBusy());
}

TEST_F(StreetTest, ShopFrontsWaitWhileHomeIsBusy) {
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  tap(centre(street->homeButton()));
  // Input is off after home; switched back on, the busy street still ignores the shops.
  eng::Director::get().getEventDispatcher().setEnabled(true);
  isSelectedLevel = 0;
  native_->takeCalls();
  tap(centre(street->shopFront(2)));
  EXPECT_EQ(isSelectedLevel, 0);
  EXPECT_EQ(adsCalled("interstitialAd"), 0);
  tap(centre(street->homeButton()));  // and home does not press twice
  // The one sound is from the first home tap. A second press would have made it two.
  EXPECT_EQ(played("button_tap_new.mp3"), 1);
}

TEST_F(StreetTest, MoreGamesFallsThroughToAShopUnderTheSamePoint) {
  // A more-games button large enough to cover the cleaning shop's top-left corner.
  writePng("KOV_btn_MoreGame.png", 400, 400);
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  const eng::Rect more = street->moreGamesButton()->getWorldBoundingBox();
  const eng::Rect shop = street->shopFront(1)->getWorldBoundingBox();
  ASSERT_TRUE(more.intersectsRect(shop));
  // The middle of the overlap: on each axis, the larger of the two lower edges and the smaller of
  // the two upper edges, averaged. Spans of 0 to 400 and 300 to 580 overlap from 300 to 400 and
  // give 350.
  const eng::Vec2 both{
      (std::max(more.minX(), shop.minX()) + std::min(more.maxX(), shop.maxX())) / 2,
      (std::max(more.minY(), shop.minY()) + std::min(more.maxY(), shop.maxY())) / 2};
  native_->takeCalls();
  isSelectedLevel = 0;
  tap(both);
  EXPECT_EQ(adsCalled("moreApps"), 1);
  EXPECT_EQ(isSelectedLevel, 1);
  // One sound from the more-games button and one from the shop, so both handled the same tap.
  EXPECT_EQ(played("tap button.mp3"), 2);
}

TEST_F(StreetTest, MoreGamesAloneOpensTheMoreAppsPage) {
  auto* street = open<Level_screen_L>();
  ASSERT_NE(street, nullptr);
  native_->takeCalls();
  isSelectedLevel = 0;
  tap(centre(street->moreGamesButton()));
  EXPECT_EQ(adsCalled("moreApps"), 1);
  // With the fixture's small 96 x 96 picture the button's centre lies over no shop, so nothing
  // falls through.
  EXPECT_EQ(isSelectedLevel, 0);
  EXPECT_EQ(running<Level_screen_L>(), street);
}

TEST_F(StreetTest, BackKeyGoesToTheMainScreenAtOnce) {
  open<Level_screen_L>();
  backKey();
  frames(1);
  // Unlike the home button, the back key changes scene without a fade. It also must not end the
  // game here, as it does on the main screen.
  EXPECT_FALSE(inTransition());
  EXPECT_NE(running<KOV_Main_Screen>(), nullptr);
  EXPECT_FALSE(eng::Director::get().hasEnded());
}

TEST_F(StreetTest, ButtonsSlideInAndTheSqueezeBringsThemBack) {
  struct Case {
    float offset, squeeze, homeX, moreX;
  };
  // Both buttons move left by the offset: 61 - 130 = -69 and 181 - 130 = 51. The negative x is
  // expected, since it is measured inside the layer before the squeeze; the world box further down
  // takes the squeeze into account.
  for (const Case& c : {Case{0, 1.0f, 61, 181}, Case{130, 0.8f, -69, 51}}) {
    IPHONEHEIGHT = c.offset;
    IPHONESCALE = c.squeeze;
    auto* street = open<Level_screen_L>();
    ASSERT_NE(street, nullptr);
    EXPECT_FLOAT_EQ(street->getScaleX(), c.squeeze);
    EXPECT_FLOAT_EQ(street->homeButton()->getPositionX(), c.homeX);
    EXPECT_FLOAT_EQ(street->homeButton()->getPositionY(), 661);
    EXPECT_FLOAT_EQ(street->moreGamesButton()->getPositionX(), c.moreX);
    // On screen after the squeeze, and still under the finger.
    EXPECT_GE(street->homeButton()->getWorldBoundingBox().minX(), 0);
    native_->takeCalls();
    tap(centre(street->moreGamesButton()));
    EXPECT_EQ(adsCalled("moreApps"), 1);
  }
}

}  // namespace
