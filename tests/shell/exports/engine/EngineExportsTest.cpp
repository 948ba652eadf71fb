// The engine's exports (shell/exports/engine), as scripts use them.
#include <string>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"
#include "shell/ComponentTypes.h"

namespace {

// The cases run script chunks against the exported engine classes and compare the returned values,
// which Run joins with spaces, or the error text when a chunk raises. Lua globals such as gone and
// oldEvent carry objects from one Run to the next, and Step advances frames in between.
class EngineExportsTest : public qztest::LuaTest {
 protected:
  // Copies (Instantiate) carry the component types content may name; the runner registers them at
  // start-up.
  void SetUp() override {
    QZ::Shell::RegisterAllComponentTypes();
    LuaTest::SetUp();
  }
};

TEST_F(EngineExportsTest, GameObjectsAndTransforms) {
  // The child's local (1, 2, 0) is doubled by the root's scale to (2, 4, 0) and moved by the
  // root's position to (12, 4, 0). GetChild past the end gives nil instead of raising.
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
  // GameObject.Find sees active objects only, so the child can no longer be found once it is
  // switched off.
  EXPECT_EQ(Run("local g = GameObject.Find('child'); g.active = false; return g.activeSelf, "
                "g.activeInHierarchy,"
                " GameObject.Find('child'); "),
            "false false nil");
  EXPECT_EQ(Run("local c = GameObject.New('c'); c.transform.parent = nil; c:SetActive(false); "
                "c.name = 'renamed';"
                " return c.active, c.name, c.transform.parent"),
            "false renamed nil");
  // Destroy waits for the end of the frame, so isnull is still false within the chunk. After the
  // step it is true, although the global gone still holds the Lua reference.
  EXPECT_EQ(Run("local g = GameObject.New('gone'); Object.Destroy(g); local before = isnull(g); "
                "gone = g; return before"),
            "false");
  Step();
  EXPECT_EQ(Run("return isnull(gone), GameObject.Find('gone')"), "true nil");
}

TEST_F(EngineExportsTest, TimeApplicationAndScreen) {
  // Three frames of 0.25 seconds add up to a time of 0.75.
  Step(3, 0.25f);
  engine::Screen::SetResolution(720, 1280);
  EXPECT_EQ(Run("return Time.frameCount, Time.time, Time.deltaTime, Screen.width, Screen.height"),
            "3 0.75 0.25 720 1280");
  EXPECT_EQ(Run("Application.targetFrameRate = 30; Time.timeScale = 2; return "
                "Application.targetFrameRate, Time.timeScale"),
            "30 2");
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  EXPECT_NE(Run("Time.frameCount = 1").find("read-only"), std::string::npos);
  // Time scale and target frame rate are static engine settings that outlast the case, so they are
  // put back.
  engine::Time::set_timeScale(1);
  engine::Application::set_targetFrameRate(60);
}

// A control's listener object outlives nothing: once the control is gone, using it raises, a new
// control at the same address starts empty, and the old listeners' Lua functions are released.
TEST_F(EngineExportsTest, ListenersGoWithTheirControl) {
  // The weak table watches fn without keeping it alive; with the local gone at the end of the
  // chunk, only the listener can still hold it. oldEvent is a global so that it outlives the
  // control.
  EXPECT_EQ(Run("local go = RectTransform.CreateUIObject('old')\n"
                "local field = go:AddComponent(InputField)\n"
                "oldEvent = field.onValueChanged\n"
                "local fn = function(text) seen = (seen or '') .. 'old:' .. text end\n"
                "weak = setmetatable({fn}, {__mode = 'v'})\n"
                "oldEvent:AddListener(fn)\n"
                "field.text = 'a'\n"
                "Object.DestroyImmediate(go)\n"
                "return seen"),
            "old:a");
  Step();
  EXPECT_NE(Run("oldEvent:AddListener(print)").find("destroyed"), std::string::npos);
  // Only the new function answers the new control's change, so seen gains " new:b" without another
  // "old:", and the listener count is 1.
  EXPECT_EQ(
      Run("local go = RectTransform.CreateUIObject('new')\n"
          "local field = go:AddComponent(InputField)\n"
          "field.onValueChanged:AddListener(function(text) seen = seen .. ' new:' .. text end)\n"
          "field.text = 'b'\n"
          "return seen, field.onValueChanged.listenerCount"),
      "old:a new:b 1");
  Step(2);
  // The second collection picks up what finalizers run by the first one let go. A nil here shows
  // that nothing but the weak table still refers to fn.
  EXPECT_EQ(Run("collectgarbage(); collectgarbage(); return weak[1]"), "nil");
}

// Components of a class scripts have no class for come back as their nearest exported base; the
// value types convert both ways.
TEST_F(EngineExportsTest, ComponentsByTypeAndValueTypes) {
  // Asking for Graphic finds the Image, since a lookup by base class matches derived components.
  // Color with three arguments gets an alpha of 1, and the colour survives the copy. The rect is
  // 100 by 100 around a centred pivot, so it starts at -50.
  EXPECT_EQ(Run("local go = RectTransform.CreateUIObject('k')\n"
                "local img = go:AddComponent('Image')\n"
                "img.color = Color(0.5, 0.25, 1)\n"
                "local copy = Object.Instantiate(go)\n"
                "return copy:GetComponent(Graphic), tostring(copy:GetComponent('Image').color),\n"
                "  #copy:GetComponents('Behaviour'), go.transform.rect, go:GetComponent('Text')"),
            "k (Image) (0.50, 0.25, 1.00, 1.00) 1 (-50.00, -50.00, 100.00, 100.00) nil");
  EXPECT_EQ(Run("return tostring(Quaternion.Euler(0, 0, 90).eulerAngles), "
                "Quaternion.identity == Quaternion(0, 0, 0, 1)"),
            "(0.00, 0.00, 90.00) true");
}

}  // namespace
