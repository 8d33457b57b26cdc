package org.mallday.ads;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

// A stand-in for the platform's ad bridge: records every call (method, signature,
// arguments) and answers the text queries with scripted texts.
public final class AdBridge {
  private static final List<String> calls = new ArrayList<>();
  private static final Map<String, String> answers = new HashMap<>();

  private AdBridge() {}

  private static synchronized void record(String method, String sig, int... args) {
    StringBuilder line = new StringBuilder(method).append(' ').append(sig);
    for (int a : args) line.append(' ').append(a);
    calls.add(line.toString());
  }

  private static synchronized String answer(String method) {
    record(method, "()Ljava/lang/String;");
    return answers.get(method);
  }

  // ---- test controls ----

  // The text `method` answers from now on; null: no text.
  public static synchronized void script(String method, String text) {
    answers.put(method, text);
  }

  // The calls since the previous take, one a line.
  public static synchronized String takeCalls() {
    String all = String.join("\n", calls);
    calls.clear();
    return all;
  }

  public static synchronized void reset() {
    calls.clear();
    answers.clear();
  }

  // ---- the bridge ----

  public static String isIconLoaded() {
    return answer("isIconLoaded");
  }
  public static String isAlertLoaded() {
    return answer("isAlertLoaded");
  }
  public static String bannerHeight() {
    return answer("bannerHeight");
  }

  public static void ShowAlertAD() {
    record("ShowAlertAD", "()V");
  }
  public static void moreApps() {
    record("moreApps", "()V");
  }
  public static void RewardVideoAD() {
    record("RewardVideoAD", "()V");
  }
  public static void bannerAdTop() {
    record("bannerAdTop", "()V");
  }
  public static void bannerAdBottom() {
    record("bannerAdBottom", "()V");
  }
  public static void hideBanner() {
    record("hideBanner", "()V");
  }
  public static void interstitialAd() {
    record("interstitialAd", "()V");
  }
  public static void rectangleBannerHide() {
    record("rectangleBannerHide", "()V");
  }

  public static void showRectangleBanner(int position) {
    record("showRectangleBanner", "(I)V", position);
  }

  public static void showIconAd(int x, int y, int width, int height) {
    record("showIconAd", "(IIII)V", x, y, width, height);
  }

  // Same names, other signatures: a caller that gets the signature wrong lands here.
  public static void showRectangleBanner(long position) {
    record("showRectangleBanner", "(J)V", (int) position);
  }

  public static void showIconAd(float x, float y, float width, float height) {
    record("showIconAd", "(FFFF)V", (int) x, (int) y, (int) width, (int) height);
  }

  public static void bannerHeight(int unused) {
    record("bannerHeight", "(I)V", unused);
  }

  // ---- for the bridge's own tests ----

  public static void sum(int a, int b, int c) {
    record("sum", "(III)V", a, b, c);
  }

  public static void fails() {
    record("fails", "()V");
    throw new IllegalStateException("the ad service failed");
  }

  public static String failsText() {
    record("failsText", "()Ljava/lang/String;");
    throw new IllegalStateException("the ad service failed");
  }

  public static int notText() {
    record("notText", "()I");
    return 7;
  }
}
