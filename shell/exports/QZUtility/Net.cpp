// The message layer's switch caller: the framework's interface and the shell's Lua implementation
// (shell/lua/LuaSwitchCaller.h).
#include "lua-binding/Binding.h"
#include "shell/lua/ScriptValueStack.h"  // right after Binding.h: ScriptValue conversions

#include "QZUtility/net/ILuaSwitchCaller.h"
#include "shell/exports/Exports.h"
#include "shell/lua/LuaSwitchCaller.h"

namespace qz::lua {

void OpenUtilityNet(LuaState& state) {
  /*# QZ.Framework.ILuaSwitchCaller
      Type only: the base of LuaSwitchCaller.
      LuaSwitchCaller(fn) / LuaSwitchCaller.New(fn) -> LuaSwitchCaller
      The message layer's switch caller (global), for WebSocket.messageSwitchCaller.
      LuaSwitchCaller:CallLuaFunction({a, b}) -> {any, ...}?
      fn(a, b)'s array part, or nil (nil result, a result that is not a table, an error, or fewer
      than two parameters: "参数错误"). */
  state.Class<QZ::Framework::ILuaSwitchCaller>("QZ.Framework.ILuaSwitchCaller").Seal();
  state.Class<LuaSwitchCaller, QZ::Framework::ILuaSwitchCaller>("LuaSwitchCaller")
      .Constructor<LuaFunction>()
      .Method<&LuaSwitchCaller::CallLuaFunction>("CallLuaFunction")
      .Seal();
}

}  // namespace qz::lua
