// Android entry: the platform loads the game library and this hook creates the one
// application object (a second load replaces the first object).
#include <android/log.h>
#include <jni.h>

#include <memory>

#include "app/game_app.h"
#include "common/globals.h"

namespace {
std::unique_ptr<eng::Application> theApp;
}

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM*, void*) {
  __android_log_print(ANDROID_LOG_DEBUG, "mallday", "library loaded, creating the game");
  theApp.reset();
  theApp = std::make_unique<Game_App>();
  registerGlobals();
  return JNI_VERSION_1_4;
}
