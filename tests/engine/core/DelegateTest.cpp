/*
 * Pins down when two delegates are equal and what happens when their target goes away. A table of
 * pairs covers free functions, members bound to raw or shared objects, functors and empties. The
 * second test follows one shared target from a working call to its destruction, then checks that
 * an empty delegate fails in the same way. Functors are also checked for passing arguments and
 * return values through.
 */
#include "engine/core/Delegate.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
struct Target : Object {
  int hits = 0;
  void Hit() { ++hits; }
  void Other() {}
};
struct Shared {
  int hits = 0;
  void Hit() { ++hits; }
};
void FreeA() {}
void FreeB() {}
}  // namespace

// Which delegates name the same handler: what Event::Remove relies on.
TEST(DelegateTest, EqualityFollowsTheBoundTargetAndMethod) {
  // Declared before t and u, so it is destroyed after these two Objects.
  Engine eng;
  Target t, u;
  auto shared = std::make_shared<Shared>();
  int n = 0;
  // The capture matters: this lambda cannot convert to a function pointer, so the delegate has to
  // store it as a functor. The captureless one below does convert, which is why two delegates made
  // from it are equal.
  auto lambda = [&n] { ++n; };
  const Delegate<void()> lambdaDelegate(lambda);
  const Delegate<void()> member = Delegate<void()>::Bind<&Target::Hit>(&t);
  auto captureless = [] {};
  struct Case {
    const char* why;
    Delegate<void()> a, b;
    bool equal;
  } cases[] = {
      {"same free function", Delegate<void()>(&FreeA), Delegate<void()>(&FreeA), true},
      {"different free functions", Delegate<void()>(&FreeA), Delegate<void()>(&FreeB), false},
      {"same member of the same object", member, Delegate<void()>::Bind<&Target::Hit>(&t), true},
      {"another member of the same object", member, Delegate<void()>::Bind<&Target::Other>(&t),
       false},
      {"same member of another object", member, Delegate<void()>::Bind<&Target::Hit>(&u), false},
      {"member of a shared object", Delegate<void()>::Bind<&Shared::Hit>(shared),
       Delegate<void()>::Bind<&Shared::Hit>(shared), true},
      {"a copy of a lambda delegate", lambdaDelegate, lambdaDelegate, true},
      {"two delegates made from one lambda", lambdaDelegate, Delegate<void()>(lambda), false},
      {"a captureless lambda is a free function", Delegate<void()>(captureless),
       Delegate<void()>(captureless), true},
      {"two empties", Delegate<void()>(), Delegate<void()>(nullptr), true},
      {"empty and a free function", Delegate<void()>(), Delegate<void()>(&FreeA), false},
      {"a null free function is empty", Delegate<void()>(static_cast<void (*)()>(nullptr)),
       Delegate<void()>(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.why;
}

TEST(DelegateTest, LivenessAndCallsFollowTheTarget) {
  Engine eng;
  auto shared = std::make_shared<Shared>();
  auto onShared = Delegate<void()>::Bind<&Shared::Hit>(shared);
  onShared();
  EXPECT_EQ(shared->hits, 1);
  // This was the last owner, so Shared is destroyed here. The delegate holds no ownership of its
  // own: it stops being alive, and a call throws instead of reaching freed memory.
  shared.reset();
  EXPECT_FALSE(onShared.alive());
  EXPECT_THROW(onShared(), NullReferenceError);

  Delegate<void()> empty;
  EXPECT_FALSE(empty);
  EXPECT_FALSE(empty.alive());
  EXPECT_THROW(empty(), NullReferenceError);

  int calls = 0;
  Delegate<int(int)> twice([&calls](int v) {
    ++calls;
    return v * 2;
  });
  EXPECT_EQ(twice(21), 42);
  const Delegate<int(int)> copy = twice;  // shares the functor, not a second one
  EXPECT_EQ(copy(1), 2);
  EXPECT_EQ(calls, 2);
}
