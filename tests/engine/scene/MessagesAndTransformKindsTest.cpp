// Engine pieces the window manipulator stands on: messages to declared receivers, a plain transform
// turned into a rect transform in place, one graphic per object, shaders and materials by name,
// Euler angles in [0, 360).
#include <gtest/gtest.h>

#include <any>
#include <string>

#include "engine/graphics/Material.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "fixtures/EngineFixture.h"

namespace {

using engine::GameObject;
using engine::LogType;
using engine::Vector3;

class MessagesAndTransformKindsTest : public qztest::EngineTest {};

// Receives "Hit" (counting it) and "Leave" (destroying `other`).
class Counter : public engine::Behaviour {
 public:
  // The return value says whether this component took the message. SendMessage counts the true
  // answers, so two Counters hearing "Hit" give 2, and a name that nobody takes gives 0 and a
  // warning.
  bool ReceiveMessage(std::string_view message, const std::any& param) override {
    if (message == "Hit") {
      hits += 1;
      // The pointer form of any_cast gives null instead of throwing when the parameter is empty or
      // not a std::string. Such a "Hit" is still counted and `last` keeps its value.
      if (const std::string* s = std::any_cast<std::string>(&param)) last = *s;
      return true;
    }
    if (message == "Leave") {
      // The target dies while SendMessage is still going through the object's components, so a
      // receiver destroyed by an earlier one must be skipped.
      engine::DestroyImmediate(other.get());
      return true;
    }
    return false;
  }
  int hits = 0;
  std::string last;
  engine::Ref<Counter> other;
};

TEST_F(MessagesAndTransformKindsTest, MessagesReachEveryDeclaringComponent) {
  GameObject* go = GameObject::Create("Go");
  auto* a = go->AddComponent<Counter>();
  auto* b = go->AddComponent<Counter>();
  // Each points at the other, so whichever is served first removes the one still waiting; the test
  // does not depend on which that is.
  a->other = b;
  b->other = a;
  EXPECT_EQ(go->SendMessage("Hit", std::string("x")), 2);
  EXPECT_EQ(a->hits + b->hits, 2);
  EXPECT_EQ(b->last, "x");
  EXPECT_EQ(go->SendMessage("Leave"), 1);  // the first removes the second before its turn
  // Without this the warning count below could include lines logged by the earlier sends.
  log_.Clear();
  EXPECT_EQ(go->SendMessage("Nobody"), 0);
  ASSERT_EQ(log_.Count(LogType::Warning), 1);
  EXPECT_EQ(log_.Messages(LogType::Warning)[0], "SendMessage Nobody has no receiver!");
}

TEST_F(MessagesAndTransformKindsTest, UpgradeKeepsPlacementParentAndChildren) {
  GameObject* canvas = engine::RectTransform::CreateUIObject("Canvas");
  GameObject* first = engine::RectTransform::CreateUIObject("First", canvas->transform());
  GameObject* go = GameObject::Create("Go", canvas->transform());
  GameObject* child = engine::RectTransform::CreateUIObject("Child", go->transform());
  // Set before the upgrade, since these are the numbers the new transform must take over. The
  // object is the canvas's second child, hence sibling index 1 below.
  go->transform()->set_localPosition({12, 34, 5});
  go->transform()->set_localScale({2, 2, 1});
  // Upgrading replaces the transform component, and this Ref must then read as null. A raw
  // Transform pointer kept from before the upgrade would dangle.
  const engine::Ref<engine::Transform> old(go->transform());

  engine::RectTransform* rt = engine::RectTransform::Upgrade(go);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(engine::RectTransform::Of(go), rt);
  EXPECT_EQ(old.get(), nullptr);
  EXPECT_EQ(rt->localPosition(), Vector3(12, 34, 5));
  EXPECT_EQ(rt->localScale(), Vector3(2, 2, 1));
  EXPECT_EQ(rt->parent(), canvas->transform());
  EXPECT_EQ(rt->GetSiblingIndex(), 1);
  EXPECT_EQ(child->transform()->parent(), rt);
  EXPECT_EQ(engine::RectTransform::Of(child)->parentRectTransform(), rt);
  EXPECT_EQ(engine::RectTransform::Upgrade(go), rt);  // once is enough
  // An object that was created with a rect transform gets its existing one back, not a new one.
  EXPECT_EQ(engine::RectTransform::Upgrade(first), engine::RectTransform::Of(first));
  // UI components go on it now.
  EXPECT_NE(go->AddComponent<engine::Image>(), nullptr);
  EXPECT_EQ(rt->graphicComponent(), go->GetComponent<engine::Image>());
}

TEST_F(MessagesAndTransformKindsTest, ASecondGraphicIsRefused) {
  ExpectLogged(LogType::Error, "Can't add component 'engine::Text' to Img");
  GameObject* go = engine::RectTransform::CreateUIObject("Img");
  ASSERT_NE(go->AddComponent<engine::Image>(), nullptr);
  // Image and Text are different classes, so the limit is on graphics as a kind and not on two
  // components of the same type.
  EXPECT_EQ(go->AddComponent<engine::Text>(), nullptr);
}

TEST_F(MessagesAndTransformKindsTest, ShadersByNameAndTheirMaterials) {
  engine::Shader* gray = engine::Shader::Find("UI/Gray");
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(engine::Shader::Find("UI/Gray"), gray);
  EXPECT_EQ(engine::Shader::Find("No/Such"), nullptr);
  engine::Shader* outline = engine::Shader::Add("Game/Outline");
  EXPECT_EQ(engine::Shader::Find("Game/Outline"), outline);
  // Adding a name that exists returns the same shader, so callers may add without looking it up
  // first.
  EXPECT_EQ(engine::Shader::Add("Game/Outline"), outline);
  EXPECT_EQ(engine::Material::Create(nullptr), nullptr);

  engine::Material* m = engine::Material::Create(gray);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shader(), gray);
  EXPECT_FALSE(m->HasProperty("_Amount"));
  m->SetFloat("_Amount", 0.5f);
  m->SetColor("_Tint", {1, 0, 0, 1});
  EXPECT_EQ(m->GetFloat("_Amount"), 0.5f);
  EXPECT_EQ(m->GetColor("_Tint"), (engine::Color{1, 0, 0, 1}));
  // A float that was never set reads as 0, which looks the same as one set to 0; HasProperty is
  // the call that can report an absent property.
  EXPECT_EQ(m->GetFloat("_Other"), 0);

  auto* image = engine::RectTransform::CreateUIObject("Img")->AddComponent<engine::Image>();
  image->set_sharedMaterial(m);
  EXPECT_EQ(image->sharedMaterial(), m);
  // The image must not keep a dangling pointer: once the material is destroyed its sharedMaterial
  // reads as null.
  engine::DestroyImmediate(m);
  EXPECT_EQ(image->sharedMaterial(), nullptr);
}

TEST_F(MessagesAndTransformKindsTest, EulerAnglesStayBelow360) {
  // The tiny negative angle is the hard case. Floats just below 360 are about 0.00003 apart, so
  // -0.000001 + 360 rounds to exactly 360, which is outside the range. 720 must come back as about
  // 0.
  for (const float z : {-30.0f, -1e-6f, 0.0f, 30.0f, 359.5f, 720.0f}) {
    SCOPED_TRACE(z);
    const Vector3 e = engine::Quaternion::Euler(0, 0, z).eulerAngles();
    EXPECT_GE(e.z, 0);
    EXPECT_LT(e.z, 360);
  }
  EXPECT_NEAR(engine::Quaternion::Euler(0, 0, -30).eulerAngles().z, 330, 1e-3);
}

}  // namespace
