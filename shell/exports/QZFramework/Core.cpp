// Editor conveniences scripts may leave in.
#include "QZFramework/core/EditorUtil.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenFrameworkCore(LuaState& state) {
  /*# QZ.Framework.EditorUtil
    Editor conveniences (static).
    QZ.Framework.EditorUtil.Pause()
    Does nothing outside the engine's editor. */
  state.Class<QZ::Framework::EditorUtil>("QZ.Framework.EditorUtil")
      .Function<&QZ::Framework::EditorUtil::Pause>("Pause")
      .Seal();
}

}  // namespace qz::lua
