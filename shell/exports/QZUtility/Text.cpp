// The framework's string ids.
#include <cstdint>
#include <string_view>

#include "QZUtility/text/StringIdManager.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
/*# QZ.Framework.StringIdManager.Query(str) -> id (nil and "" are 0); GetString(id) -> str. */
int32_t Query(std::string_view str) { return QZ::Framework::StringIdManager::Query(str); }
}  // namespace

void OpenUtilityText(LuaState& state) {
  state.Class<QZ::Framework::StringIdManager>("QZ.Framework.StringIdManager")
      .Function<&Query>("Query")
      .Function<&QZ::Framework::StringIdManager::GetString>("GetString");
}

}  // namespace qz::lua
