// The framework's exports as scripts see them (shell/exports/QZFramework: Config, Core, Resources).

#include <cmath>
#include <string>

#include "QZFramework/config/GameConfig.h"
#include "QZFramework/config/QualitySettingsPanel.h"
#include "QZFramework/resources/ResourceManager.h"
#include "engine/core/QualitySettings.h"
#include "tests/shell/lua/LuaHostFixture.h"

namespace {

// Each test runs its chunks in a host booted from a one-line Main script, then checks the effect
// either as text returned by Lua or directly on the C++ side.
class FrameworkExportsTest : public qztest::LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    host_ = Boot({{"Main.lua.bytes", "x = 1\n"}});
  }
  std::string Lua(const std::string& chunk) { return Run(host_, chunk); }

  // Set by Boot in SetUp; a plain pointer that this class does not delete.
  LuaHost* host_ = nullptr;
};

// Values that are not above zero are stored as 1, while small positive ones are kept: 0.01 stays
// 0.01, so 1 is a replacement and not a minimum. "0/0" is NaN in Lua, for which every ordering
// comparison is false; a setter testing only for value <= 0 would let it through.
TEST_F(FrameworkExportsTest, WndTimeoutStaysAboveZero) {
  struct Case {
    const char* written;
    float stored;
  } cases[] = {{"-3", 1.0f}, {"0", 1.0f}, {"0/0", 1.0f}, {"2.5", 2.5f}, {"0.01", 0.01f}};
  for (const Case& c : cases) {
    EXPECT_EQ(Lua(std::string("QZ.Framework.LuaGameConfig.wndTimeout = ") + c.written), "");
    EXPECT_FLOAT_EQ(QZ::Framework::GameConfig::wndTimeout, c.stored) << c.written;
  }
  // Reading back through Lua shows the corrected 1, not the -3 just written.
  EXPECT_EQ(Lua("QZ.Framework.LuaGameConfig.wndTimeout = -3; return "
                "QZ.Framework.LuaGameConfig.wndTimeout"),
            "1");
}

// Names are matched with their case: 'High' switches the level and returns true, while 'high'
// returns false and leaves High in place.
TEST_F(FrameworkExportsTest, QualityLevelsByName) {
  engine::QualitySettings::SetLevels({"Low", "High"}, 0);
  EXPECT_EQ(
      Lua("local C = QZ.Framework.LuaGameConfig\n"
          "return table.concat(C.GetQualityLevelNames(), ','), C.GetCurrentQualityLevelName(),\n"
          "  C.SetQualityLevel('High'), C.GetCurrentQualityLevelName(), "
          "C.SetQualityLevel('high'),\n"
          "  C.GetCurrentQualityLevelName()"),
      "Low,High Low true High false High");
}

TEST_F(FrameworkExportsTest, TheQualityPanelIsShownAndHiddenByTheSceneObjectsComponent) {
  // The first call comes before the object exists, so it has to log an error and still return to
  // the script without raising one.
  ExpectLogged(engine::LogType::Error, "SetQualityLevelPanelVisible: no scene object");
  EXPECT_EQ(Lua("QZ.Framework.LuaGameConfig.SetQualityLevelPanelVisible(false)"), "");
  EXPECT_TRUE(log_.Contains("QualityLevelPanel"));  // no such object yet: logged, nothing else

  auto* panel = engine::GameObject::Create("QualityLevelPanel")
                    ->AddComponent<QZ::Framework::QualitySettingsPanel>();
  // Hidden first, so that the later true has a change to make.
  Lua("QZ.Framework.LuaGameConfig.SetQualityLevelPanelVisible(false)");
  EXPECT_FALSE(panel->enabled());
  Lua("QZ.Framework.LuaGameConfig.SetQualityLevelPanelVisible(true)");
  EXPECT_TRUE(panel->enabled());
}

TEST_F(FrameworkExportsTest, EditorUtilAndTheResourceManagerAreThere) {
  EXPECT_EQ(Lua("return QZ.Framework.EditorUtil.Pause()"), "");
  // Set to true from C++ first, so that the false found after the script proves the assignment
  // reached the C++ field.
  QZ::Framework::ResourceManager::isEditor = true;
  EXPECT_EQ(
      Lua("local R = QZ.Framework.ResourceManager\n"
          "R.isEditor = false\n"
          "return R.GetFileRealPath('AssetBundle/x.ab') == (Application.streamingAssetsPath .. "
          "'/AssetBundle/x.ab'),\n"
          "  R.SPRITE_TYPE, R.cacheResourceTime, R.CheckAssetExist('nothing'), "
          "type(R.LoadTextAsync)"),
      "true " + std::to_string(static_cast<int>(engine::AssetType::Sprite)) + " 30 false function");
  EXPECT_FALSE(QZ::Framework::ResourceManager::isEditor);
  // The type constants can be read but not assigned; the attempt comes back from Run as error
  // text.
  EXPECT_NE(Lua("QZ.Framework.ResourceManager.SPRITE_TYPE = 1").find("error"), std::string::npos);
}

// The group's only entry is skipped, so totalCount stays 0 and the preloader already counts as
// finished. The missing group is only logged, and the script goes on to its return.
TEST_F(FrameworkExportsTest, PreloaderGroupsAndJsonManagerAreThere) {
  ExpectLogged(engine::LogType::Error, "找不到资源组(missing)");
  EXPECT_EQ(Lua(R"lua(
    local P = QZ.Framework.Preloader
    P.AddGroup('g', {{name = 'Data/blob', extension = '.bin'}})
    local p = P(function() end, function() end)
    p:LoadGroup('g')      -- '.bin' is no kind the preloader loads: skipped
    p:LoadGroup('missing')
    return p.finished, p.totalCount, type(QZ.Framework.JsonManager.Load)
  )lua"),
            "true 0 function");
  EXPECT_TRUE(log_.Contains("找不到资源组(missing)"));
  // A group entry that is not a table, here 5, is a Lua error naming the expected type rather than
  // an entry that is skipped.
  EXPECT_NE(Lua("QZ.Framework.Preloader.AddGroup('h', {5})").find("PreloaderData expected"),
            std::string::npos);
}

}  // namespace
