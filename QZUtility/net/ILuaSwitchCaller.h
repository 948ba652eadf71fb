#pragma once
// The values that cross between the scripts and framework code that must not see Lua (the message
// layer, the map hooks), and the switch caller through which the message layer hands each frame's
// messages to Lua.
//
// ScriptValue: one script value, held without Lua.
// - nil (std::monostate), a boolean, a number (every Lua number is a double), a text, a byte
//   buffer, an array of values, or a handle.
// - Text and bytes both reach Lua as strings; what comes back from Lua as a string is always text.
// - An array (ScriptArrayPtr, shared and immutable) reaches Lua as a new table, 1-based; a nil
//   element leaves a hole there, as a nil in a table constructor does. A null ScriptArrayPtr is nil.
// - A handle is a script-side value the framework keeps and hands back without looking inside (a
//   Lua table or function reference, made and read by the shell). Tables coming from Lua arrive as
//   handles, so a table passed back to Lua is the same table.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace QZ::Framework {

struct ScriptValue;
using ScriptArray = std::vector<ScriptValue>;
using ScriptArrayPtr = std::shared_ptr<const ScriptArray>;

struct ScriptBytes {
  std::vector<std::uint8_t> bytes;
};

struct ScriptHandle {
  std::any value;
};

struct ScriptValue {
  using Storage = std::variant<std::monostate, bool, double, std::string, ScriptBytes,
                               ScriptArrayPtr, ScriptHandle>;
  Storage value;

  ScriptValue() = default;
  ScriptValue(std::nullptr_t) {}
  ScriptValue(bool b) : value(b) {}
  template <class N>
    requires(std::is_arithmetic_v<N> && !std::is_same_v<N, bool>)
  ScriptValue(N n) : value(static_cast<double>(n)) {}
  ScriptValue(std::string text) : value(std::move(text)) {}
  ScriptValue(const char* text) : value(std::string(text ? text : "")) {}
  ScriptValue(ScriptBytes bytes) : value(std::move(bytes)) {}
  ScriptValue(ScriptArrayPtr array) : value(std::move(array)) {}
  ScriptValue(ScriptHandle handle) : value(std::move(handle)) {}

  // Nil, or an array alternative holding null.
  bool isNil() const {
    if (const auto* a = std::get_if<ScriptArrayPtr>(&value)) return *a == nullptr;
    return std::holds_alternative<std::monostate>(value);
  }
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
};

// ILuaSwitchCaller: routes the messages of one frame through Lua.
// - CallLuaFunction(parameter): parameter is [described-message values, byte-payload values], each
//   an array or nil. Returns the array of values Lua wants sent, or null when Lua returned nil, or
//   something that is not a table (logged), or failed (logged with its traceback). A parameter
//   with fewer than two elements logs "参数错误" and returns null without calling Lua.
// - Main thread only.
class ILuaSwitchCaller {
 public:
  virtual ~ILuaSwitchCaller() = default;
  virtual ScriptArrayPtr CallLuaFunction(const ScriptArray& parameter) = 0;
};

}  // namespace QZ::Framework
