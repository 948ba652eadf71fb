// DebugConsole and Fps as scripts use them.
#include <string>

#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"
#include "shell/debug/DebugConsole.h"
#include "shell/debug/Fps.h"

namespace {

class DebugExportsTest : public qztest::LuaTest {};

TEST_F(DebugExportsTest, ConsoleFromLua) {
  // The handler counts "one" to "three" and is then removed with nil, so "four" is recorded but
  // not seen, and the chunk returns 3 and "three".
  EXPECT_EQ(Run("local C = QZ.Framework.DebugConsole\n"
                "C.Init(); C.SetCapacity(2); C.SetRows(1)\n"
                "local seen = {}\n"
                "C.SetLogHandler('Log', function(m, t) seen[#seen + 1] = m end)\n"
                "C.SetLogEntryMask('Log', true, false)\n"
                "local Log = QZ.Framework.Common.Log; Log('one'); Log('two'); Log('three')\n"
                "C.SetLogHandler('Log', nil); Log('four')\n"
                "C.Show(); C.Hide()\n"
                "return #seen, seen[3]"),
            "3 three");
  const auto all = QZ::Framework::DebugConsole::GetAllLogEntry();
  // Four lines passed the mask, but the capacity of 2 keeps only "three" and "four".
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].message, "four");
  // An unknown type name is reported through the engine's log and does not raise an error in the
  // script.
  ExpectLogged(engine::LogType::Error, "Invalid log type: Verbose");
  EXPECT_EQ(Run("QZ.Framework.DebugConsole.SetLogEntryMask('Verbose', true, true)"), "");
}

TEST_F(DebugExportsTest, MeterFromLua) {
  // No meter component exists yet, so the instance reaches Lua as nil.
  EXPECT_EQ(Run("return QZ.Framework.Fps.instance, QZ.Framework.Fps.needShow"), "nil false");
  engine::Screen::SetResolution(1080, 1920);
  engine::GameObject::Create("Fps")->AddComponent<QZ::Framework::Fps>();
  EXPECT_EQ(Run("local Fps = QZ.Framework.Fps\n"
                "local m = Fps.instance\n"
                "m.showPosition = Vector2(-20, 10); m.fontColor = Color(1, 1, 1, 1)\n"
                "m.exceptFrameCount = 3; m.refreshInterval = 0.5\n"
                "Fps.StartFps()\n"
                "Fps.needShow = false\n"
                "return m.fontSize, m.exceptFrameCount, m.refreshInterval, Fps.needShow"),
            "54 3 0.5 false");
  // The negative x set from Lua counts from the right edge: 1080 - 162 - 20 = 898.
  EXPECT_EQ(QZ::Framework::Fps::instance()->showRect().x, 898);
}

}  // namespace
