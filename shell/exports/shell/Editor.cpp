// Editor conveniences scripts may leave in.
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/lua/EditorUtil.h"

namespace qz::lua {

void OpenShellEditor(LuaState& state) {
  /*# QZ.Framework.EditorUtil.Pause() — does nothing outside the engine's editor. */
  state.Class<QZ::Framework::EditorUtil>("QZ.Framework.EditorUtil").Function<&QZ::Framework::EditorUtil::Pause>("Pause");
}

}  // namespace qz::lua
