// The delegate's own no-op: one identity per signature, distinct from empty and from every bound
// callable, and harmless to call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Delegate.h"

namespace {

using Action = engine::Delegate<void(int)>;

void Free(int) {}

// Each case is compared in both directions, so an equality that depended on which operand came
// first would fail. IsNoOp must agree with the comparison.
TEST(DelegateNoOpTest, EqualsOnlyItselfAndStaysAliveAndSet) {
  const Action& noOp = Action::NoOp();
  const Action copy = noOp;
  struct Case {
    const char* name;
    Action other;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"a copy", copy, true},
      {"empty", Action(), false},
      {"free function", Action(&Free), false},
      {"lambda", Action([](int) {}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(noOp == c.other, c.equal);
    EXPECT_EQ(c.other == noOp, c.equal);
    EXPECT_EQ(c.other.IsNoOp(), c.equal);
  }
  // An empty delegate is false and not alive; the no-op passes both checks, so callers that test
  // before calling still call it.
  EXPECT_TRUE(static_cast<bool>(noOp));
  EXPECT_TRUE(noOp.alive());
  noOp(7);
}

TEST(DelegateNoOpTest, ReturnsTheDefaultValueAndIsOnePerSignature) {
  // The argument 5 is ignored and the result is a default-constructed value: 0 here, an empty
  // string below.
  EXPECT_EQ(engine::Delegate<int(int)>::NoOp()(5), 0);
  EXPECT_EQ(engine::Delegate<std::string()>::NoOp()(), "");
  // Compares addresses, not values: repeated calls return the same object.
  EXPECT_EQ(&engine::Delegate<int(int)>::NoOp(), &engine::Delegate<int(int)>::NoOp());
}

}  // namespace
