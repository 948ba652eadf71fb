#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "QZUtility/extend/ComponentExtend.h"
#include "QZUtility/extend/GameObjectExtend.h"
#include "QZUtility/extend/Singleton.h"
#include "QZUtility/extend/StringExtend.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;
using engine::GameObject;

namespace {
class ExtendTest : public qztest::EngineTest {};

struct Marker : engine::Behaviour {};
struct Other : engine::Behaviour {};
}  // namespace

TEST(StringExtendTest, FormatsLikeTheFrameworkAndThrowsOnBadFormats) {
  // Placeholders may repeat and come in any order: index 1 is the number 2 and index 0 is "a".
  EXPECT_EQ(StringExtend::FormatBy("{1}-{0}-{1}", "a", 2), "2-a-2");
  // F2 rounds to 3.14, and the width of 6 then puts two spaces in front of its four characters.
  // Doubled braces come out as single literal ones.
  EXPECT_EQ(StringExtend::FormatBy("[{0,6:F2}] {{x}}", 3.14159), "[  3.14] {x}");
  EXPECT_EQ(StringExtend::FormatBy("no placeholders"), "no placeholders");
  // With a single double as argument, these are an index without an argument, an unclosed brace, a
  // format that a double does not accept and a lone closing brace.
  for (const char* bad : {"{1}", "{0", "{0:D}", "}"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(StringExtend::FormatBy(bad, 1.5), FormatException);
  }
}

// container
// ├── first
// │   └── X   (grandchild: found, pre-order reaches it before the second child)
// └── X       (second child)
TEST_F(ExtendTest, FindIsDepthFirstPreOrderBelowTheContainer) {
  GameObject* container = GameObject::Create("X");  // its own name does not count
  GameObject* first = GameObject::Create("first", container->transform());
  GameObject* grandchild = GameObject::Create("X", first->transform());
  GameObject* second = GameObject::Create("X", container->transform());
  EXPECT_EQ(GameObjectExtend::Find(container, "X"), grandchild);
  EXPECT_EQ(GameObjectExtend::Find(first, "X"), grandchild);
  EXPECT_EQ(GameObjectExtend::Find(grandchild, "X"), nullptr);

  first->SetActive(false);  // inactive objects are searched too
  EXPECT_EQ(GameObjectExtend::Find(container, "X"), grandchild);
  // The grandchild goes with its parent, so the search now gets as far as the second child.
  engine::DestroyImmediate(first);
  EXPECT_EQ(GameObjectExtend::Find(container, "X"), second);
  EXPECT_EQ(GameObjectExtend::Find(container, "x"), nullptr) << "names compare exactly";
}

TEST_F(ExtendTest, GetOrAddReusesAndAddAlwaysAdds) {
  GameObject* go = GameObject::Create("go");
  Marker* m = GameObjectExtend::GetOrAddComponent<Marker>(go);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GameObjectExtend::GetOrAddComponent<Marker>(go), m);
  EXPECT_EQ(ComponentExtend::GetOrAddComponent<Marker>(go->transform()), m);

  Other* o = ComponentExtend::GetOrAddComponent<Other>(m);
  EXPECT_EQ(o->gameObject(), go);
  Other* another = ComponentExtend::AddComponent<Other>(m);
  EXPECT_NE(another, o);
  std::vector<Other*> all;
  go->GetComponents(all);
  EXPECT_EQ(all.size(), 2u);
}

TEST_F(ExtendTest, MissingArgumentsLogParameterErrorAndYieldNothing) {
  GameObject* dead = GameObject::Create("dead");
  engine::Component* deadComponent = dead->transform();
  engine::DestroyImmediate(dead);
  GameObject* live = GameObject::Create("live");
  const std::pair<const char*, std::function<bool()>> calls[] = {
      {"GetOrAdd on null object",
       [] { return GameObjectExtend::GetOrAddComponent<Marker>(nullptr) == nullptr; }},
      {"GetOrAdd on destroyed object",
       [&] { return GameObjectExtend::GetOrAddComponent<Marker>(dead) == nullptr; }},
      {"Find without container", [] { return GameObjectExtend::Find(nullptr, "a") == nullptr; }},
      {"Find with empty name", [&] { return GameObjectExtend::Find(live, "") == nullptr; }},
      {"Add on null component",
       [] { return ComponentExtend::AddComponent<Marker>(nullptr) == nullptr; }},
      {"GetOrAdd on destroyed component",
       [&] { return ComponentExtend::GetOrAddComponent<Marker>(deadComponent) == nullptr; }},
  };
  ExpectLogged(engine::LogType::Error, "参数错误", std::size(calls));
  for (const auto& [what, call] : calls) {
    SCOPED_TRACE(what);
    log_.Clear();
    EXPECT_TRUE(call());
    EXPECT_EQ(log_.Messages(engine::LogType::Error), std::vector<std::string>{"参数错误"});
  }
}

namespace {
struct Counted : Singleton<Counted> {
  static inline int constructed = 0;
  Counted() { ++constructed; }
};
}  // namespace

TEST(SingletonTest, CreatedOnFirstReadThenShared) {
  // The instance lives for the process: on a repeated run it is already there.
  EXPECT_LE(Counted::constructed, 1);
  Counted* a = Counted::ins();
  EXPECT_EQ(Counted::ins(), a);
  EXPECT_EQ(Counted::constructed, 1);
}
