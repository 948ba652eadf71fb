#pragma once
// engine::jni: a Java VM embedded in the process, reached through JNI, for platform code written
// in Java (the desktop stand-in of the phone's platform SDK).
//
// - The VM: one per process, created on the first call that needs it and never destroyed (a JVM
//   cannot be created again once it has gone). `libjvm.so` is opened with dlopen, never linked, so
//   programs start where no Java is installed: from settings().libjvm, else
//   settings().javaHome + "/lib/server/libjvm.so", else $JAVA_HOME's. Settings are read once, at
//   creation; later changes have no effect. No VM to be had: the call throws JavaError saying
//   why, and so does every later one (the failure is remembered).
// - Threads: any thread may call; a thread that is not a Java thread is attached as a daemon on
//   its first call and detached when it ends.
// - Values: a call takes and gives `Value`s: null, a 32-bit int, a string (UTF-8 here, a
//   java.lang.String there) or an Object (a global reference, released when the last copy goes).
//   Java's boolean, byte, short and char results read as ints; boxed numbers stay Objects.
// - Methods are found by name through reflection, among the public methods of the class (and its
//   supers) with that many parameters whose types take the arguments: null fits any reference
//   type, an int fits int, long, Integer, Number or Object, a string fits String, CharSequence or
//   Object, an Object fits any type it is an instance of. The first that fits is called; none:
//   JavaError naming the method and the class.
// - Exceptions: a Java exception pending after a call is cleared and thrown as JavaError, whose
//   what() is the exception's toString() ("java.lang.IllegalStateException: message").
// - Proxy: an Object that implements a Java interface by calling a C++ handler, on whatever Java
//   thread calls it. The handler gets the method's name and its arguments as Values (copied: they
//   outlive the call); what it returns goes back to Java (for void methods it is ignored), and an
//   exception it throws becomes a java.lang.RuntimeException with its message. The handler lives
//   as long as the C++ Proxy object; a call after that does nothing and returns null.
//   Implementation: java.lang.reflect.Proxy with an InvocationHandler class of our own
//   (com.qz.jni.NativeInvocationHandler, engine/jni/NativeInvocationHandler.java) whose invoke is
//   a registered native. Its bytecode is compiled at build time and defined into the VM at
//   creation, so no class path has to carry it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine::jni {

class JavaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Settings {
  std::string libjvm;                // full path of libjvm.so (wins over javaHome)
  std::string javaHome;              // a JDK or JRE folder (else $JAVA_HOME)
  std::string classPath;             // -Djava.class.path
  std::vector<std::string> options;  // further VM options ("-Xmx64m", "-Dname=value")
};
// Process-wide, read when the VM is created.
Settings& settings();

// The libjvm.so the VM would be loaded from, by the rules above; throws JavaError when none is
// named or the file is not there.
std::string FindLibjvm(const Settings& s);

// Creates the VM now (if it is not there yet); throws JavaError when it cannot be had.
void EnsureVm();
bool VmCreated();

namespace detail {
struct GlobalRef;  // a JNI global reference, deleted by its last owner
}

class Object {
 public:
  Object() = default;
  explicit operator bool() const { return static_cast<bool>(ref_); }
  // The Java class's name ("java.lang.String"); "" for null.
  std::string className() const;
  // String.valueOf(this).
  std::string ToString() const;
  // Same Java object (IsSameObject).
  friend bool operator==(const Object& a, const Object& b);

  std::shared_ptr<detail::GlobalRef> ref_;
};

using Value = std::variant<std::monostate, int32_t, std::string, Object>;

class Class {
 public:
  // Loads the class by its dotted name through the system class loader (so the class path of the
  // VM's settings); throws JavaError when it is not found.
  static Class Find(std::string_view name);
  // The same through a class loader of `classPath` (entries separated by ':', jars or folders;
  // one loader per distinct class path, kept for the process, asking the system loader first),
  // so a class path can be named after the VM was created.
  static Class Find(std::string_view name, std::string_view classPath);

  const std::string& name() const { return name_; }
  const Object& object() const { return class_; }

  Value CallStatic(std::string_view method, std::span<const Value> args = {}) const;

 private:
  static Class Load(std::string_view name, void* loader);  // a jobject class loader

  std::string name_;
  Object class_;  // the java.lang.Class
};

// Calls the instance method `method` of `target` (which must not be null: JavaError).
Value Call(const Object& target, std::string_view method, std::span<const Value> args = {});

class Proxy {
 public:
  using Handler = std::function<Value(std::string_view method, std::vector<Value> args)>;
  // Throws JavaError when the interface is not found or is not an interface.
  Proxy(std::string_view interfaceName, Handler handler);
  Proxy(const Class& interface, Handler handler);
  ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  const Object& object() const { return object_; }

 private:
  int64_t id_ = 0;
  Object object_;
};

}  // namespace engine::jni
