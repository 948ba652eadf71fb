// Component requirements and uniqueness, through AddComponent and through the template reader;
// and the allocation-free child queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fixtures/AllocationCounter.h"
#include "fixtures/EngineFixture.h"

namespace {
std::vector<std::string> g_awake;

class Base : public engine::Behaviour {
 public:
  void Awake() override { g_awake.push_back("Base"); }
};
class Needy : public engine::Behaviour {
 public:
  using RequiredComponents = engine::Requires<Base>;
  void Awake() override {
    g_awake.push_back("Needy");
    sawBase = GetComponent<Base>() != nullptr;
  }
  bool sawBase = false;
};
// Requirements chain: needs Needy, which needs Base.
class Needier : public engine::Behaviour {
 public:
  using RequiredComponents = engine::Requires<Needy>;
};
class Unique : public engine::Behaviour {
 public:
  using DisallowMultipleComponent = Unique;
};
class UniqueChild : public Unique {};  // inherits the rule: one Unique of any kind per object
class OtherUnique : public Unique {};
class DerivedTransform : public engine::Transform {};
class NeedsDerivedTransform : public engine::Behaviour {
 public:
  using RequiredComponents = engine::Requires<DerivedTransform>;
};
class NeedsUnique : public engine::Behaviour {
 public:
  using RequiredComponents = engine::Requires<OtherUnique>;
};

class ComponentRequirementsTest : public qztest::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_awake.clear();
    engine::ComponentRegistry::Register<Base>("ReqBase");
    engine::ComponentRegistry::Register<Needy>("ReqNeedy");
  }
};
}  // namespace

TEST_F(ComponentRequirementsTest, RequirementsAreAddedFirstAndChainAndAreNotDuplicated) {
  auto* go = engine::GameObject::Create("a");
  auto* needier = go->AddComponent<Needier>();
  ASSERT_NE(needier, nullptr);
  ASSERT_NE(go->GetComponent<Needy>(), nullptr);
  EXPECT_TRUE(go->GetComponent<Needy>()->sawBase);  // Base was there when Needy woke
  EXPECT_EQ(g_awake, (std::vector<std::string>{"Base", "Needy"}));
  go->AddComponent<Needy>();  // Base present: not added again
  std::vector<Base*> bases;
  go->GetComponents(bases);
  EXPECT_EQ(bases.size(), 1u);
}

TEST_F(ComponentRequirementsTest, RefusedAddsAreReportedAndReturnNull) {
  auto* go = engine::GameObject::Create("obj");
  ASSERT_NE(go->AddComponent<UniqueChild>(), nullptr);
  struct Case {
    const char* what;
    engine::Component* added;
  } cases[] = {
      {"a second of a unique kind", go->AddComponent<Unique>()},
      {"a requirement that is refused", go->AddComponent<NeedsUnique>()},
      {"a transform kind the object lacks", go->AddComponent<NeedsDerivedTransform>()},
  };
  for (const Case& c : cases) EXPECT_EQ(c.added, nullptr) << c.what;
  // The refused requirement is reported, then the add that needed it: four lines for three adds.
  ExpectLogged(engine::LogType::Error, "because the object already has one of that kind", 2);
  ExpectLogged(engine::LogType::Error, "because its requirement");
  ExpectLogged(engine::LogType::Error, "which cannot be added");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 4);
  EXPECT_TRUE(log_.Contains("its requirement"));
  EXPECT_TRUE(log_.Contains("Can't add component"));
  EXPECT_TRUE(log_.Contains("to obj because"));
  EXPECT_EQ(go->GetComponent<NeedsUnique>(), nullptr);
  // An object made with the transform kind meets the requirement.
  auto* ok = engine::GameObject::CreateWith<DerivedTransform>("rt");
  EXPECT_NE(ok->AddComponent<NeedsDerivedTransform>(), nullptr);
}

TEST_F(ComponentRequirementsTest, TemplateAddsMissingRequirementsAndReusesListedOnes) {
  // Needy alone: the reader adds Base. Needy then Base: the listed Base is the one Needy brought
  // (with its fields applied to it), not a second one.
  const char* text = R"({"qzTemplate": 1, "objects": [
      {"name": "root", "components": [{"type": "ReqNeedy"}], "children": [
        {"name": "both", "components": [{"type": "ReqNeedy"}, {"type": "ReqBase", "enabled": false}]}]}
  ]})";
  std::string error;
  auto data = engine::ParseTemplate(text, error);
  ASSERT_TRUE(data) << error;
  engine::Template asset("req", data);
  engine::GameObject* root = engine::Instantiate(&asset);
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->GetComponent<Base>(), nullptr);
  EXPECT_TRUE(root->GetComponent<Needy>()->sawBase);
  engine::GameObject* both = root->transform()->GetChild(0)->gameObject();
  std::vector<Base*> bases;
  both->GetComponents(bases);
  ASSERT_EQ(bases.size(), 1u);
  EXPECT_FALSE(bases[0]->enabled());
}

TEST_F(ComponentRequirementsTest, ChildQueriesHonourInactiveAndDoNotAllocateIntoAReusedVector) {
  auto* root = engine::GameObject::Create("root");
  root->AddComponent<Base>();
  auto* off = engine::GameObject::Create("off", root->transform());
  off->AddComponent<Base>();
  engine::GameObject::Create("deep", off->transform())->AddComponent<Base>();
  engine::GameObject::Create("on", root->transform())->AddComponent<Base>();
  off->SetActive(false);

  std::vector<Base*> out;
  out.reserve(8);
  root->GetComponentsInChildren(out, true);
  EXPECT_EQ(out.size(), 4u);
  qztest::AllocationCounter counter;
  counter.Start();
  root->GetComponentsInChildren(out, false);  // cleared first, then filled: no allocation
  const std::size_t allocations = counter.Stop();
  EXPECT_EQ(allocations, 0u);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->gameObject(), root);
  EXPECT_EQ(out[1]->gameObject()->name(), "on");
  EXPECT_EQ(off->GetComponentInChildren<Base>(false), nullptr);
  EXPECT_NE(off->GetComponentInChildren<Base>(true), nullptr);
}
