package com.sdk.brimlet;

// The platform's rewarded-video class as far as the game sees it: it reports events
// through three native functions, found by the VM by their exported names.
public final class BrimletRewardedAdmob {
  private BrimletRewardedAdmob() {}

  public static native void BrimletOnRewardADLoaded();
  public static native void BrimletOnRewardAdFailedToLoad();
  public static native void BrimletOnUserEarnedReward();

  // Loads the native library that exports the functions.
  public static void load(String path) {
    System.load(path);
  }

  // Reports one event: 0 loaded, 1 failed to load, 2 reward earned.
  public static void report(int event) {
    switch (event) {
      case 0:
        BrimletOnRewardADLoaded();
        break;
      case 1:
        BrimletOnRewardAdFailedToLoad();
        break;
      case 2:
        BrimletOnUserEarnedReward();
        break;
      default:
        throw new IllegalArgumentException("event " + event);
    }
  }
}
