#pragma once
// Singleton<T>: one lazily created T per process.
//
// - ins() creates the T with its default constructor on the first call and returns the same object
//   ever after; never null (a pointer, like the framework's other `ins()` accessors).
// - Derive as `class X : public Singleton<X>`; a class that hides its constructor makes
//   Singleton<X> a friend.
// - The object lives until the process ends and is never destroyed, so nothing depends on the
//   order of static destruction (an engine already gone, a log sink closed).
// - Main thread, like the framework's other facades (the first call is thread-safe anyway).
namespace QZ::Framework {

template <class T>
class Singleton {
 public:
  static T* ins() {
    static T* const instance = new T();
    return instance;
  }

 protected:
  Singleton() = default;
};

}  // namespace QZ::Framework
