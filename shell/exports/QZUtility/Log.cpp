// The framework's log door. The framework itself never includes Lua: its Lua face lives in this tree.
#include <cstdint>
#include <string>
#include <vector>

#include "QZUtility/log/Common.h"
#include "QZUtility/text/CompositeFormat.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

namespace {
using QZ::Framework::Common;
using QZ::Framework::FormatArg;

// A Lua value as a format argument: numbers (integers stay integers), strings, booleans, nil;
// anything else as tostring writes it.
FormatArg ToFormatArg(lua_State* L, int i) {
  switch (lua_type(L, i)) {
    case LUA_TNUMBER: {
      const lua_Number n = lua_tonumber(L, i);
      const auto whole = static_cast<std::int64_t>(n);
      if (static_cast<lua_Number>(whole) == n) return FormatArg(whole);
      return FormatArg(static_cast<double>(n));
    }
    case LUA_TBOOLEAN: return FormatArg(lua_toboolean(L, i) != 0);
    case LUA_TNIL:
    case LUA_TNONE: return FormatArg();
    default: return FormatArg(Stack<AnyText>::get(L, i).text);
  }
}

// The message as it is, or formatted with the remaining arguments ({0}, {1,8:F2}, ...). A bad
// format raises a Lua error naming the position.
std::string Compose(const AnyText& message, const VarArgs& args) {
  if (args.count == 0) return message.text;
  std::vector<FormatArg> values;
  values.reserve(static_cast<size_t>(args.count));
  for (int i = 0; i < args.count; ++i) values.push_back(ToFormatArg(args.L, args.first + i));
  return QZ::Framework::FormatComposite(message.text, values);
}

/*# QZ.Framework.Common
    The framework's log (static).
    QZ.Framework.Common.Log(message [, args...])
    Writes an information line. With args the message is a composite format ("{0} of {1}", "{0,8:F2}")
    and a bad format raises an error; without, it is written as it is.
    QZ.Framework.Common.LogWarning(message [, args...])
    The same at warning level.
    QZ.Framework.Common.LogError(message [, args...])
    The same at error level. */
void Log(AnyText message, VarArgs args) { Common::Log(Compose(message, args)); }
void LogWarning(AnyText message, VarArgs args) { Common::LogWarning(Compose(message, args)); }
void LogError(AnyText message, VarArgs args) { Common::LogError(Compose(message, args)); }

// Lua's print, through the log: the arguments as tostring writes them, separated by tabs, at
// information level with "lua" as the context, so they reach the console and the --log file.
int Print(lua_State* L) {
  const int n = lua_gettop(L);
  std::string line;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) line += '\t';
    line += Stack<AnyText>::get(L, i).text;
  }
  line += " (lua)";
  Common::Log(line);
  return 0;
}
}  // namespace

void OpenUtilityLog(LuaState& state) {
  state.Class<Common>("QZ.Framework.Common")
      .Function<&Log>("Log")
      .Function<&LogWarning>("LogWarning")
      .Function<&LogError>("LogError")
      .Seal();
  lua_pushcfunction(state.L(), &Print);
  lua_setglobal(state.L(), "print");
}

}  // namespace qz::lua
