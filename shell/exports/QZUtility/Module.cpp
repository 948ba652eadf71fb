// The framework's module base.
#include "QZUtility/module/ModuleManager.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void OpenUtilityModule(LuaState& state) {
  /*# QZ.Framework.AModuleBase
      Type only: the base of the framework's modules (ResourceManager). */
  state.Class<QZ::Framework::AModuleBase>("QZ.Framework.AModuleBase").Seal();
}

}  // namespace qz::lua
