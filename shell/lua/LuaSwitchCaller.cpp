#include "shell/lua/LuaSwitchCaller.h"

#include "QZUtility/log/Common.h"
#include "shell/lua/ScriptValueStack.h"

using QZ::Framework::Common;
using QZ::Framework::ScriptArray;
using QZ::Framework::ScriptArrayPtr;
using QZ::Framework::ScriptValue;

ScriptArrayPtr LuaSwitchCaller::CallLuaFunction(const ScriptArray& parameter) {
  if (parameter.size() < 2) {
    Common::LogError("参数错误");
    return nullptr;
  }
  // A copy, so that a script replacing its caller's function from inside the call cannot pull the
  // reference out from under it.
  const qz::lua::LuaFunction function = luaFunction;
  // Nil reads as an empty table reference; anything else but a table is reported by the call.
  const qz::lua::LuaTable result = function.Call<qz::lua::LuaTable>(parameter[0], parameter[1]);
  if (!result) return nullptr;
  return std::make_shared<const ScriptArray>(result.ToArray<ScriptValue>());
}
