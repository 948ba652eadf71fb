// The platform SDK bridge.
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/sdk/AndroidOstrel.h"

namespace qz::lua {

void OpenShellSdk(LuaState& state) {
  /*# QZ.Framework.AndroidOstrel: the platform SDK bridge handed to bindNativeSdk; className (read
      only). */
  state.Class<AndroidOstrel>("QZ.Framework.AndroidOstrel")
      .Property<&AndroidOstrel::className>("className");
}

}  // namespace qz::lua
