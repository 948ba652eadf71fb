// IsCallbackSet: the framework's "is a script callback there".
#include <gtest/gtest.h>

#include <vector>

#include "QZUIFramework/widgets/UIBase.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

namespace {

using Action = engine::Delegate<void()>;
using IsCallbackSetTest = qztest::EngineTest;

TEST_F(IsCallbackSetTest, OnlyALiveCallbackThatIsNotTheNoOpCounts) {
  engine::GameObject* owner = engine::GameObject::Create("owner");
  engine::GameObject* gone = engine::GameObject::Create("gone");
  // Bound while the object is alive and destroyed afterwards, so the delegate still holds a
  // function but its owner is dead. Testing for an empty delegate alone would wrongly count it as
  // set.
  const Action boundToGone = Action::Bind(gone, [] {});
  engine::DestroyImmediate(gone);
  struct Case {
    const char* name;
    Action callback;
    bool set;
  };
  const std::vector<Case> cases = {
      {"empty", Action(), false},
      {"the no-op (a script's nil)", Action::NoOp(), false},
      {"bound to a destroyed object", boundToGone, false},
      {"a lambda", Action([] {}), true},
      {"bound to a live object", Action::Bind(owner, [] {}), true},
  };
  // The case name is added to a failure message, since the loop shares one expectation.
  for (const Case& c : cases) EXPECT_EQ(QZ::Framework::IsCallbackSet(c.callback), c.set) << c.name;
}

}  // namespace
