// The ad bridge end to end: Brimlet over the JNI backend, against the stand-in Java class
// that records each call; and the exported reward callbacks, called from Java.
#include <gtest/gtest.h>

#include <functional>

#include "ads/brimlet.h"
#include "common/globals.h"
#include "engine/director/director.h"
#include "engine/native/jni/jni_bridge.h"
#include "tests/jni/jvm.h"

namespace {

constexpr const char* kRewarded = "com/sdk/brimlet/BrimletRewardedAdmob";

// Each test gets a new JNI bridge, a reset Director and emptied records. TearDown drops the bridge
// and the listener again, because both are global and would otherwise carry over into the next
// test.
class BrimletJniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body, but gtest still runs TearDown, which is why
    // TearDown checks env() for null before using it.
    ASSERT_NE(jvmtest::vm(), nullptr);
    eng::Native::set(std::make_unique<eng::JniBridge>(jvmtest::vm()));
    eng::Director::get().reset();
    jvmtest::reset();
    // Discards output from before the test, so that the WARNING search in TearDown sees only what
    // this test caused.
    jvmtest::takeOutput();
  }
  void TearDown() override {
    // A Java exception left pending by a bridge call fails the test even when its recorded calls
    // were right.
    if (JNIEnv* e = jvmtest::env()) {
      EXPECT_FALSE(e->ExceptionCheck());
    }
    EXPECT_EQ(jvmtest::takeOutput().find("WARNING"), std::string::npos);
    eng::Native::set(nullptr);
    // A listener here can be a Counter local to a test body, so the global must not keep pointing
    // at it once the test is over.
    Brimlet::removeBrimletRewardListener();
  }
};

// calls holds the whole expected record: Java method name, JNI signature, then the arguments
// separated by spaces.
struct Row {
  const char* op;
  std::function<void()> call;
  const char* calls;
};

TEST_F(BrimletJniTest, EveryVoidOperationCallsItsMethod) {
  // Must follow the reset in SetUp. The frame is twice 1024 x 768, so 10.6 becomes 21.2 and is
  // sent as 21, and 50.25 becomes 100.5 and is sent as 100.
  eng::Director::get().setFrameSize({2048, 1536});
  const Row rows[] = {
      {"ShowOverlayAD", [] { Brimlet::ShowOverlayAD(); }, "ShowAlertAD ()V"},
      {"showMoreApps", [] { Brimlet::showMoreApps(); }, "moreApps ()V"},
      {"showRewardAds", [] { Brimlet::showRewardAds(); }, "RewardVideoAD ()V"},
      {"showBannerAdsTop", [] { Brimlet::showBannerAdsTop(); }, "bannerAdTop ()V"},
      {"showBannerAdsBottom", [] { Brimlet::showBannerAdsBottom(); }, "bannerAdBottom ()V"},
      {"hideBannerAds", [] { Brimlet::hideBannerAds(); }, "hideBanner ()V"},
      {"showInterstitialAds", [] { Brimlet::showInterstitialAds(); }, "interstitialAd ()V"},
      {"showRectangleBanner(4)", [] { Brimlet::showRectangleBanner(Brimlet::RECT_CENTER); },
       "showRectangleBanner (I)V 4"},
      {"hideRectangleBanner", [] { Brimlet::hideRectangleBanner(); }, "rectangleBannerHide ()V"},
      // Design units to frame pixels (x2 here), truncated toward zero.
      {"showIconAd", [] { Brimlet::showIconAd(10.6f, 20.9f, 100.5f, 50.25f); },
       "showIconAd (IIII)V 21 41 201 100"},
      {"hideIconAd", [] { Brimlet::hideIconAd(); }, "showIconAd (IIII)V 0 0 0 0"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.op);
    r.call();
    // Taking the calls empties the record for the next row, and comparing the full text also
    // catches an extra call.
    EXPECT_EQ(jvmtest::takeCalls(), r.calls);
  }
}

TEST_F(BrimletJniTest, QueriesReadTheAnswerText) {
  struct Query {
    const char* method;
    std::optional<std::string> answer;
    int expected;  // bool queries: 1 true, 0 false
  };
  // Leading blanks are skipped and digits are read up to the first other character, so " \t150px"
  // gives 150. Null, empty, non-numeric text and values above the int maximum all give 0.
  const Query banner[] = {
      {"bannerHeight", "90", 90},        {"bannerHeight", "0", 0},
      {"bannerHeight", "", 0},           {"bannerHeight", "abc", 0},
      {"bannerHeight", " \t150px", 150}, {"bannerHeight", "2147483647", 2147483647},
      {"bannerHeight", "2147483648", 0}, {"bannerHeight", "99999999999999999999", 0},
      {"bannerHeight", std::nullopt, 0},
  };
  for (const Query& q : banner) {
    SCOPED_TRACE(q.answer.value_or("(null)"));
    jvmtest::script(q.method, q.answer);
    EXPECT_EQ(Brimlet::getBannerHeight(), q.expected);
    EXPECT_EQ(jvmtest::takeCalls(), "bannerHeight ()Ljava/lang/String;");
  }
  // Only the exact text YES counts as true: case matters and blanks are not trimmed.
  const Query loaded[] = {
      {"isIconLoaded", "YES", 1},         {"isIconLoaded", "yes", 0},  {"isIconLoaded", "NO", 0},
      {"isIconLoaded", "YES ", 0},        {"isIconLoaded", " YES", 0}, {"isIconLoaded", "", 0},
      {"isIconLoaded", std::nullopt, 0},  {"isAlertLoaded", "YES", 1}, {"isAlertLoaded", "YES ", 0},
      {"isAlertLoaded", std::nullopt, 0},
  };
  for (const Query& q : loaded) {
    SCOPED_TRACE(std::string(q.method) + " " + q.answer.value_or("(null)"));
    jvmtest::script(q.method, q.answer);
    bool yes = std::string(q.method) == "isIconLoaded" ? Brimlet::isIconADLoaded()
                                                       : Brimlet::isOverlayADLoaded();
    EXPECT_EQ(yes, q.expected == 1);
    EXPECT_EQ(jvmtest::takeCalls(), std::string(q.method) + " ()Ljava/lang/String;");
  }
}

// x and w scale with frame width / 1024, y and h with height / 768. At 2340 x 1080, x 100 becomes
// 228.5 and is sent as 228, while y 200 becomes 281.25 and is sent as 281. Negative values also
// truncate toward zero, so -10.7 gives -10.
TEST_F(BrimletJniTest, IconRectangleFollowsTheFrame) {
  struct Case {
    eng::Size frame;
    float x, y, w, h;
    const char* calls;
  } cases[] = {
      {{1024, 768}, 100, 200, 300, 150, "showIconAd (IIII)V 100 200 300 150"},
      {{2340, 1080}, 100, 200, 300, 150, "showIconAd (IIII)V 228 281 685 210"},
      {{1024, 768}, -10.7f, -0.5f, 0.9f, 1.99f, "showIconAd (IIII)V -10 0 0 1"},
      {{2340, 1080}, 0, 0, 0, 0, "showIconAd (IIII)V 0 0 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calls);
    eng::Director::get().setFrameSize(c.frame);
    Brimlet::showIconAd(c.x, c.y, c.w, c.h);
    EXPECT_EQ(jvmtest::takeCalls(), c.calls);
  }
  // Hiding sends the same call as an all-zero rectangle, whatever the frame size.
  Brimlet::hideIconAd();
  EXPECT_EQ(jvmtest::takeCalls(), "showIconAd (IIII)V 0 0 0 0");
}

struct Counter : BrimletRewardListener {
  int loaded = 0, failed = 0, earned = 0;
  void onRewardAdLoaded() override { ++loaded; }
  void onRewardAdFailedToLoad() override { ++failed; }
  void onUserEarnedReward() override { ++earned; }
};

TEST_F(BrimletJniTest, RewardEventsFromJavaReachTheListenerOnlyWhileOneIsSet) {
  // The VM finds the three functions by their exported names in the game's library.
  ASSERT_TRUE(jvmtest::callStatic(kRewarded, "load", "(Ljava/lang/String;)V",
                                  std::string(MALLDAY_JNI_REWARD_LIBRARY)));
  ASSERT_EQ(brimletRewardListener, nullptr);
  for (int event = 0; event < 3; ++event)  // no listener: nothing happens
    EXPECT_TRUE(jvmtest::callStatic(kRewarded, "report", "(I)V", event));

  Counter counter;
  Brimlet::setBrimletRewardListener(&counter);
  EXPECT_EQ(brimletRewardListener, &counter);
  // Event 2 comes three times, 0 and 1 once each, matching three earned rewards and one each of
  // loaded and failed.
  const int events[] = {0, 2, 2, 1, 2};
  for (int event : events) EXPECT_TRUE(jvmtest::callStatic(kRewarded, "report", "(I)V", event));
  EXPECT_EQ(counter.loaded, 1);
  EXPECT_EQ(counter.failed, 1);
  EXPECT_EQ(counter.earned, 3);

  Brimlet::removeBrimletRewardListener();
  EXPECT_EQ(brimletRewardListener, nullptr);
  for (int event = 0; event < 3; ++event)
    EXPECT_TRUE(jvmtest::callStatic(kRewarded, "report", "(I)V", event));
  // The sum stays at 1 + 1 + 3 = 5, so none of the three events sent after removal reached the
  // counter.
  EXPECT_EQ(counter.loaded + counter.failed + counter.earned, 5);
}

}  // namespace
