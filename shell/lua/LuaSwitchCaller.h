#pragma once
// LuaSwitchCaller: the switch caller the scripts hand to the message layer. Lua makes one around
// the function that routes a frame's messages: `LuaSwitchCaller(fn)` / `LuaSwitchCaller.New(fn)`.
//
// - CallLuaFunction(parameter) calls luaFunction(parameter[0], parameter[1]) (protected, with a
//   traceback) and returns the array part of the table it returns. Null: a parameter shorter than
//   two ("参数错误", Lua is not called), an empty luaFunction, a nil result, a result that is not a
//   table (an error line), or a Lua error (logged).
// - Main thread only (a call elsewhere logs an error and returns null).
#include "QZUtility/net/ILuaSwitchCaller.h"
#include "lua-binding/LuaRef.h"

class LuaSwitchCaller : public QZ::Framework::ILuaSwitchCaller {
 public:
  explicit LuaSwitchCaller(qz::lua::LuaFunction function) : luaFunction(std::move(function)) {}

  QZ::Framework::ScriptArrayPtr CallLuaFunction(
      const QZ::Framework::ScriptArray& parameter) override;

  qz::lua::LuaFunction luaFunction;
};
