#include "lua-binding/ApiRecord.h"

#include <nlohmann/json.hpp>

#include "lua-binding/Userdata.h"

namespace qz::lua {

namespace {
std::vector<ApiClass>& Classes() {
  static std::vector<ApiClass> classes;
  return classes;
}

ApiClass* Find(const ClassInfo* cls) {
  for (ApiClass& c : Classes())
    if (c.cls == cls) return &c;
  return nullptr;
}
}  // namespace

void RecordClass(const ClassInfo* cls, std::string_view name, const std::source_location& where) {
  if (Find(cls)) return;
  Classes().push_back(
      {cls, std::string(name), where.file_name(), static_cast<int>(where.line()), false, {}});
}

void RecordMember(const ClassInfo* cls, ApiMember member) {
  ApiClass* c = Find(cls);
  if (!c) return;
  for (ApiMember& m : c->members)
    if (m.name == member.name && std::string_view(m.kind) == member.kind) {
      m = std::move(member);
      return;
    }
  c->members.push_back(std::move(member));
}

void RecordSealed(const ClassInfo* cls) {
  if (ApiClass* c = Find(cls)) c->sealed = true;
}

const std::vector<ApiClass>& RecordedClasses() { return Classes(); }

std::string DumpApi() {
  nlohmann::ordered_json classes = nlohmann::ordered_json::array();
  for (const ApiClass& c : Classes()) {
    nlohmann::ordered_json members = nlohmann::ordered_json::array();
    for (const ApiMember& m : c.members) {
      std::vector<std::string> params, results;
      if (m.describe) m.describe(params, results);
      members.push_back({{"name", m.name},
                         {"kind", m.kind},
                         {"writable", m.writable},
                         {"params", params},
                         {"results", results},
                         {"file", m.file},
                         {"line", m.line}});
    }
    classes.push_back({{"name", c.name},
                       {"base", c.cls && c.cls->base ? c.cls->base->name : ""},
                       {"sealed", c.sealed},
                       {"file", c.file},
                       {"line", c.line},
                       {"members", std::move(members)}});
  }
  return nlohmann::ordered_json{{"classes", std::move(classes)}}.dump(1) + "\n";
}

}  // namespace qz::lua
