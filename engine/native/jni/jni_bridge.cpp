#include "engine/native/jni/jni_bridge.h"

namespace eng {

namespace {

// The number of int parameters of a "(I...I)V" signature, or -1 for any other form.
int intParams(const std::string& sig) {
  if (sig.size() < 3 || sig.front() != '(' || sig.compare(sig.size() - 2, 2, ")V") != 0) return -1;
  for (size_t i = 1; i + 2 < sig.size(); ++i)
    if (sig[i] != 'I') return -1;
  return static_cast<int>(sig.size()) - 3;
}

// Clears a pending Java exception; true if there was one.
bool clearException(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

// A local class reference, released when it goes out of scope.
class LocalClass {
 public:
  LocalClass(JNIEnv* env, const std::string& name) : env_(env), cls_(env->FindClass(name.c_str())) {
    if (!cls_) clearException(env_);  // NoClassDefFoundError
  }
  ~LocalClass() {
    if (cls_) env_->DeleteLocalRef(cls_);
  }
  LocalClass(const LocalClass&) = delete;
  LocalClass& operator=(const LocalClass&) = delete;

  // Null when the class or the method is missing (the NoSuchMethodError is cleared).
  jmethodID staticMethod(const std::string& method, const std::string& sig) const {
    if (!cls_) return nullptr;
    jmethodID id = env_->GetStaticMethodID(cls_, method.c_str(), sig.c_str());
    if (!id) clearException(env_);
    return id;
  }
  jclass get() const { return cls_; }

 private:
  JNIEnv* env_;
  jclass cls_;
};

}  // namespace

JNIEnv* JniBridge::env() const {
  if (!vm_) return nullptr;
  void* env = nullptr;
  if (vm_->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) return nullptr;
  return static_cast<JNIEnv*>(env);
}

bool JniBridge::callVoid(const std::string& cls, const std::string& method, const std::string& sig,
                         const std::vector<int32_t>& args) {
  // Calling with fewer arguments than the method takes would read garbage.
  if (intParams(sig) != static_cast<int>(args.size())) return false;
  JNIEnv* e = env();
  if (!e) return false;
  LocalClass c(e, cls);
  jmethodID id = c.staticMethod(method, sig);
  if (!id) return false;
  std::vector<jvalue> values(args.size());
  for (size_t i = 0; i < args.size(); ++i) values[i].i = args[i];
  e->CallStaticVoidMethodA(c.get(), id, values.data());
  clearException(e);
  return true;
}

std::optional<std::string> JniBridge::callString(const std::string& cls, const std::string& method,
                                                 const std::string& sig) {
  if (sig != "()Ljava/lang/String;") return std::nullopt;
  JNIEnv* e = env();
  if (!e) return std::nullopt;
  LocalClass c(e, cls);
  jmethodID id = c.staticMethod(method, sig);
  if (!id) return std::nullopt;
  auto text = static_cast<jstring>(e->CallStaticObjectMethod(c.get(), id));
  if (clearException(e) || !text) {
    if (text) e->DeleteLocalRef(text);
    return std::nullopt;
  }
  std::optional<std::string> result;
  if (const char* chars = e->GetStringUTFChars(text, nullptr)) {
    result.emplace(chars);
    e->ReleaseStringUTFChars(text, chars);
  } else {
    clearException(e);  // OutOfMemoryError
  }
  e->DeleteLocalRef(text);
  return result;
}

}  // namespace eng
