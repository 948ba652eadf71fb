#include "engine/jni/Java.h"

#include <dlfcn.h>
#include <jni.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace engine::jni {

namespace detail {
extern const unsigned char kNativeInvocationHandlerClass[];
extern const std::size_t kNativeInvocationHandlerClassSize;

struct GlobalRef {
  jobject ref = nullptr;
  explicit GlobalRef(jobject r) : ref(r) {}
  ~GlobalRef();
  GlobalRef(const GlobalRef&) = delete;
  GlobalRef& operator=(const GlobalRef&) = delete;
};
}  // namespace detail

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_8;
constexpr jint kStatic = 0x0008;  // java.lang.reflect.Modifier.STATIC

// The VM and what every call needs of it, filled once at creation.
struct Vm {
  std::mutex mutex;
  JavaVM* vm = nullptr;
  std::string failure;  // set when creating the VM itself failed: it cannot be tried again

  jclass classClass, methodClass, stringClass, integerClass, throwableClass, proxyClass,
      handlerClass, runtimeExceptionClass, objectClass;
  jmethodID getMethods, getName, isInstance, isPrimitive, isAssignableFrom, isInterface,
      getClassLoader, forName, methodName, getParameterTypes, getReturnType, getModifiers, valueOf,
      stringFromBytes, getBytes, integerValueOf, intValue, newProxyInstance, handlerNew;
  jobject systemLoader, utf8;
};

Vm& vmState() {
  static Vm* vm = new Vm();  // never destroyed, as the VM itself
  return *vm;
}

Settings& settingsState() {
  static Settings s;
  return s;
}

// Detaches a thread that we attached when it ends.
struct Attachment {
  bool attached = false;
  ~Attachment() {
    if (attached) vmState().vm->DetachCurrentThread();
  }
};
thread_local Attachment tAttachment;

JNIEnv* Env() {
  EnsureVm();
  JavaVM* vm = vmState().vm;
  void* env = nullptr;
  const jint got = vm->GetEnv(&env, kJniVersion);
  if (got == JNI_OK) return static_cast<JNIEnv*>(env);
  if (got != JNI_EDETACHED)
    throw JavaError("Java: GetEnv failed (code " + std::to_string(got) + ")");
  if (vm->AttachCurrentThreadAsDaemon(&env, nullptr) != JNI_OK)
    throw JavaError("Java: this thread cannot be attached to the VM");
  tAttachment.attached = true;
  return static_cast<JNIEnv*>(env);
}

// Every call runs in its own local frame, so threads that stay attached (the main thread) never
// collect local references.
struct LocalFrame {
  JNIEnv* env;
  explicit LocalFrame(JNIEnv* e, jint capacity = 32) : env(e) {
    if (env->PushLocalFrame(capacity) != 0) {
      env->ExceptionClear();
      throw JavaError("Java: out of memory for local references");
    }
  }
  ~LocalFrame() { env->PopLocalFrame(nullptr); }
};

std::string ToUtf8(JNIEnv* env, jstring s);

// A pending exception becomes a JavaError with its toString().
void Check(JNIEnv* env) {
  if (!env->ExceptionCheck()) return;
  jthrowable t = env->ExceptionOccurred();
  env->ExceptionClear();
  const Vm& v = vmState();
  auto text = static_cast<jstring>(env->CallStaticObjectMethod(v.stringClass, v.valueOf, t));
  std::string message = "Java exception";
  if (env->ExceptionCheck()) env->ExceptionClear();
  else if (text) message = ToUtf8(env, text);
  env->DeleteLocalRef(t);
  if (text) env->DeleteLocalRef(text);
  throw JavaError(message);
}

std::string ToUtf8(JNIEnv* env, jstring s) {
  if (!s) return {};
  const Vm& v = vmState();
  auto bytes = static_cast<jbyteArray>(env->CallObjectMethod(s, v.getBytes, v.utf8));
  Check(env);
  const jsize n = env->GetArrayLength(bytes);
  std::string out(static_cast<size_t>(n), '\0');
  env->GetByteArrayRegion(bytes, 0, n, reinterpret_cast<jbyte*>(out.data()));
  env->DeleteLocalRef(bytes);
  return out;
}

// java.lang.String from UTF-8 (NewStringUTF would read modified UTF-8 and break characters
// outside the basic plane).
jstring FromUtf8(JNIEnv* env, std::string_view text) {
  const Vm& v = vmState();
  jbyteArray bytes = env->NewByteArray(static_cast<jsize>(text.size()));
  Check(env);
  env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(text.size()),
                          reinterpret_cast<const jbyte*>(text.data()));
  auto s = static_cast<jstring>(env->NewObject(v.stringClass, v.stringFromBytes, bytes, v.utf8));
  env->DeleteLocalRef(bytes);
  Check(env);
  return s;
}

Object Wrap(JNIEnv* env, jobject local) {
  Object o;
  if (local) o.ref_ = std::make_shared<detail::GlobalRef>(env->NewGlobalRef(local));
  return o;
}

jobject Raw(const Object& o) { return o.ref_ ? o.ref_->ref : nullptr; }

std::string ClassName(JNIEnv* env, jclass c) {
  auto name = static_cast<jstring>(env->CallObjectMethod(c, vmState().getName));
  Check(env);
  return ToUtf8(env, name);
}

// A Java reference (String, Integer, other) as a Value.
Value FromJava(JNIEnv* env, jobject o, bool unboxIntegers) {
  if (!o) return std::monostate{};
  const Vm& v = vmState();
  if (env->IsInstanceOf(o, v.stringClass)) return ToUtf8(env, static_cast<jstring>(o));
  if (unboxIntegers && env->IsInstanceOf(o, v.integerClass)) {
    const jint i = env->CallIntMethod(o, v.intValue);
    Check(env);
    return static_cast<int32_t>(i);
  }
  return Wrap(env, o);
}

// A Value as a Java reference (a local reference; ints boxed).
jobject ToJava(JNIEnv* env, const Value& value) {
  const Vm& v = vmState();
  if (const auto* i = std::get_if<int32_t>(&value)) {
    jobject boxed = env->CallStaticObjectMethod(v.integerClass, v.integerValueOf, *i);
    Check(env);
    return boxed;
  }
  if (const auto* s = std::get_if<std::string>(&value)) return FromUtf8(env, *s);
  if (const auto* o = std::get_if<Object>(&value))
    return Raw(*o) ? env->NewLocalRef(Raw(*o)) : nullptr;
  return nullptr;
}

bool Primitive(JNIEnv* env, jclass c) {
  const bool p = env->CallBooleanMethod(c, vmState().isPrimitive);
  Check(env);
  return p;
}

// Whether a parameter of type `param` takes the value, and the jvalue that passes it.
bool Fits(JNIEnv* env, jclass param, const Value& value, jvalue& out) {
  const Vm& v = vmState();
  if (std::holds_alternative<std::monostate>(value)) {
    out.l = nullptr;
    return !Primitive(env, param);
  }
  if (const auto* i = std::get_if<int32_t>(&value)) {
    if (Primitive(env, param)) {
      const std::string name = ClassName(env, param);
      if (name == "int") out.i = *i;
      else if (name == "long") out.j = *i;
      else return false;
      return true;
    }
    const bool boxed = env->CallBooleanMethod(param, v.isAssignableFrom, v.integerClass);
    Check(env);
    if (boxed) out.l = ToJava(env, value);
    return boxed;
  }
  if (std::holds_alternative<std::string>(value)) {
    const bool fits = env->CallBooleanMethod(param, v.isAssignableFrom, v.stringClass);
    Check(env);
    if (fits) out.l = ToJava(env, value);
    return fits;
  }
  const jobject o = Raw(std::get<Object>(value));
  const bool fits = env->CallBooleanMethod(param, v.isInstance, o);
  Check(env);
  out.l = o;
  return fits;
}

// Finds the method by name and arguments and calls it on `target` (null: a static method of `c`).
Value Invoke(JNIEnv* env, jclass c, jobject target, std::string_view name,
             std::span<const Value> args) {
  const Vm& v = vmState();
  auto methods = static_cast<jobjectArray>(env->CallObjectMethod(c, v.getMethods));
  Check(env);
  const jsize count = env->GetArrayLength(methods);
  std::vector<jvalue> values(args.size());
  for (jsize m = 0; m < count; ++m) {
    LocalFrame frame(env, 16 + static_cast<jint>(args.size()) * 2);
    jobject method = env->GetObjectArrayElement(methods, m);
    if (ToUtf8(env, static_cast<jstring>(env->CallObjectMethod(method, v.methodName))) != name)
      continue;
    const jint modifiers = env->CallIntMethod(method, v.getModifiers);
    Check(env);
    if (((modifiers & kStatic) != 0) != (target == nullptr)) continue;
    auto params = static_cast<jobjectArray>(env->CallObjectMethod(method, v.getParameterTypes));
    Check(env);
    if (env->GetArrayLength(params) != static_cast<jsize>(args.size())) continue;
    bool fits = true;
    for (size_t a = 0; fits && a < args.size(); ++a)
      fits =
          Fits(env, static_cast<jclass>(env->GetObjectArrayElement(params, static_cast<jsize>(a))),
               args[a], values[a]);
    if (!fits) continue;
    auto returnType = static_cast<jclass>(env->CallObjectMethod(method, v.getReturnType));
    Check(env);
    const jmethodID id = env->FromReflectedMethod(method);
    const jvalue* argv = values.data();
    if (Primitive(env, returnType)) {
      const std::string type = ClassName(env, returnType);
      int64_t result = 0;
      if (type == "void") {
        target ? env->CallVoidMethodA(target, id, argv) : env->CallStaticVoidMethodA(c, id, argv);
        Check(env);
        return std::monostate{};
      } else if (type == "int") {
        result =
            target ? env->CallIntMethodA(target, id, argv) : env->CallStaticIntMethodA(c, id, argv);
      } else if (type == "boolean") {
        result = target ? env->CallBooleanMethodA(target, id, argv)
                        : env->CallStaticBooleanMethodA(c, id, argv);
      } else if (type == "short") {
        result = target ? env->CallShortMethodA(target, id, argv)
                        : env->CallStaticShortMethodA(c, id, argv);
      } else if (type == "byte") {
        result = target ? env->CallByteMethodA(target, id, argv)
                        : env->CallStaticByteMethodA(c, id, argv);
      } else if (type == "char") {
        result = target ? env->CallCharMethodA(target, id, argv)
                        : env->CallStaticCharMethodA(c, id, argv);
      } else {
        throw JavaError("Java: " + std::string(name) + " returns " + type +
                        ", which the bridge does not read");
      }
      Check(env);
      return static_cast<int32_t>(result);
    }
    jobject result = target ? env->CallObjectMethodA(target, id, argv)
                            : env->CallStaticObjectMethodA(c, id, argv);
    Check(env);
    return FromJava(env, result, false);
  }
  throw JavaError("Java: " + ClassName(env, c) + " has no " + (target ? "" : "static ") +
                  "method " + std::string(name) + " that takes " + std::to_string(args.size()) +
                  " such argument(s)");
}

// The handlers of live Proxy objects, by id.
struct Proxies {
  std::mutex mutex;
  std::unordered_map<int64_t, std::shared_ptr<Proxy::Handler>> handlers;
  std::atomic<int64_t> next{1};
};
Proxies& proxies() {
  static Proxies* p = new Proxies();  // Java threads may call after static destruction began
  return *p;
}

jobject JNICALL Invoke0(JNIEnv* env, jclass, jlong id, jstring method, jobjectArray args) {
  std::shared_ptr<Proxy::Handler> handler;
  {
    std::lock_guard lock(proxies().mutex);
    if (auto it = proxies().handlers.find(id); it != proxies().handlers.end()) handler = it->second;
  }
  if (!handler) return nullptr;
  try {
    const std::string name = ToUtf8(env, method);
    std::vector<Value> values;
    const jsize n = args ? env->GetArrayLength(args) : 0;
    for (jsize i = 0; i < n; ++i) {
      jobject a = env->GetObjectArrayElement(args, i);
      values.push_back(FromJava(env, a, true));
      if (a) env->DeleteLocalRef(a);
    }
    return ToJava(env, (*handler)(name, std::move(values)));
  } catch (const std::exception& e) {
    if (!env->ExceptionCheck()) env->ThrowNew(vmState().runtimeExceptionClass, e.what());
  } catch (...) {
    if (!env->ExceptionCheck())
      env->ThrowNew(vmState().runtimeExceptionClass, "native handler failed");
  }
  return nullptr;
}

jclass GlobalClass(JNIEnv* env, const char* name) {
  jclass local = env->FindClass(name);
  Check(env);
  auto global = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  return global;
}

jmethodID Method(JNIEnv* env, jclass c, const char* name, const char* sig, bool isStatic = false) {
  jmethodID id = isStatic ? env->GetStaticMethodID(c, name, sig) : env->GetMethodID(c, name, sig);
  Check(env);
  return id;
}

// Looks up what every call needs and defines the proxy handler class.
void Prepare(Vm& v, JNIEnv* env) {
  LocalFrame frame(env);
  v.classClass = GlobalClass(env, "java/lang/Class");
  v.methodClass = GlobalClass(env, "java/lang/reflect/Method");
  v.stringClass = GlobalClass(env, "java/lang/String");
  v.integerClass = GlobalClass(env, "java/lang/Integer");
  v.throwableClass = GlobalClass(env, "java/lang/Throwable");
  v.proxyClass = GlobalClass(env, "java/lang/reflect/Proxy");
  v.runtimeExceptionClass = GlobalClass(env, "java/lang/RuntimeException");
  v.objectClass = GlobalClass(env, "java/lang/Object");
  v.valueOf = Method(env, v.stringClass, "valueOf", "(Ljava/lang/Object;)Ljava/lang/String;", true);
  v.stringFromBytes = Method(env, v.stringClass, "<init>", "([BLjava/lang/String;)V");
  v.getBytes = Method(env, v.stringClass, "getBytes", "(Ljava/lang/String;)[B");
  v.utf8 = env->NewGlobalRef(env->NewStringUTF("UTF-8"));
  v.getMethods = Method(env, v.classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
  v.getName = Method(env, v.classClass, "getName", "()Ljava/lang/String;");
  v.isInstance = Method(env, v.classClass, "isInstance", "(Ljava/lang/Object;)Z");
  v.isPrimitive = Method(env, v.classClass, "isPrimitive", "()Z");
  v.isAssignableFrom = Method(env, v.classClass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
  v.isInterface = Method(env, v.classClass, "isInterface", "()Z");
  v.getClassLoader = Method(env, v.classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
  v.forName = Method(env, v.classClass, "forName",
                     "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;", true);
  v.methodName = Method(env, v.methodClass, "getName", "()Ljava/lang/String;");
  v.getParameterTypes = Method(env, v.methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
  v.getReturnType = Method(env, v.methodClass, "getReturnType", "()Ljava/lang/Class;");
  v.getModifiers = Method(env, v.methodClass, "getModifiers", "()I");
  v.integerValueOf = Method(env, v.integerClass, "valueOf", "(I)Ljava/lang/Integer;", true);
  v.intValue = Method(env, v.integerClass, "intValue", "()I");
  v.newProxyInstance = Method(env, v.proxyClass, "newProxyInstance",
                              "(Ljava/lang/ClassLoader;[Ljava/lang/Class;"
                              "Ljava/lang/reflect/InvocationHandler;)Ljava/lang/Object;",
                              true);
  jclass loaderClass = env->FindClass("java/lang/ClassLoader");
  Check(env);
  jobject loader = env->CallStaticObjectMethod(
      loaderClass,
      Method(env, loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;", true));
  Check(env);
  v.systemLoader = env->NewGlobalRef(loader);

  jclass handler =
      env->DefineClass("com/qz/jni/NativeInvocationHandler", loader,
                       reinterpret_cast<const jbyte*>(detail::kNativeInvocationHandlerClass),
                       static_cast<jsize>(detail::kNativeInvocationHandlerClassSize));
  Check(env);
  v.handlerClass = static_cast<jclass>(env->NewGlobalRef(handler));
  v.handlerNew = Method(env, v.handlerClass, "<init>", "(J)V");
  JNINativeMethod natives[] = {
      {const_cast<char*>("invoke0"),
       const_cast<char*>("(JLjava/lang/String;[Ljava/lang/Object;)Ljava/lang/Object;"),
       reinterpret_cast<void*>(&Invoke0)}};
  env->RegisterNatives(v.handlerClass, natives, 1);
  Check(env);
}

}  // namespace

detail::GlobalRef::~GlobalRef() {
  if (!ref) return;
  try {
    Env()->DeleteGlobalRef(ref);
  } catch (...) {
    // A thread that can no longer attach leaves the reference to the VM, which lives on anyway.
  }
}

Settings& settings() { return settingsState(); }

std::string FindLibjvm(const Settings& s) {
  namespace fs = std::filesystem;
  std::string path = s.libjvm, from = "the libjvm setting";
  if (path.empty()) {
    std::string home = s.javaHome;
    from = "the javaHome setting";
    if (home.empty()) {
      if (const char* env = std::getenv("JAVA_HOME")) home = env;
      from = "JAVA_HOME";
    }
    if (home.empty())
      throw JavaError("Java: no Java VM: set JAVA_HOME to a JDK or JRE (or name libjvm.so)");
    path = (fs::path(home) / "lib" / "server" / "libjvm.so").string();
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec))
    throw JavaError("Java: no Java VM: " + path + " (from " + from + ") is not there");
  return path;
}

void EnsureVm() {
  Vm& v = vmState();
  std::lock_guard lock(v.mutex);
  if (v.vm) return;
  if (!v.failure.empty()) throw JavaError(v.failure);
  const Settings s = settingsState();
  const std::string path = FindLibjvm(s);
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!lib) throw JavaError("Java: no Java VM: cannot load " + path + ": " + dlerror());
  using Create = jint(JNICALL*)(JavaVM**, void**, void*);
  using Created = jint(JNICALL*)(JavaVM**, jsize, jsize*);
  auto create = reinterpret_cast<Create>(dlsym(lib, "JNI_CreateJavaVM"));
  auto created = reinterpret_cast<Created>(dlsym(lib, "JNI_GetCreatedJavaVMs"));
  if (!create || !created)
    throw JavaError("Java: no Java VM: " + path + " has no JNI entry points");

  JavaVM* vm = nullptr;
  jsize count = 0;
  JNIEnv* env = nullptr;
  if (created(&vm, 1, &count) == JNI_OK && count == 1) {
    void* e = nullptr;
    if (vm->GetEnv(&e, kJniVersion) == JNI_EDETACHED) {
      vm->AttachCurrentThreadAsDaemon(&e, nullptr);
      tAttachment.attached = true;
    }
    env = static_cast<JNIEnv*>(e);
  } else {
    // -Xrs: the VM leaves SIGINT, SIGTERM and SIGQUIT to the program.
    std::vector<std::string> texts = {"-Xrs", "-Djava.class.path=" + s.classPath};
    texts.insert(texts.end(), s.options.begin(), s.options.end());
    std::vector<JavaVMOption> options(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) options[i].optionString = texts[i].data();
    JavaVMInitArgs init{};
    init.version = kJniVersion;
    init.nOptions = static_cast<jint>(options.size());
    init.options = options.data();
    init.ignoreUnrecognized = JNI_FALSE;
    void* e = nullptr;
    const jint rc = create(&vm, &e, &init);
    if (rc != JNI_OK) {
      v.failure = "Java: no Java VM: JNI_CreateJavaVM failed (code " + std::to_string(rc) + ")";
      throw JavaError(v.failure);
    }
    env = static_cast<JNIEnv*>(e);
  }
  try {
    Prepare(v, env);
  } catch (const JavaError& e) {
    v.failure = std::string("Java: the VM could not be prepared: ") + e.what();
    throw JavaError(v.failure);
  }
  v.vm = vm;
}

bool VmCreated() {
  Vm& v = vmState();
  std::lock_guard lock(v.mutex);
  return v.vm != nullptr;
}

std::string Object::className() const {
  if (!ref_) return {};
  JNIEnv* env = Env();
  LocalFrame frame(env);
  jclass c = env->GetObjectClass(ref_->ref);
  return ClassName(env, c);
}

std::string Object::ToString() const {
  JNIEnv* env = Env();
  LocalFrame frame(env);
  auto s = static_cast<jstring>(
      env->CallStaticObjectMethod(vmState().stringClass, vmState().valueOf, Raw(*this)));
  Check(env);
  return ToUtf8(env, s);
}

bool operator==(const Object& a, const Object& b) {
  if (!a.ref_ || !b.ref_) return !a.ref_ && !b.ref_;
  return Env()->IsSameObject(a.ref_->ref, b.ref_->ref);
}

Class Class::Find(std::string_view name) {
  EnsureVm();
  return Load(name, vmState().systemLoader);
}

Class Class::Load(std::string_view name, void* loader) {
  JNIEnv* env = Env();
  LocalFrame frame(env);
  const Vm& v = vmState();
  jstring text = FromUtf8(env, name);
  jobject c = env->CallStaticObjectMethod(v.classClass, v.forName, text, JNI_TRUE,
                                          static_cast<jobject>(loader));
  try {
    Check(env);
  } catch (const JavaError& e) {
    throw JavaError("Java: class " + std::string(name) + " not found (" + e.what() + ")");
  }
  Class out;
  out.name_ = std::string(name);
  out.class_ = Wrap(env, c);
  return out;
}

namespace {
// A URLClassLoader over the class path's entries, one per class path.
jobject LoaderFor(JNIEnv* env, std::string_view classPath) {
  static std::mutex mutex;
  static auto* loaders = new std::unordered_map<std::string, jobject>();
  std::lock_guard lock(mutex);
  if (auto it = loaders->find(std::string(classPath)); it != loaders->end()) return it->second;
  LocalFrame frame(env, 64);
  jclass fileClass = env->FindClass("java/io/File");
  jclass uriClass = env->FindClass("java/net/URI");
  jclass urlClass = env->FindClass("java/net/URL");
  jclass loaderClass = env->FindClass("java/net/URLClassLoader");
  Check(env);
  const jmethodID fileNew = Method(env, fileClass, "<init>", "(Ljava/lang/String;)V");
  const jmethodID toUri = Method(env, fileClass, "toURI", "()Ljava/net/URI;");
  const jmethodID toUrl = Method(env, uriClass, "toURL", "()Ljava/net/URL;");
  const jmethodID loaderNew =
      Method(env, loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
  std::vector<std::string> entries;
  for (size_t start = 0; start <= classPath.size();) {
    const size_t end = std::min(classPath.find(':', start), classPath.size());
    if (end > start) entries.emplace_back(classPath.substr(start, end - start));
    start = end + 1;
  }
  jobjectArray urls = env->NewObjectArray(static_cast<jsize>(entries.size()), urlClass, nullptr);
  Check(env);
  for (size_t i = 0; i < entries.size(); ++i) {
    jobject file = env->NewObject(fileClass, fileNew, FromUtf8(env, entries[i]));
    Check(env);
    jobject uri = env->CallObjectMethod(file, toUri);
    Check(env);
    jobject url = env->CallObjectMethod(uri, toUrl);
    Check(env);
    env->SetObjectArrayElement(urls, static_cast<jsize>(i), url);
  }
  jobject loader = env->NewObject(loaderClass, loaderNew, urls, vmState().systemLoader);
  Check(env);
  return (*loaders)[std::string(classPath)] = env->NewGlobalRef(loader);
}

}  // namespace

Class Class::Find(std::string_view name, std::string_view classPath) {
  JNIEnv* env = Env();
  return Load(name, LoaderFor(env, classPath));
}

Value Class::CallStatic(std::string_view method, std::span<const Value> args) const {
  JNIEnv* env = Env();
  LocalFrame frame(env);
  return Invoke(env, static_cast<jclass>(Raw(class_)), nullptr, method, args);
}

Value Call(const Object& target, std::string_view method, std::span<const Value> args) {
  if (!target) throw JavaError("Java: " + std::string(method) + " called on null");
  JNIEnv* env = Env();
  LocalFrame frame(env);
  jclass c = env->GetObjectClass(Raw(target));
  return Invoke(env, c, Raw(target), method, args);
}

Proxy::Proxy(std::string_view interfaceName, Handler handler)
    : Proxy(Class::Find(interfaceName), std::move(handler)) {}

Proxy::Proxy(const Class& iface, Handler handler) {
  const std::string& interfaceName = iface.name();
  JNIEnv* env = Env();
  LocalFrame frame(env);
  const Vm& v = vmState();
  auto c = static_cast<jclass>(Raw(iface.object()));
  const bool isInterface = env->CallBooleanMethod(c, v.isInterface);
  Check(env);
  if (!isInterface) throw JavaError("Java: " + std::string(interfaceName) + " is not an interface");
  id_ = proxies().next++;
  jobject h = env->NewObject(v.handlerClass, v.handlerNew, static_cast<jlong>(id_));
  Check(env);
  jobjectArray interfaces = env->NewObjectArray(1, v.classClass, c);
  Check(env);
  jobject loader = env->CallObjectMethod(c, v.getClassLoader);
  Check(env);
  jobject proxy = env->CallStaticObjectMethod(v.proxyClass, v.newProxyInstance,
                                              loader ? loader : v.systemLoader, interfaces, h);
  Check(env);
  {
    std::lock_guard lock(proxies().mutex);
    proxies().handlers[id_] = std::make_shared<Handler>(std::move(handler));
  }
  object_ = Wrap(env, proxy);
}

Proxy::~Proxy() {
  std::shared_ptr<Handler> handler;
  std::lock_guard lock(proxies().mutex);
  if (auto it = proxies().handlers.find(id_); it != proxies().handlers.end()) {
    handler = std::move(it->second);
    proxies().handlers.erase(it);
  }
}

}  // namespace engine::jni
