// The exported engine and framework basics, as scripts use them.
#include <string>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "tests/lua-binding/binding/LuaFixture.h"

namespace {

// Checks the exported classes from the script's side: a chunk creates or changes something and
// returns what it reads back, and some tests also look at the engine from C++. Chunks within a
// test work on the same scene and Lua state, so a later one can find objects an earlier one has
// made.
class ExportsTest : public qztest::LuaTest {};

TEST_F(ExportsTest, GameObjectsAndTransforms) {
  // The child's world position is the root's position plus its own scaled by 2: 10 + 2 * 1 = 12
  // and 0 + 2 * 2 = 4. GetChild(5) is past the single child and gives nil instead of an error.
  EXPECT_EQ(Run("local root = GameObject.New('root'); local child = GameObject('child', root.transform)\n"
                "child.transform.localPosition = Vector3(1, 2, 0); root.transform.localScale = Vector3(2, 2, 2)\n"
                "root.transform.position = Vector3(10, 0, 0)\n"
                "return root.transform.childCount, root.transform:GetChild(0).gameObject.name,\n"
                "  child.transform.parent == root.transform, tostring(child.transform.position),\n"
                "  root.transform:Find('child') == child.transform, root.transform:GetChild(5),\n"
                "  GameObject.Find('root/child') == child"),
            "1 child true (12.00, 4.00, 0.00) true nil true");
  // Find reaches the child of the chunk above by its bare name, but passes over objects that are
  // inactive.
  EXPECT_EQ(Run("local g = GameObject.Find('child'); g.active = false; return g.activeSelf, g.activeInHierarchy,"
                " GameObject.Find('child'); "),
            "false false nil");
  EXPECT_EQ(Run("local c = GameObject.New('c'); c.transform.parent = nil; c:SetActive(false); c.name = 'renamed';"
                " return c.active, c.name, c.transform.parent"),
            "false renamed nil");
  // Destroy takes effect only when the frame ends, so the object is not yet null here. The global
  // keeps it for the check after Step.
  EXPECT_EQ(Run("local g = GameObject.New('gone'); Object.Destroy(g); local before = isnull(g); gone = g; return before"),
            "false");
  Step();
  EXPECT_EQ(Run("return isnull(gone), GameObject.Find('gone')"), "true nil");
}

TEST_F(ExportsTest, TimeApplicationAndScreen) {
  // Three frames of 0.25 s make the 0.75 s of Time.time.
  Step(3, 0.25f);
  engine::Screen::SetResolution(720, 1280);
  EXPECT_EQ(Run("return Time.frameCount, Time.time, Time.deltaTime, Screen.width, Screen.height"), "3 0.75 0.25 720 1280");
  EXPECT_EQ(Run("Application.targetFrameRate = 30; Time.timeScale = 2; return Application.targetFrameRate, Time.timeScale"),
            "30 2");
  // Read from C++, to show that the script's assignment reached the engine and not just a field of
  // the Lua table.
  EXPECT_EQ(engine::Application::targetFrameRate(), 30);
  EXPECT_NE(Run("Time.frameCount = 1").find("read-only"), std::string::npos);
  // Both settings are static and do not belong to the Lua state, so they are put back by hand.
  engine::Time::set_timeScale(1);
  engine::Application::set_targetFrameRate(60);
}

TEST_F(ExportsTest, LoggingFacades) {
  ExpectLogged(engine::LogType::Error, "n=1.3");
  ExpectLogged(engine::LogType::Error, "oops");
  // Without arguments the braces are plain text. {1,3} pads x on the left to three characters,
  // giving "2 of   x", and {0:F1} turns 1.25 into 1.3. The Debug functions take values of other
  // types too, and nil is logged as "nil".
  ASSERT_EQ(Run("local C = QZ.Framework.Common\n"
                "C.Log('plain {braces}'); C.LogWarning('{0} of {1,3}', 2, 'x'); C.LogError('n={0:F1}', 1.25)\n"
                "Debug.Log(42); Debug.LogWarning(nil); Debug.LogError('oops', GameObject.New('ctx'))"),
            "");
  EXPECT_TRUE(log_.Contains("plain {braces}"));
  EXPECT_EQ(log_.Messages(engine::LogType::Warning), (std::vector<std::string>{"2 of   x", "nil"}));
  EXPECT_EQ(log_.Messages(engine::LogType::Error), (std::vector<std::string>{"n=1.3", "oops"}));
  // The last entry comes from Debug.LogError, whose second argument is kept as the entry's context
  // object.
  EXPECT_EQ(log_.entries().back().context.get(), engine::GameObject::Find("ctx"));
  // A placeholder without a matching argument is an error that names its index.
  EXPECT_NE(Run("QZ.Framework.Common.Log('{5}', 1)").find("5"), std::string::npos);
}

TEST_F(ExportsTest, StringIdsAndTypeOnlyClasses) {
  // The same text gives the same id, GetString leads back from id to text, and both the empty
  // string and nil have the id 0.
  EXPECT_EQ(Run("local S = QZ.Framework.StringIdManager; local a = S.Query('alpha');"
                " return a == S.Query('alpha'), S.Query(''), S.Query(nil), S.GetString(a)"),
            "true 0 0 alpha");
  EXPECT_EQ(Run("return type(QZ.Framework.AModuleBase)"), "table");
}

}  // namespace
