// Android entry: the platform loads the game library and this hook creates the one
// application object (a second load replaces the first object).
#include <android/log.h>
#include <jni.h>

#include <memory>

#include "app/game_app.h"
#include "common/globals.h"
#include "engine/native/jni/jni_bridge.h"

namespace {
std::unique_ptr<eng::Application> theApp;
}

extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
  __android_log_print(ANDROID_LOG_DEBUG, "mallday", "library loaded, creating the game");
  // The ad bridge reaches the platform's ad service over this VM.
  eng::Native::set(std::make_unique<eng::JniBridge>(vm));
  theApp.reset();
  theApp = std::make_unique<Game_App>();
  registerGlobals();
  return JNI_VERSION_1_4;
}
