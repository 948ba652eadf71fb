/*
 * Checks how an animator plays a clip on an object tree built from a JSON template, both when
 * engine frames drive it and when the test calls Update by hand. Make builds the tree, and the
 * tests compare the clip time with the child's x scale and the root's y position. Values between
 * two keys lie on a straight line, so each expected number follows from the time alone.
 */
#include "engine/animator/Animator.h"

#include <gtest/gtest.h>

#include "engine/Registration.h"
#include "engine/assets/Template.h"
#include "engine/scene/GameObject.h"
#include "fixtures/EngineFixture.h"

using engine::Animator;
using engine::GameObject;

namespace {

class AnimatorTest : public qztest::EngineTest {
 protected:
  // "Glow" below the animator scales x from 1 to 3 over the first second of a 2 s clip and moves
  // the animator's own object to y = 4 at 2 s.
  GameObject* Make(bool loop) {
    // Must come before parsing, because a template that names an unregistered component type is
    // refused.
    engine::RegisterSceneComponentTypes();
    const std::string kTemplate = R"({"qzTemplate": 1, "objects": [{
      "name": "Fx", "components": [{ "type": "Transform" },
        { "type": "Animator", "m_Speed": 1, "m_Controller": { "name": "Pulse", "length": 2,
          "loop": )" + std::string(loop ? "true" : "false") +
                                  R"(, "curves": [
          { "path": "Glow", "property": "localScale.x", "keys": [[0, 1], [1, 3]] },
          { "property": "localPosition.y", "keys": [[0, 0], [2, 4]] } ] } } ],
      "children": [{ "name": "Glow" }] }]})";
    std::string error;
    auto data = engine::ParseTemplate(kTemplate, error);
    EXPECT_TRUE(data) << error;
    return engine::InstantiateAll(*data).at(0);
  }
  static float GlowX(GameObject* go) { return go->transform()->Find("Glow")->localScale().x; }
};

TEST_F(AnimatorTest, EnabledAnimatorsRunWithTheFramesDisabledOnesOnlyByHand) {
  GameObject* go = Make(true);
  auto* animator = go->GetComponent<Animator>();
  ASSERT_TRUE(animator && animator->hasController());
  EXPECT_EQ(animator->runtimeAnimatorController()->name, "Pulse");
  // Two frames of 0.25 s reach 0.5 s, where x is 1 + 2 * 0.5 = 2 and y is 4 * 0.5 / 2 = 1.
  Step(2, 0.25f);
  EXPECT_FLOAT_EQ(animator->time(), 0.5f);
  EXPECT_FLOAT_EQ(GlowX(go), 2);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 1);

  animator->set_enabled(false);
  Step(4, 0.25f);
  EXPECT_FLOAT_EQ(animator->time(), 0.5f) << "disabled: frames leave it";
  // Manual steps, by a table: (step, time after, glow x after).
  struct Row {
    float step, time, glowX;
  } rows[] = {{0.25f, 0.75f, 2.5f}, {0, 0.75f, 2.5f}, {1, 1.75f, 3}, {0.5f, 0.25f, 1.5f}};
  // The third step passes the scale curve's last key at 1 s, so x holds 3. The fourth reaches 2.25
  // s, which wraps by the 2 s length to 0.25 s and gives 1 + 2 * 0.25 = 1.5.
  for (const Row& r : rows) {
    animator->Update(r.step);
    EXPECT_FLOAT_EQ(animator->time(), r.time) << "step " << r.step;
    EXPECT_FLOAT_EQ(GlowX(go), r.glowX) << "step " << r.step;
  }
  animator->set_speed(2);
  // Speed scales the step: 0.25 s at speed 2 adds 0.5 to the 0.25 already reached.
  animator->Update(0.25f);
  EXPECT_FLOAT_EQ(animator->time(), 0.75f);
  animator->Rewind();
  // A zero step moves no time but still writes the pose for the current time.
  animator->Update(0);
  EXPECT_FLOAT_EQ(GlowX(go), 1) << "rewound: the first pose";
}

TEST_F(AnimatorTest, AClipThatDoesNotLoopHoldsItsLastPoseAndNoControllerDoesNothing) {
  GameObject* go = Make(false);
  auto* animator = go->GetComponent<Animator>();
  // 5 s is past the 2 s clip, so the time stops at 2 where a looping clip would wrap to 1.
  animator->Update(5);
  EXPECT_FLOAT_EQ(animator->time(), 2);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().y, 4);

  GameObject* bare = GameObject::Create("Bare");
  auto* none = bare->AddComponent<Animator>();
  EXPECT_FALSE(none->hasController());
  none->Update(1);
  Step(3);
  EXPECT_EQ(none->time(), 0);
}

}  // namespace
