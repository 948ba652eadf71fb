/*
 * Runs the callback, engine and framework registrations in turn on one caller-owned state.
 */
#include "lua-binding/exports/Exports.h"

namespace qz::lua {

void OpenExports(LuaState& state) {
  RegisterCallbackTypes(state);
  OpenEngineExports(state);
  OpenFrameworkExports(state);
}

}  // namespace qz::lua
