// The framework's string ids.
#include <cstdint>
#include <string_view>

#include "QZUtility/text/StringIdManager.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
/*# QZ.Framework.StringIdManager
    Process-wide string ids (static).
    QZ.Framework.StringIdManager.Query(str) -> number
    The id of str, made on first use; nil and "" are 0.
    QZ.Framework.StringIdManager.GetString(id) -> string
    The string of an id; "" for an unknown one. */
int32_t Query(std::string_view str) { return QZ::Framework::StringIdManager::Query(str); }
}  // namespace

void OpenUtilityText(LuaState& state) {
  state.Class<QZ::Framework::StringIdManager>("QZ.Framework.StringIdManager")
      .Function<&Query>("Query")
      .Function<&QZ::Framework::StringIdManager::GetString>("GetString")
      .Seal();
}

}  // namespace qz::lua
