// One Java VM for the whole test binary (a process can create only one), with the test
// classes of tests/jni/java on its class path.
#pragma once
#include <jni.h>

#include <optional>
#include <string>

namespace jvmtest {

// Creates the VM on first use; fails the current test (and returns null) when it cannot.
JavaVM* vm();
JNIEnv* env();

// What the VM printed since the last take (-Xcheck:jni warnings start with "WARNING").
std::string takeOutput();

// The stand-in ad bridge org.mallday.ads.AdBridge.
void reset();                                                             // no calls, no answers
void script(const std::string& method, std::optional<std::string> text);  // nullopt: null
std::string takeCalls();  // the calls since the last take, one "method sig args" a line

// Calls a static void (I)V method of a test class and clears what it throws; false if it
// threw or is missing.
bool callStatic(const char* cls, const char* method, const char* sig, jint arg);
bool callStatic(const char* cls, const char* method, const char* sig, const std::string& arg);

}  // namespace jvmtest
