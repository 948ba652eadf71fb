/*
 * Collects the exported classes with their members, and the callback signatures, in two
 * process-wide lists, and turns both into JSON on request. A class has to be recorded before its
 * members or its sealed mark, because those calls look it up by its ClassInfo pointer and do
 * nothing when it is not found. Both lists keep the order of first registration, and the dump
 * follows it.
 */
#include "lua-binding/ApiRecord.h"

#include <nlohmann/json.hpp>

#include "lua-binding/Userdata.h"

namespace qz::lua {

namespace {
// A function-local static is built on the first call, so the list is ready even for a registration
// that runs during static initialization.
std::vector<ApiClass>& Classes() {
  static std::vector<ApiClass> classes;
  return classes;
}

struct CallbackRecord {
  std::string group, name;
  std::string (*signature)();
};
std::vector<CallbackRecord>& Callbacks() {
  static std::vector<CallbackRecord> callbacks;
  return callbacks;
}

ApiClass* Find(const ClassInfo* cls) {
  // The pointer returned leads into the vector, so it holds only until RecordClass next appends a
  // class.
  for (ApiClass& c : Classes())
    if (c.cls == cls) return &c;
  return nullptr;
}
}  // namespace

void RecordClass(const ClassInfo* cls, std::string_view name, const Where& where) {
  if (ApiClass* c = Find(cls)) {
    // A class first made by the binding core (the root "Object") belongs to the export that gives
    // it members.
    if (c->members.empty()) {
      c->file = where.file;
      c->line = where.line;
    }
    return;
  }
  Classes().push_back({cls, std::string(name), where.file, where.line, false, {}});
}

void RecordMember(const ClassInfo* cls, ApiMember member) {
  ApiClass* c = Find(cls);
  if (!c) return;
  // Name and kind together identify a member, so a method and a property may share a name. Kinds
  // are compared as text, since equal literals need not have equal addresses. A match is
  // overwritten in place and keeps its position.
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

void RecordCallback(std::string_view group, std::string_view name, std::string (*signature)()) {
  // The first signature function stored for a group and name stays; unlike a member, a repeat is
  // ignored.
  for (const CallbackRecord& c : Callbacks())
    if (c.group == group && c.name == name) return;
  Callbacks().push_back({std::string(group), std::string(name), signature});
}

const std::vector<ApiClass>& RecordedClasses() { return Classes(); }

std::string DumpApi() {
  nlohmann::ordered_json classes = nlohmann::ordered_json::array();
  for (const ApiClass& c : Classes()) {
    nlohmann::ordered_json members = nlohmann::ordered_json::array();
    for (const ApiMember& m : c.members) {
      std::vector<std::string> params, results;
      if (m.describe) m.describe(params, results);
      else params.push_back("...");  // a hand-written function: its doc block tells
      members.push_back({{"name", m.name},
                         {"kind", m.kind},
                         {"writable", m.writable},
                         {"params", params},
                         {"results", results},
                         {"file", m.file},
                         {"line", m.line}});
    }
    // A class without a base gets an empty string here, so the key is present in each entry.
    classes.push_back({{"name", c.name},
                       {"base", c.cls && c.cls->base ? c.cls->base->name : ""},
                       {"sealed", c.sealed},
                       {"file", c.file},
                       {"line", c.line},
                       {"members", std::move(members)}});
  }
  nlohmann::ordered_json callbacks = nlohmann::ordered_json::array();
  for (const CallbackRecord& c : Callbacks())
    callbacks.push_back({{"group", c.group}, {"name", c.name}, {"signature", c.signature()}});
  return nlohmann::ordered_json{{"classes", std::move(classes)},
                                {"callbacks", std::move(callbacks)}}
             .dump(1) +
         "\n";
}

}  // namespace qz::lua
