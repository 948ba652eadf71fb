// engine::jni against the JDK's own classes: calls by name with the argument kinds the bridge
// passes, proxies calling C++, and where the VM is looked for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/jni/Java.h"

namespace {

namespace jni = engine::jni;

// JAVA_HOME is set before EnsureVm(), which looks for the VM through it. SetUp runs for every test
// while the process keeps one VM, so EnsureVm() is called again with the VM already running.
class Java : public testing::Test {
 protected:
  void SetUp() override {
    setenv("JAVA_HOME", QZ_TEST_JAVA_HOME, 1);
    jni::EnsureVm();
  }
};

// Writes a value with its kind, so that one string comparison checks both: the int 42 gives "int
// 42", the string "42" gives "42". An object gives only its class name, and whatever is left gives
// "null".
std::string Text(const jni::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int32_t>(&v)) return "int " + std::to_string(*i);
  if (const auto* o = std::get_if<jni::Object>(&v)) return "object " + o->className();
  return "null";
}

TEST_F(Java, StaticAndInstanceMethodsAreFoundByNameForEachKindOfArgument) {
  const jni::Class integer = jni::Class::Find("java.lang.Integer");
  const jni::Class objects = jni::Class::Find("java.util.Objects");
  // `none` holds one null value and is not an empty list: the methods are looked up with one
  // argument.
  const std::vector<jni::Value> fortyTwo{std::string("42")}, none{jni::Value{}};
  EXPECT_EQ(Text(integer.CallStatic("parseInt", fortyTwo)), "int 42");
  // A Java boolean comes back as an int, 1 for true.
  EXPECT_EQ(Text(objects.CallStatic("isNull", none)), "int 1");   // null fits Object
  EXPECT_EQ(Text(objects.CallStatic("toString", none)), "null");  // a String result
  // valueOf also has an overload that takes a String; the int32_t selects the one for int. The
  // Integer it returns stays an object and is not unboxed, which the intValue call below relies
  // on.
  const jni::Value boxed = integer.CallStatic("valueOf", std::vector<jni::Value>{int32_t{7}});
  EXPECT_EQ(Text(boxed), "object java.lang.Integer");
  EXPECT_EQ(Text(jni::Call(std::get<jni::Object>(boxed), "intValue")), "int 7");
  // A string in, a string out, UTF-8 on both sides.
  EXPECT_EQ(Text(jni::Call(std::get<jni::Object>(objects.CallStatic(
                               "requireNonNull", std::vector<jni::Value>{boxed})),
                           "toString")),
            "7");
}

TEST_F(Java, JavaExceptionsAreClearedAndThrownWithTheirMessage) {
  const jni::Class integer = jni::Class::Find("java.lang.Integer");
  struct Case {
    std::string method;
    std::vector<jni::Value> args;
    std::string message;
  } cases[] = {
      {"parseInt", {std::string("x")}, "java.lang.NumberFormatException: For input string: \"x\""},
      {"parseInt", {}, "has no static method parseInt that takes 0"},
      {"noSuchMethod", {std::string("x")}, "has no static method noSuchMethod"},
  };
  // In the first case parseInt runs and throws in Java. In the other two no method fits, by the
  // number of arguments or by name, and the lookup itself fails. Each message is only a part of
  // the expected text.
  for (const Case& c : cases) {
    try {
      integer.CallStatic(c.method, c.args);
      ADD_FAILURE() << c.method << " did not throw";
    } catch (const jni::JavaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(jni::Class::Find("com.qz.NotThere"), jni::JavaError);
  // A default-constructed Object refers to nothing; calling on it must throw and not reach the VM
  // with a null reference.
  EXPECT_THROW(jni::Call(jni::Object(), "toString"), jni::JavaError);
  // Nothing is left pending: the next call works.
  EXPECT_EQ(Text(integer.CallStatic("parseInt", std::vector<jni::Value>{std::string("5")})),
            "int 5");
}

TEST_F(Java, AProxyCallsItsHandlerAndTurnsItsFailureIntoAJavaException) {
  // Declared before the proxy, whose handler holds it by reference, so it is destroyed after the
  // proxy.
  std::vector<std::string> seen;
  jni::Proxy function("java.util.function.Function",
                      [&](std::string_view method, std::vector<jni::Value> args) {
                        seen.push_back(std::string(method) + " " + Text(args.at(0)));
                        // The failure crosses the bridge twice: the C++ exception becomes a Java
                        // RuntimeException inside apply, and that comes back to the caller as a
                        // JavaError, with the Java class name put before the message.
                        if (Text(args.at(0)) == "boom")
                          throw std::runtime_error("the handler failed");
                        return jni::Value(Text(args.at(0)) + "!");
                      });
  EXPECT_EQ(Text(jni::Call(function.object(), "apply", std::vector<jni::Value>{std::string("hi")})),
            "hi!");
  // Boxed ints arrive as ints.
  EXPECT_EQ(Text(jni::Call(function.object(), "apply", std::vector<jni::Value>{int32_t{3}})),
            "int 3!");
  try {
    jni::Call(function.object(), "apply", std::vector<jni::Value>{std::string("boom")});
    ADD_FAILURE() << "no exception";
  } catch (const jni::JavaError& e) {
    EXPECT_STREQ(e.what(), "java.lang.RuntimeException: the handler failed");
  }
  // "boom" is in the list as well, because the handler records the call before it throws.
  EXPECT_EQ(seen, (std::vector<std::string>{"apply hi", "apply int 3", "apply boom"}));
  // Object's methods answer in Java, by identity.
  EXPECT_EQ(
      Text(jni::Call(function.object(), "equals", std::vector<jni::Value>{function.object()})),
      "int 1");

  // A handler that returns nothing for a primitive result gives 0; and once the Proxy has gone,
  // its Java object still answers, without calling anything.
  jni::Object comparator;
  {
    jni::Proxy compare("java.util.Comparator",
                       [](std::string_view, std::vector<jni::Value>) { return jni::Value(); });
    // This copy keeps the Java object usable after the block has destroyed the Proxy and its
    // handler.
    comparator = compare.object();
    const std::vector<jni::Value> two{std::string("a"), std::string("b")};
    EXPECT_EQ(Text(jni::Call(comparator, "compare", two)), "int 0");
  }
  EXPECT_EQ(Text(jni::Call(comparator, "compare",
                           std::vector<jni::Value>{std::string("a"), std::string("b")})),
            "int 0");
  // The constructor must refuse the type at once, so the empty handler is never called.
  EXPECT_THROW(jni::Proxy("java.lang.String", {}), jni::JavaError);  // not an interface
}

// Java's view of its live threads (attached native threads included).
int32_t LiveJavaThreads() {
  // getAllStackTraces returns a map with one entry for each live thread, so its size is the count.
  // The calling thread is attached for the call and counts too.
  const jni::Value traces = jni::Class::Find("java.lang.Thread").CallStatic("getAllStackTraces");
  return std::get<int32_t>(jni::Call(std::get<jni::Object>(traces), "size"));
}

TEST_F(Java, ANativeThreadIsAttachedForItsCallsAndDetachedWhenItEnds) {
  // The calling thread is already attached here, by SetUp or by this very call, so the only
  // difference measured inside the worker is the worker itself.
  const int32_t before = LiveJavaThreads();
  int32_t inside = 0;
  std::string parsed;
  std::thread worker([&] {
    parsed = Text(jni::Class::Find("java.lang.Integer")
                      .CallStatic("parseInt", std::vector<jni::Value>{std::string("12")}));
    // Counted on the worker after its first call has attached it, hence before + 1.
    inside = LiveJavaThreads();
  });
  // join() returns once the thread has ended, so the detaching is over when the threads are
  // counted again.
  worker.join();
  EXPECT_EQ(parsed, "int 12");
  EXPECT_EQ(inside, before + 1);
  EXPECT_EQ(LiveJavaThreads(), before);
}

// A plain TEST, as only the path is looked for and no VM is needed. The rows fix the order: the
// libjvm setting, the javaHome setting, then $JAVA_HOME. A setting that is wrong is an error and
// not passed over: row three has a good javaHome and still fails.
TEST(JavaLibjvm, IsLookedForInTheSettingsThenJavaHomeAndItsAbsenceSaysWhy) {
  const std::string home = QZ_TEST_JAVA_HOME;
  struct Case {
    std::string libjvm, javaHomeSetting;
    const char* javaHome;  // $JAVA_HOME; nullptr: unset
    std::string result;    // the path, or text of the error
  } cases[] = {
      {"", "", QZ_TEST_JAVA_HOME, home + "/lib/server/libjvm.so"},
      {"", home, "/nowhere", home + "/lib/server/libjvm.so"},
      {"/nowhere/libjvm.so", home, nullptr,
       "/nowhere/libjvm.so (from the libjvm setting) is not there"},
      {"", "", "/nowhere",
       "no Java VM: /nowhere/lib/server/libjvm.so (from JAVA_HOME) is not there"},
      {"", "", nullptr, "no Java VM: set JAVA_HOME"},
  };
  for (const Case& c : cases) {
    if (c.javaHome) setenv("JAVA_HOME", c.javaHome, 1);
    else unsetenv("JAVA_HOME");
    try {
      jni::Settings settings;
      settings.libjvm = c.libjvm;
      settings.javaHome = c.javaHomeSetting;
      // A row that expects an error fails here if a path comes back, since the path differs from
      // the error's text.
      EXPECT_EQ(jni::FindLibjvm(settings), c.result);
    } catch (const jni::JavaError& e) {
      EXPECT_NE(std::string(e.what()).find(c.result), std::string::npos) << e.what();
    }
  }
  // The environment belongs to the whole process and the last row unset the variable, so it is put
  // back for tests that run later.
  setenv("JAVA_HOME", QZ_TEST_JAVA_HOME, 1);
}

}  // namespace
