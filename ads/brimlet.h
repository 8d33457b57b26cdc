// The ad bridge: every operation calls one static method of the platform's ad bridge class
// (brimlet::kJavaClass) by name and signature through the engine's native bridge. The game never
// waits for an ad: void calls return at once, and a method the platform lacks is skipped.
//
//   Brimlet::hideRectangleBanner();
//   Brimlet::showBannerAdsTop();
//   int px = Brimlet::getBannerHeight();  // 0 while no banner is shown
//
// The platform reports rewarded-video events through three exported functions (ads/jni/)
// that forward to the one registered listener, if any.
#pragma once

// Receives rewarded-video events. The game registers none; a registered listener is not
// owned by the bridge and must outlive its registration.
class BrimletRewardListener {
 public:
  virtual void onRewardAdLoaded() = 0;
  virtual void onRewardAdFailedToLoad() = 0;
  virtual void onUserEarnedReward() = 0;

 protected:
  ~BrimletRewardListener() = default;
};

class Brimlet {
 public:
  // Positions of the rectangle ad, passed on as an int. The platform side places the ad;
  // the names say where ours puts it for each code.
  enum rectangleBannerPostion : int {
    RECT_TOP_LEFT = 0,
    RECT_TOP_CENTER = 1,
    RECT_TOP_RIGHT = 2,
    RECT_CENTER_LEFT = 3,
    RECT_CENTER = 4,  // the loading screen and the exit popup
    RECT_CENTER_RIGHT = 5,
    RECT_BOTTOM_LEFT = 6,
    RECT_BOTTOM_CENTER = 7,
    RECT_BOTTOM_RIGHT = 8,
  };

  Brimlet() = delete;

  static bool isIconADLoaded();
  static void ShowOverlayAD();
  static bool isOverlayADLoaded();
  static void showMoreApps();
  static void showRewardAds();
  static void showBannerAdsTop();
  // The top banner's height in screen pixels; 0 when none is shown or the answer is not a
  // number that fits an int.
  static int getBannerHeight();
  static void showBannerAdsBottom();
  static void hideBannerAds();
  static void showInterstitialAds();
  static void showRectangleBanner(rectangleBannerPostion position);
  static void hideRectangleBanner();
  // (x, y) is the bottom-left corner of the icon's rectangle in the design space; the
  // platform is given that rectangle in frame pixels (x, y of the same corner, counted from
  // the bottom-left corner of the screen, width, height), each truncated toward zero.
  static void showIconAd(float x, float y, float width, float height);
  // Gives the icon ad zero size, which removes it.
  static void hideIconAd();
  static void setBrimletRewardListener(BrimletRewardListener* listener);
  static void removeBrimletRewardListener();
};

namespace brimlet {

// The platform class whose static methods serve the ads.
inline constexpr const char* kJavaClass = "org/mallday/ads/AdBridge";

// The reading of "bannerHeight"'s text: a decimal integer at its start (leading white
// space skipped, optional sign); 0 when there is none or it does not fit an int.
int parseBannerHeight(const char* text);

}  // namespace brimlet
