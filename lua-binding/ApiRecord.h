#pragma once
// What the binding exports, as registered: the record behind `qzgame --dump-api` and the generated
// reference (docs/lua-api.md).
//
// - ClassBuilder records every class and member it registers, with the file and line of the
//   registration (the generator names them when a doc block is missing).
// - Records are process-wide: every state registers the same surface, so registering a member again
//   (another state, a second OpenExports) replaces its record instead of adding one.
// - Parameter and result types are worked out when the dump is made, so that a class registered
//   after the member that uses it shows under its Lua name.
#include <string>
#include <string_view>
#include <vector>

namespace qz::lua {

struct ClassInfo;

// Where a registration call was written: a default argument `Where where = Where::Here()` gets
// the caller's file and line (the compilers' builtins; clang 14's library has no
// std::source_location).
struct Where {
  const char* file = "";
  int line = 0;
  static Where Here(const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    return {file, line};
  }
};

struct ApiMember {
  std::string name;
  const char* kind = "";  // function, method, property, static property, constant, constructor,
                          // event, operator
  bool writable = false;  // properties and static properties
  std::string file;
  int line = 0;
  // Fills the Lua types of the parameters and of the results (out-parameters last).
  void (*describe)(std::vector<std::string>& params, std::vector<std::string>& results) = nullptr;
};

struct ApiClass {
  const ClassInfo* cls = nullptr;
  std::string name;
  std::string file;
  int line = 0;
  bool sealed = false;
  std::vector<ApiMember> members;  // in registration order
};

void RecordClass(const ClassInfo* cls, std::string_view name, const Where& where);
void RecordMember(const ClassInfo* cls, ApiMember member);
void RecordSealed(const ClassInfo* cls);
// A callback signature scripts may pass functions for: its group, the row's name, and what gives
// its signature's text (asked when the dump is made).
void RecordCallback(std::string_view group, std::string_view name, std::string (*signature)());

// Every recorded class, in registration order, and the dump as JSON:
// {"classes": [{"name", "base", "sealed", "file", "line",
//               "members": [{"name", "kind", "writable", "params", "results", "file", "line"}]}],
//  "callbacks": [{"group", "name", "signature"}]}
const std::vector<ApiClass>& RecordedClasses();
std::string DumpApi();

}  // namespace qz::lua
