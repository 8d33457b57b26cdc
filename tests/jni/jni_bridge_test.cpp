// The JNI backend of the native bridge against a real Java VM.
#include "engine/native/jni/jni_bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/jni/jvm.h"

namespace {

// Written with slashes, the form JNI's FindClass takes, not with the dots of Java source.
constexpr const char* kBridge = "org/mallday/ads/AdBridge";
// The signature of a method that takes nothing and returns a String. The Java side records it with
// each call, so it shows up in the expected call lines too.
constexpr const char* kText = "()Ljava/lang/String;";

class JniBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test goes on to use a null VM.
    ASSERT_NE(jvmtest::vm(), nullptr);
    jvmtest::reset();
    // Taken after reset() so that everything printed up to here is dropped and the warning check
    // in TearDown judges this test alone.
    jvmtest::takeOutput();
  }
  // Every call leaves the thread without a pending Java exception, and the VM's JNI checks
  // found nothing to warn about.
  void TearDown() override {
    if (JNIEnv* e = jvmtest::env()) {
      EXPECT_FALSE(e->ExceptionCheck());
      // Clears the exception even when the check above failed, so that it cannot spill into the
      // next test on this thread.
      e->ExceptionClear();
    }
    EXPECT_EQ(jvmtest::takeOutput().find("WARNING"), std::string::npos);
  }
  // Members are built before SetUp runs, so when nothing has asked for the VM yet, it is created
  // here.
  eng::JniBridge bridge{jvmtest::vm()};
};

// One call and its expected outcome. The two expectations are separate because a method that
// throws still counts as found and is still recorded, while a failed lookup gives false and an
// empty record.
struct VoidCase {
  const char* what;
  const char* cls;
  const char* method;
  const char* sig;
  std::vector<int32_t> args;
  bool found;
  const char* calls;  // as the Java side recorded them
};

TEST_F(JniBridgeTest, VoidCallsReachTheMethodOfThatNameAndSignature) {
  // The lowest int is spelled -2147483647 - 1 because 2147483648 does not fit a 32-bit int before
  // the minus applies.
  const VoidCase cases[] = {
      {"no arguments", kBridge, "bannerAdTop", "()V", {}, true, "bannerAdTop ()V"},
      {"one int", kBridge, "showRectangleBanner", "(I)V", {4}, true, "showRectangleBanner (I)V 4"},
      {"four ints, in order, full range",
       kBridge,
       "showIconAd",
       "(IIII)V",
       {1, -2, 2147483647, -2147483647 - 1},
       true,
       "showIconAd (IIII)V 1 -2 2147483647 -2147483648"},
      {"three ints", kBridge, "sum", "(III)V", {7, 8, 9}, true, "sum (III)V 7 8 9"},
      {"missing method", kBridge, "noSuchMethod", "()V", {}, false, ""},
      {"name right, signature wrong", kBridge, "bannerAdTop", "(I)V", {1}, false, ""},
      {"missing class", "org/mallday/ads/NoSuchBridge", "bannerAdTop", "()V", {}, false, ""},
      {"fewer arguments than the signature", kBridge, "showIconAd", "(IIII)V", {1, 2}, false, ""},
      {"more arguments than the signature", kBridge, "bannerAdTop", "()V", {1}, false, ""},
      {"a signature that is not ints", kBridge, "showRectangleBanner", "(J)V", {4}, false, ""},
      {"a method that returns something", kBridge, "notText", "()I", {}, false, ""},
      {"the method throws: found, exception cleared",
       kBridge,
       "fails",
       "()V",
       {},
       true,
       "fails ()V"},
  };
  for (const VoidCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(bridge.callVoid(c.cls, c.method, c.sig, c.args), c.found);
    // Must come before takeCalls(), which makes JNI calls of its own and clears a pending
    // exception, hiding what the bridge left behind.
    EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
    // Compares the whole record, so an extra call fails as well. Taking it also empties it for the
    // next row.
    EXPECT_EQ(jvmtest::takeCalls(), c.calls);
  }
}

// A nullopt result stands for a Java null as well as for a failed call. The recorded calls tell
// them apart: the null row has its method recorded, the missing method has nothing.
struct TextCase {
  const char* what;
  const char* method;
  const char* sig;
  std::optional<std::string> scripted;
  std::optional<std::string> result;
  const char* calls;
};

TEST_F(JniBridgeTest, TextCallsReturnTheJavaString) {
  const TextCase cases[] = {
      {"a number", "bannerHeight", kText, "90", "90", "bannerHeight ()Ljava/lang/String;"},
      {"empty text", "bannerHeight", kText, "", "", "bannerHeight ()Ljava/lang/String;"},
      {"null is no text", "bannerHeight", kText, std::nullopt, std::nullopt,
       "bannerHeight ()Ljava/lang/String;"},
      {"non-ASCII text arrives as UTF-8", "isIconLoaded", kText,
       "gr\xc3\xb6\xc3\x9f"
       "e \xe2\x9c\x93",
       "gr\xc3\xb6\xc3\x9f"
       "e \xe2\x9c\x93",
       "isIconLoaded ()Ljava/lang/String;"},
      {"the method throws", "failsText", kText, "x", std::nullopt,
       "failsText ()Ljava/lang/String;"},
      {"missing method", "noSuchText", kText, "x", std::nullopt, ""},
      {"void method of that name", "bannerAdTop", kText, "x", std::nullopt, ""},
      {"a signature that is not text", "notText", "()I", "x", std::nullopt, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The failing rows script "x", so their nullopt cannot come from a null answer on the Java
    // side.
    jvmtest::script(c.method, c.scripted);
    EXPECT_EQ(bridge.callString(kBridge, c.method, c.sig), c.result);
    EXPECT_FALSE(jvmtest::env()->ExceptionCheck());
    EXPECT_EQ(jvmtest::takeCalls(), c.calls);
  }
}

TEST_F(JniBridgeTest, ManyCallsInOneNativeFrameStayWithinTheLocalReferenceTable) {
  // Every class and string reference is released: without that, a native frame that makes
  // many calls (this loop) fills the local reference table.
  JNIEnv* e = jvmtest::env();
  // The frame guarantees room for only 16 local references. One reference left behind per round
  // would make 20000, and -Xcheck:jni warns when the capacity is exceeded, which TearDown turns
  // into a failure.
  ASSERT_EQ(e->PushLocalFrame(16), 0);
  jvmtest::script("bannerHeight", "90");
  for (int i = 0; i < 20000; ++i) {
    bridge.callVoid(kBridge, "noSuchMethod", "()V", {});
    bridge.callString(kBridge, "bannerHeight", kText);
  }
  e->PopLocalFrame(nullptr);
  // Drops the calls recorded by the loop, so the last check sees just the one call that follows.
  jvmtest::reset();
  EXPECT_TRUE(bridge.callVoid(kBridge, "bannerAdTop", "()V", {}));
  EXPECT_EQ(jvmtest::takeCalls(), "bannerAdTop ()V");
}

TEST_F(JniBridgeTest, ThreadUnknownToTheVmCallsNothing) {
  // Both start as the opposite of what is expected, so the test passes only if the calls on the
  // thread really answered false and nullopt.
  bool found = true;
  std::optional<std::string> text = "unset";
  std::thread t([&] {
    found = bridge.callVoid(kBridge, "bannerAdTop", "()V", {});
    text = bridge.callString(kBridge, "bannerHeight", kText);
  });
  // The join makes the results safe to read here. The record is taken on this thread because env()
  // fails on one that is not attached.
  t.join();
  EXPECT_FALSE(found);
  EXPECT_EQ(text, std::nullopt);
  EXPECT_EQ(jvmtest::takeCalls(), "");
}

// A plain TEST without the fixture, so the case itself needs no Java VM.
TEST(JniBridgeNoVm, WithoutAVmNothingIsCalled) {
  eng::JniBridge none(nullptr);
  EXPECT_FALSE(none.callVoid(kBridge, "bannerAdTop", "()V", {}));
  EXPECT_EQ(none.callString(kBridge, "bannerHeight", kText), std::nullopt);
}

}  // namespace
