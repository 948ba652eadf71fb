// The skeleton's event types in Lua: a timed event raised by an animation state reaches a script
// with its values, its kind's defaults and read-only properties.
#include <memory>
#include <string>

#include "engine/anim/AnimationState.h"
#include "fixtures/LuaFixture.h"

namespace {

constexpr const char* kSkel = R"({"bones": [{"name": "root"}],
  "events": {"hit": {"int": 1, "float": 0.5, "string": "a"}},
  "animations": {"walk": {"duration": 1, "events": [{"time": 0.25, "name": "hit", "int": 7}]}}})";

class SkeletonExportsTest : public qztest::LuaTest {};

TEST_F(SkeletonExportsTest, TimedEventReadsInLua) {
  std::string error;
  auto data = engine::anim::ParseSkeletonData(kSkel, error);
  ASSERT_TRUE(data) << error;
  engine::anim::AnimationState state(data);
  std::shared_ptr<const engine::anim::AnimationEvent> raised;
  state.event += [&](engine::anim::TrackEntry*,
                     const std::shared_ptr<const engine::anim::AnimationEvent>& e) { raised = e; };
  state.SetAnimation(0, "walk", false);
  state.Update(0.5f);
  ASSERT_TRUE(raised);
  qz::lua::Stack<std::shared_ptr<const engine::anim::AnimationEvent>>::push(L(), raised);
  lua_setglobal(L(), "ev");
  EXPECT_EQ(Run("return ev.name, ev.time, ev.intValue, ev.floatValue, ev.stringValue"),
            "hit 0.25 7 0.5 a");
  EXPECT_EQ(Run("return ev.data.name, ev.data.intValue, ev.data.floatValue, ev.data.stringValue"),
            "hit 1 0.5 a");
  EXPECT_NE(Run("ev.intValue = 3").find("error"), std::string::npos);
  EXPECT_EQ(Run("return Skeletal.AnimationEvent.New"), "nil");  // scripts make none
}

}  // namespace
