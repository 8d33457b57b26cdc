// The rewarded-video events of the platform's ad service. Their names fix the platform
// class that declares them (com.sdk.brimlet.BrimletRewardedAdmob). Each forwards to the
// registered listener, if any, on the calling thread.
#include <jni.h>

#include "ads/brimlet.h"
#include "common/globals.h"

extern "C" {

JNIEXPORT void JNICALL Java_com_sdk_brimlet_BrimletRewardedAdmob_BrimletOnRewardADLoaded(JNIEnv*,
                                                                                         jclass) {
  if (BrimletRewardListener* l = brimletRewardListener) l->onRewardAdLoaded();
}

JNIEXPORT void JNICALL
Java_com_sdk_brimlet_BrimletRewardedAdmob_BrimletOnRewardAdFailedToLoad(JNIEnv*, jclass) {
  if (BrimletRewardListener* l = brimletRewardListener) l->onRewardAdFailedToLoad();
}

JNIEXPORT void JNICALL Java_com_sdk_brimlet_BrimletRewardedAdmob_BrimletOnUserEarnedReward(JNIEnv*,
                                                                                           jclass) {
  if (BrimletRewardListener* l = brimletRewardListener) l->onUserEarnedReward();
}

}  // extern "C"
