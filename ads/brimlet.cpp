#include "ads/brimlet.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/globals.h"
#include "engine/director/director.h"
#include "engine/native/native_bridge.h"

namespace {

constexpr const char* kVoid = "()V";
constexpr const char* kText = "()Ljava/lang/String;";

void callVoid(const char* method, const char* sig = kVoid, const std::vector<int32_t>& args = {}) {
  // A method the platform lacks is skipped: the game never depends on an ad.
  eng::Native::get().callVoid(brimlet::kJavaClass, method, sig, args);
}

std::optional<std::string> callText(const char* method) {
  return eng::Native::get().callString(brimlet::kJavaClass, method, kText);
}

bool answersYes(const char* method) {
  std::optional<std::string> text = callText(method);
  return text && *text == "YES";
}

// Truncates toward zero; values beyond an int (or not a number) are pinned, never wrapped.
int32_t truncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The design rectangle in view pixels. The rectangle keeps the design space's orientation
// (measured from the bottom-left corner of the view), so the empty rectangle at the origin
// is (0, 0, 0, 0) on every frame.
void sendIconRect(float x, float y, float width, float height) {
  const eng::Director& d = eng::Director::get();
  const eng::Size frame = d.getFrameSize();
  const eng::Size design = d.getDesignResolutionSize();
  const double kx = design.width > 0 ? double(frame.width) / design.width : 1.0;
  const double ky = design.height > 0 ? double(frame.height) / design.height : 1.0;
  callVoid(
      "showIconAd", "(IIII)V",
      {truncToInt(x * kx), truncToInt(y * ky), truncToInt(width * kx), truncToInt(height * ky)});
}

}  // namespace

bool Brimlet::isIconADLoaded() { return answersYes("isIconLoaded"); }
void Brimlet::ShowOverlayAD() { callVoid("ShowAlertAD"); }
bool Brimlet::isOverlayADLoaded() { return answersYes("isAlertLoaded"); }
void Brimlet::showMoreApps() { callVoid("moreApps"); }
void Brimlet::showRewardAds() { callVoid("RewardVideoAD"); }
void Brimlet::showBannerAdsTop() { callVoid("bannerAdTop"); }

int Brimlet::getBannerHeight() {
  std::optional<std::string> text = callText("bannerHeight");
  return text ? brimlet::parseBannerHeight(text->c_str()) : 0;
}

void Brimlet::showBannerAdsBottom() { callVoid("bannerAdBottom"); }
void Brimlet::hideBannerAds() { callVoid("hideBanner"); }
void Brimlet::showInterstitialAds() { callVoid("interstitialAd"); }

void Brimlet::showRectangleBanner(rectangleBannerPostion position) {
  callVoid("showRectangleBanner", "(I)V", {static_cast<int32_t>(position)});
}

void Brimlet::hideRectangleBanner() { callVoid("rectangleBannerHide"); }

void Brimlet::showIconAd(float x, float y, float width, float height) {
  sendIconRect(x, y, width, height);
}

void Brimlet::hideIconAd() { sendIconRect(0, 0, 0, 0); }

void Brimlet::setBrimletRewardListener(BrimletRewardListener* listener) {
  brimletRewardListener = listener;
}

void Brimlet::removeBrimletRewardListener() { brimletRewardListener = nullptr; }

int brimlet::parseBannerHeight(const char* text) {
  if (!text) return 0;
  const char* p = text;
  // White space as the C library counts it, in the "C" locale.
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  // Accumulate as a negative number, whose range covers INT_MIN as well.
  long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 - (*p - '0');
    if (value < static_cast<long long>(INT_MIN)) return 0;  // too large: no banner
  }
  if (!negative) {
    if (value < -static_cast<long long>(INT_MAX)) return 0;
    return static_cast<int>(-value);
  }
  return static_cast<int>(value);
}
