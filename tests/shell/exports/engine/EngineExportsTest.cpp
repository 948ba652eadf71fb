// The engine's exports (shell/exports/engine), as scripts use them.
#include <string>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"

namespace {

class EngineExportsTest : public qztest::LuaTest {};

TEST_F(EngineExportsTest, GameObjectsAndTransforms) {
  EXPECT_EQ(
      Run("local root = GameObject.New('root'); local child = GameObject('child', root.transform)\n"
          "child.transform.localPosition = Vector3(1, 2, 0); root.transform.localScale = "
          "Vector3(2, 2, 2)\n"
          "root.transform.position = Vector3(10, 0, 0)\n"
          "return root.transform.childCount, root.transform:GetChild(0).gameObject.name,\n"
          "  child.transform.parent == root.transform, tostring(child.transform.position),\n"
          "  root.transform:Find('child') == child.transform, root.transform:GetChild(5),\n"
          "  GameObject.Find('root/child') == child"),
      "1 child true (12.00, 4.00, 0.00) true nil true");
  EXPECT_EQ(Run("local g = GameObject.Find('child'); g.active = false; return g.activeSelf, "
                "g.activeInHierarchy,"
                " GameObject.Find('child'); "),
            "false false nil");
  EXPECT_EQ(Run("local c = GameObject.New('c'); c.transform.parent = nil; c:SetActive(false); "
                "c.name = 'renamed';"
                " return c.active, c.name, c.transform.parent"),
            "false renamed nil");
  EXPECT_EQ(Run("local g = GameObject.New('gone'); Object.Destroy(g); local before = isnull(g); "
                "gone = g; return before"),
            "false");
  Step();
  EXPECT_EQ(Run("return isnull(gone), GameObject.Find('gone')"), "true nil");
}

TEST_F(EngineExportsTest, TimeApplicationAndScreen) {
  Step(3, 0.25f);
  engine::Screen::SetResolution(720, 1280);
  EXPECT_EQ(Run("return Time.frameCount, Time.time, Time.deltaTime, Screen.width, Screen.height"),
            "3 0.75 0.25 720 1280");
  EXPECT_EQ(Run("Application.targetFrameRate = 30; Time.timeScale = 2; return "
                "Application.targetFrameRate, Time.timeScale"),
            "30 2");
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  EXPECT_NE(Run("Time.frameCount = 1").find("read-only"), std::string::npos);
  engine::Time::set_timeScale(1);
  engine::Application::set_targetFrameRate(60);
}

}  // namespace
