#pragma once
// FrameworkSetup: the Lua-dependent functions the shell installs into framework libraries that must
// not depend on Lua (the framework never includes a Lua header; these hooks are its way in).
//
// - InitDelegate(): installs the hooks; the boot calls it once during preparation, before anything
//   uses them. Calling it again installs the same functions again.
// - LuaTable2Array(table): a table handle (as Lua tables arrive, see ScriptValueStack.h) gives its
//   array part, up to the length border; nil or anything else gives null.
// - GetLuaBuffer(buffer): null gives nil; otherwise the bytes as a byte-buffer value, which reaches
//   Lua as a string, binary-safe.
// Main thread only (LuaTable2Array reads the Lua state).
#include <cstdint>
#include <vector>

#include "QZUtility/net/ILuaSwitchCaller.h"

namespace QZ::Framework {

class FrameworkSetup {
 public:
  static void InitDelegate();

  static ScriptArrayPtr LuaTable2Array(const ScriptValue& table);
  static ScriptValue GetLuaBuffer(const std::vector<std::uint8_t>* buffer);
};

}  // namespace QZ::Framework
