// The QZUtility exports (shell/exports/QZUtility), as scripts use them; Debug beside Common.
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "fixtures/LuaFixture.h"

namespace {

class UtilityExportsTest : public qztest::LuaTest {};

TEST_F(UtilityExportsTest, LoggingFacades) {
  // Both errors are declared before the chunk that logs them runs.
  ExpectLogged(engine::LogType::Error, "n=1.3");
  ExpectLogged(engine::LogType::Error, "oops");
  // Without arguments the text is logged as it stands, braces included. {1,3} pads 'x' on the left
  // to three characters, and {0:F1} rounds 1.25 to 1.3.
  ASSERT_EQ(
      Run("local C = QZ.Framework.Common\n"
          "C.Log('plain {braces}'); C.LogWarning('{0} of {1,3}', 2, 'x'); C.LogError('n={0:F1}', "
          "1.25)\n"
          "Debug.Log(42); Debug.LogWarning(nil); Debug.LogError('oops', GameObject.New('ctx'))"),
      "");
  EXPECT_TRUE(log_.Contains("plain {braces}"));
  EXPECT_EQ(log_.Messages(engine::LogType::Warning), (std::vector<std::string>{"2 of   x", "nil"}));
  EXPECT_EQ(log_.Messages(engine::LogType::Error), (std::vector<std::string>{"n=1.3", "oops"}));
  // The object passed as second argument travels with the log entry as its context.
  EXPECT_EQ(log_.entries().back().context.get(), engine::GameObject::Find("ctx"));
  // Index 5 has no argument, so the call raises, and Run returns the error text.
  EXPECT_NE(Run("QZ.Framework.Common.Log('{5}', 1)").find("5"), std::string::npos);
}

TEST_F(UtilityExportsTest, StringIdsAndTypeOnlyClasses) {
  // Equal strings share one id, and GetString maps it back. Empty and nil both give 0.
  EXPECT_EQ(Run("local S = QZ.Framework.StringIdManager; local a = S.Query('alpha');"
                " return a == S.Query('alpha'), S.Query(''), S.Query(nil), S.GetString(a)"),
            "true 0 0 alpha");
  EXPECT_EQ(Run("return type(QZ.Framework.AModuleBase)"), "table");
}

}  // namespace
