// The ad bridge over the engine's substitute native bridge (desktop and headless).
#include "ads/brimlet.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "common/globals.h"
#include "engine/director/director.h"
#include "engine/native/null/null_native.h"

namespace {

// Each test gets a fresh substitute bridge that records calls instead of making them. The tests
// compare what Brimlet asked for with the method, signature and arguments expected on the platform
// side.
class BrimletTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Director::get().reset();
    auto bridge = std::make_unique<eng::NullNative>();
    // The bridge is handed over in the next line, so this plain pointer is the test's only way to
    // reach it. It is valid until TearDown replaces the bridge.
    null = bridge.get();
    eng::Native::set(std::move(bridge));
  }
  void TearDown() override {
    eng::Native::set(nullptr);
    // The listener is a global and would otherwise stay set for the next test, pointing at an
    // object that is gone.
    Brimlet::removeBrimletRewardListener();
  }
  // The calls since the last take, "method sig args" each, all on the ad bridge class.
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    // Taking the calls also clears them, so each check sees only what was made since the one
    // before.
    for (const eng::NullNative::Call& c : null->takeCalls()) {
      EXPECT_EQ(c.cls, brimlet::kJavaClass);
      std::string line = c.method + " " + c.sig;
      for (int32_t a : c.args) line += " " + std::to_string(a);
      out.push_back(line);
    }
    return out;
  }
  eng::NullNative* null = nullptr;
};

TEST_F(BrimletTest, EachOperationMakesOneCallOfItsMethod) {
  struct Row {
    const char* op;
    std::function<void()> call;
    // Null means that the operation must stay off the platform: the two listener operations only
    // change state on the C++ side.
    const char* expected;
  } rows[] = {
      {"isIconADLoaded", [] { EXPECT_FALSE(Brimlet::isIconADLoaded()); },
       "isIconLoaded ()Ljava/lang/String;"},
      {"ShowOverlayAD", [] { Brimlet::ShowOverlayAD(); }, "ShowAlertAD ()V"},
      {"isOverlayADLoaded", [] { EXPECT_FALSE(Brimlet::isOverlayADLoaded()); },
       "isAlertLoaded ()Ljava/lang/String;"},
      {"showMoreApps", [] { Brimlet::showMoreApps(); }, "moreApps ()V"},
      {"showRewardAds", [] { Brimlet::showRewardAds(); }, "RewardVideoAD ()V"},
      {"showBannerAdsTop", [] { Brimlet::showBannerAdsTop(); }, "bannerAdTop ()V"},
      {"getBannerHeight", [] { EXPECT_EQ(Brimlet::getBannerHeight(), 0); },
       "bannerHeight ()Ljava/lang/String;"},
      {"showBannerAdsBottom", [] { Brimlet::showBannerAdsBottom(); }, "bannerAdBottom ()V"},
      {"hideBannerAds", [] { Brimlet::hideBannerAds(); }, "hideBanner ()V"},
      {"showInterstitialAds", [] { Brimlet::showInterstitialAds(); }, "interstitialAd ()V"},
      {"showRectangleBanner", [] { Brimlet::showRectangleBanner(Brimlet::RECT_CENTER); },
       "showRectangleBanner (I)V 4"},
      {"hideRectangleBanner", [] { Brimlet::hideRectangleBanner(); }, "rectangleBannerHide ()V"},
      {"showIconAd", [] { Brimlet::showIconAd(12.9f, 30.2f, 64, 48.5f); },
       "showIconAd (IIII)V 12 30 64 48"},
      {"hideIconAd", [] { Brimlet::hideIconAd(); }, "showIconAd (IIII)V 0 0 0 0"},
      {"setBrimletRewardListener", [] { Brimlet::setBrimletRewardListener(nullptr); }, nullptr},
      {"removeBrimletRewardListener", [] { Brimlet::removeBrimletRewardListener(); }, nullptr},
  };
  // The operation runs before the calls are taken, so a second call or one to another method shows
  // up as a difference. The two load queries and the banner height come back as strings, which is
  // why their signatures end in String. Hiding the icon has no method of its own and sends
  // showIconAd an empty rectangle.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.op);
    r.call();
    std::vector<std::string> expected;
    if (r.expected) expected.push_back(r.expected);
    EXPECT_EQ(calls(), expected);
  }
}

TEST_F(BrimletTest, BannerHeightIsWhatTheServiceAnswers) {
  EXPECT_EQ(Brimlet::getBannerHeight(), 0);
  null->setBannerHeight(90);
  EXPECT_EQ(Brimlet::getBannerHeight(), 90);
  // Going back to 0 shows that the height is asked for each time and not remembered from an
  // earlier answer.
  null->setBannerHeight(0);
  EXPECT_EQ(Brimlet::getBannerHeight(), 0);
}

TEST_F(BrimletTest, IconRectangleIsInFramePixels) {
  struct Case {
    eng::Size frame;
    float x, y, w, h;
    std::vector<int32_t> args;
  } cases[] = {
      {{1024, 768}, 10, 20, 30, 40, {10, 20, 30, 40}},
      {{2048, 1536}, 10.25f, 20.75f, 30.5f, 40.1f, {20, 41, 61, 80}},
      {{2340, 1080}, 512, 384, 100, 100, {1170, 540, 228, 140}},
      {{1024, 768}, -3.9f, -0.2f, 5, 5, {-3, 0, 5, 5}},              // toward zero, not down
      {{1024, 768}, 1e12f, -1e12f, 0, 0, {INT_MAX, INT_MIN, 0, 0}},  // pinned, not wrapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height);
    eng::Director::get().setFrameSize(c.frame);
    Brimlet::showIconAd(c.x, c.y, c.w, c.h);
    std::vector<eng::NullNative::Call> made = null->takeCalls();
    // Must hold before made[0] is read, hence an assertion that ends the test.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args, c.args);
    Brimlet::hideIconAd();
    made = null->takeCalls();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].args, (std::vector<int32_t>{0, 0, 0, 0}));
  }
}

TEST(BrimletBannerText, ReadsADecimalIntegerFromTheStart) {
  struct Case {
    const char* text;
    int height;
  } cases[] = {
      {"90", 90},
      {"0", 0},
      {"", 0},
      {"abc", 0},
      {"  \t\n150", 150},
      {"150px", 150},
      {"12.9", 12},
      {"+42", 42},
      {"007", 7},
      {"-", 0},
      {"+-5", 0},
      {"- 5", 0},
      {"x90", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      // Too large for an int: no banner, rather than a wrapped or saturated height.
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999999999999999", 0},
      {"00000000000000000000000000000090", 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(brimlet::parseBannerHeight(c.text), c.height);
  }
  EXPECT_EQ(brimlet::parseBannerHeight(nullptr), 0);
}

// The bridge stores a plain pointer to the listener, so an instance must stay alive until it is
// replaced or removed.
struct Counter : BrimletRewardListener {
  int events = 0;
  void onRewardAdLoaded() override { ++events; }
  void onRewardAdFailedToLoad() override { ++events; }
  void onUserEarnedReward() override { ++events; }
};

TEST_F(BrimletTest, ListenerIsStoredUntilRemoved) {
  EXPECT_EQ(brimletRewardListener, nullptr);
  Counter a, b;
  Brimlet::setBrimletRewardListener(&a);
  EXPECT_EQ(brimletRewardListener, &a);
  Brimlet::setBrimletRewardListener(&b);  // one listener: the last one set
  EXPECT_EQ(brimletRewardListener, &b);
  // Comes before a and b go out of scope, so the global is not left pointing at a dead object.
  Brimlet::removeBrimletRewardListener();
  EXPECT_EQ(brimletRewardListener, nullptr);
  EXPECT_TRUE(calls().empty());  // no platform call
}

}  // namespace
