/*
 * Starts one Java VM on first use and drives a recording Java class through JNI for the tests. The
 * helpers get the calling thread's environment from env(), look the class up anew, call a static
 * method and release their local references. They pass their calls through finish(), which clears
 * a pending exception so that the next JNI call is allowed. Text the VM prints is gathered in a
 * string guarded by a mutex until takeOutput() empties it. The calling thread must already be
 * attached, as env() does not attach it.
 */
#include "tests/jni/jvm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace jvmtest {

namespace {

constexpr const char* kBridge = "org/mallday/ads/AdBridge";

// The VM may print from threads of its own, so both users of output() hold this lock.
std::mutex outputMutex;
// A static inside a function is built on first use, so the hook never meets a string that is not
// constructed yet.
std::string& output() {
  static std::string text;
  return text;
}

// Everything the VM prints (its -Xcheck:jni warnings among it) is kept for the tests and
// echoed to standard error.
jint JNICALL keepOutput(FILE* stream, const char* format, va_list args) {
  // Formatting uses up a va_list, and args is needed again for the echo at the end.
  va_list copy;
  va_copy(copy, args);
  char buf[1024];
  int n = std::vsnprintf(buf, sizeof buf, format, copy);
  va_end(copy);
  if (n > 0) {
    std::lock_guard<std::mutex> lock(outputMutex);
    // vsnprintf returns the full length even when it cuts the text: for a message of 1500
    // characters n is 1500 but buf holds 1023, and the minimum keeps the append inside it.
    output().append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
  }
  return std::vfprintf(stream == stdout ? stderr : stream, format, args);
}

JavaVM* create() {
  // The option only points into this string, so it has to live until JNI_CreateJavaVM has
  // returned.
  std::string classPath = std::string("-Djava.class.path=") + MALLDAY_JNI_CLASSES;
  std::vector<JavaVMOption> options(5);
  options[0].optionString = classPath.data();
  options[1].optionString = const_cast<char*>("-Xcheck:jni");  // warns of JNI misuse
  options[2].optionString = const_cast<char*>("vfprintf");
  options[2].extraInfo = reinterpret_cast<void*>(&keepOutput);
  // A small VM: the tests run side by side, each in a process of its own.
  options[3].optionString = const_cast<char*>("-Xmx64m");
  options[4].optionString = const_cast<char*>("-XX:+UseSerialGC");
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(options.size());
  args.options = options.data();
  // An option the VM does not know makes creation fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  // The thread that creates the VM is attached to it from then on. The env is not kept, because it
  // is valid for this thread only and env() asks for it each time.
  if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args) != JNI_OK) return nullptr;
  return vm;
}

// Returns a local reference that the caller must delete, or null after reporting the failure with
// no exception left pending.
jclass bridgeClass(JNIEnv* e) {
  jclass c = e->FindClass(kBridge);
  if (!c) {
    e->ExceptionDescribe();
    e->ExceptionClear();
    ADD_FAILURE() << "test class " << kBridge << " not on the class path";
  }
  return c;
}

// True if the call before it threw nothing. Either way no exception is pending afterwards.
bool finish(JNIEnv* e) {
  if (!e->ExceptionCheck()) return true;
  e->ExceptionClear();
  return false;
}

}  // namespace

JavaVM* vm() {
  // Creation is tried once: a null result is kept too, and each later call reports the failure
  // again.
  static JavaVM* created = create();
  if (!created) ADD_FAILURE() << "could not create the Java VM";
  return created;
}

JNIEnv* env() {
  JavaVM* v = vm();
  if (!v) return nullptr;
  void* e = nullptr;
  if (v->GetEnv(&e, JNI_VERSION_1_8) != JNI_OK) {
    ADD_FAILURE() << "this thread is not attached to the VM";
    return nullptr;
  }
  return static_cast<JNIEnv*>(e);
}

std::string takeOutput() {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::string text;
  text.swap(output());
  return text;
}

void reset() {
  JNIEnv* e = env();
  if (!e) return;
  jclass c = bridgeClass(e);
  if (!c) return;
  e->CallStaticVoidMethod(c, e->GetStaticMethodID(c, "reset", "()V"));
  EXPECT_TRUE(finish(e));
  e->DeleteLocalRef(c);
}

void script(const std::string& method, std::optional<std::string> text) {
  JNIEnv* e = env();
  if (!e) return;
  jclass c = bridgeClass(e);
  if (!c) return;
  jstring m = e->NewStringUTF(method.c_str());
  // nullopt becomes a Java null, while an empty string stays a real, empty String.
  jstring t = text ? e->NewStringUTF(text->c_str()) : nullptr;
  e->CallStaticVoidMethod(
      c, e->GetStaticMethodID(c, "script", "(Ljava/lang/String;Ljava/lang/String;)V"), m, t);
  EXPECT_TRUE(finish(e));
  if (t) e->DeleteLocalRef(t);
  e->DeleteLocalRef(m);
  e->DeleteLocalRef(c);
}

std::string takeCalls() {
  JNIEnv* e = env();
  if (!e) return "";
  jclass c = bridgeClass(e);
  if (!c) return "";
  auto s = static_cast<jstring>(
      e->CallStaticObjectMethod(c, e->GetStaticMethodID(c, "takeCalls", "()Ljava/lang/String;")));
  // Clears an exception before the string functions below, which may not be called while one is
  // pending.
  EXPECT_TRUE(finish(e));
  std::string out;
  if (s) {
    const char* chars = e->GetStringUTFChars(s, nullptr);
    // Copied before the release, after which chars is no longer valid.
    out = chars;
    e->ReleaseStringUTFChars(s, chars);
    e->DeleteLocalRef(s);
  }
  e->DeleteLocalRef(c);
  return out;
}

namespace {
// Arg goes through JNI's variadic call unchanged, so it has to be a JNI type such as jint or
// jstring that matches sig.
template <typename Arg>
bool callStaticWith(const char* cls, const char* method, const char* sig, Arg arg) {
  JNIEnv* e = env();
  if (!e) return false;
  jclass c = e->FindClass(cls);
  if (!c) {
    finish(e);
    return false;
  }
  jmethodID id = e->GetStaticMethodID(c, method, sig);
  bool ok = false;
  if (id) {
    e->CallStaticVoidMethod(c, id, arg);
    ok = finish(e);
  } else {
    // A failed lookup leaves a Java error pending. It is cleared, and ok stays false.
    finish(e);
  }
  e->DeleteLocalRef(c);
  return ok;
}
}  // namespace

bool callStatic(const char* cls, const char* method, const char* sig, jint arg) {
  return callStaticWith(cls, method, sig, arg);
}

bool callStatic(const char* cls, const char* method, const char* sig, const std::string& arg) {
  JNIEnv* e = env();
  if (!e) return false;
  // The template needs a Java string, so it is made here and released after the call. sig must
  // then take a String.
  jstring s = e->NewStringUTF(arg.c_str());
  bool ok = callStaticWith(cls, method, sig, s);
  e->DeleteLocalRef(s);
  return ok;
}

}  // namespace jvmtest
