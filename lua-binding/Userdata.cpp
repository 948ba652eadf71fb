// Object userdata and class tables.
//
// Per class and state, four tables:
// - the class table (where the name points): static functions, methods, constants; its metatable
//   reads static getters, then the base class table, and routes writes to static setters;
// - getters / setters: instance accessors by name, chained to the base class's by __index;
// - the instance metatable (registry[&ClassInfo]): __index looks up the class table, then the
//   getters, then the base classes; __newindex calls a setter or refuses.
// Accessors are called as C functions straight from __index / __newindex, with the stack as Lua
// gave it: (object, key) or (object, key, value).
#include "lua-binding/Userdata.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "lua-binding/ClassBuilder.h"
#include "lua-binding/Invoke.h"
#include "lua-binding/StateData.h"

namespace qz::lua::detail {

const char kObjectsKey = 0;
const char kSharedKey = 0;
const char kSharedMetaKey = 0;
// function -> its registered name; "\1Class" for a class's accessor metamethods (the member is the
// key in slot 2), "\2Class" for the __call constructor (slot 1 is the class table).
const char kNamesKey = 0;

namespace {

// Class-table metatable fields and instance-metatable fields (string keys, raw access).
constexpr const char* kClassField = ".class";
constexpr const char* kGettersField = ".getters";
constexpr const char* kSettersField = ".setters";
constexpr const char* kStaticGettersField = ".sgetters";
constexpr const char* kStaticSettersField = ".ssetters";
constexpr const char* kSealedField = ".sealed";
constexpr const char* kBaseField = ".base";  // in a class table's metatable: the base class table
constexpr const char* kEqField = ".eq";

std::unordered_map<std::type_index, const ClassInfo*>& DynamicClasses() {
  static std::unordered_map<std::type_index, const ClassInfo*> classes;
  return classes;
}

void PushRegistry(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Records the function on top of the stack (left there) under `name`.
void NameFunction(lua_State* L, const std::string& name) {
  PushRegistry(L, &kNamesKey);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_pushvalue(L, -2);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Pushes the instance metatable of cls in this state; returns false (and pushes nothing) if the
// class is not registered here.
bool PushClassMeta(lua_State* L, const ClassInfo* cls) {
  PushRegistry(L, cls);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

bool IsDescendant(const ClassInfo* cls, const ClassInfo* ancestor) {
  for (const ClassInfo* c = cls ? cls->base : nullptr; c; c = c->base)
    if (c == ancestor) return true;
  return false;
}

// Chooses the class an object is shown as: its dynamic class when registered here, else the
// nearest registered class up the static chain, else the root "Object" (engine objects only).
// Pushes that class's metatable.
bool ChooseClass(lua_State* L, const ClassInfo*& cls, void*& ptr, const ClassInfo* dynamicClass,
                 void* dynamicPtr, const ClassInfo* staticClass, void* staticPtr) {
  if (dynamicClass && PushClassMeta(L, dynamicClass)) {
    cls = dynamicClass;
    ptr = dynamicPtr;
    return true;
  }
  const ClassInfo* c = staticClass;
  void* p = staticPtr;
  while (c) {
    if (PushClassMeta(L, c)) {
      cls = c;
      ptr = p;
      return true;
    }
    if (!c->toBase) break;
    p = c->toBase(p);
    c = c->base;
  }
  return false;
}

// Looks `key` up in the weak cache at registry[cacheKey]; on a hit pushes the userdata and updates
// its class when the new one is more derived. Stack on entry: metatable on top. On a hit the
// metatable is replaced by the userdata.
bool FromCache(lua_State* L, const void* cacheKey, const ClassInfo* cls, void* ptr) {
  PushRegistry(L, cacheKey);  // meta, cache
  lua_pushvalue(L, -3);       // meta, cache, key
  lua_rawget(L, -2);          // meta, cache, ud?
  if (Box* box = ToBox(L, -1)) {
    if (box->cls != cls && IsDescendant(cls, box->cls)) {
      box->cls = cls;
      box->ptr = ptr;
      lua_pushvalue(L, -3);
      lua_setmetatable(L, -2);
    }
    lua_replace(L, -3);  // ud, cache
    lua_pop(L, 1);
    return true;
  }
  lua_pop(L, 2);  // meta
  return false;
}

// Stack on entry: key, metatable. Leaves the new userdata in place of both.
void NewBox(lua_State* L, const void* cacheKey, const ClassInfo* cls, void* ptr,
            std::shared_ptr<void> owner, BoxKind kind) {
  void* memory = lua_newuserdata(L, sizeof(Box));  // key, meta, ud
  Box* box = new (memory) Box();
  box->cls = cls;
  box->ptr = ptr;
  box->owner = std::move(owner);
  box->kind = kind;
  lua_pushvalue(L, -2);
  lua_setmetatable(L, -2);
  PushRegistry(L, cacheKey);  // key, meta, ud, cache
  lua_pushvalue(L, -4);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);   // cache[key] = ud
  lua_pop(L, 1);       // key, meta, ud
  lua_replace(L, -3);  // ud, meta
  lua_pop(L, 1);
}

// ---- metamethods shared by every object userdata ----------------------------------------------------

int BoxGc(lua_State* L) {
  if (Box* box = ToBox(L, 1)) box->~Box();
  return 0;
}

int BoxEq(lua_State* L) {
  const Box* a = ToBox(L, 1);
  const Box* b = ToBox(L, 2);
  if (!a || !b) return lua_pushboolean(L, 0), 1;
  const bool aAlive = a->alive(), bAlive = b->alive();
  if (aAlive && bAlive && a->cls == b->cls && lua_getmetatable(L, 1)) {
    lua_getfield(L, -1, kEqField);  // a class's own equality (Operator<F>("__eq"))
    if (lua_isfunction(L, -1)) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_call(L, 2, 1);
      lua_pushboolean(L, lua_toboolean(L, -1));
      return 1;
    }
    lua_pop(L, 2);
  }
  lua_pushboolean(L,
                  (!aAlive && !bAlive) || (aAlive && bAlive && a->owner.get() == b->owner.get()));
  return 1;
}

int BoxToString(lua_State* L) {
  const Box* box = ToBox(L, 1);
  if (!box || !box->alive()) {
    lua_pushliteral(L, "null");
    return 1;
  }
  if (box->kind == BoxKind::Engine) {
    const auto* object = static_cast<const engine::detail::ObjectAnchor*>(box->owner.get())->object;
    const std::string text = object->name() + " (" + box->cls->name + ")";
    lua_pushlstring(L, text.data(), text.size());
  } else {
    lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->ptr);
  }
  return 1;
}

// ---- lookups ----------------------------------------------------------------------------------------

// Instance __index. Upvalues: class table, getters.
int InstanceIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (!lua_isnil(L, -1)) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  if (lua_CFunction getter = lua_tocfunction(L, -1)) {
    lua_settop(L, 2);
    return getter(L);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));  // the base classes' members
  return 1;
}

// Instance __newindex. Upvalues: setters, getters, class name.
int InstanceNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_CFunction setter = lua_tocfunction(L, -1)) {
    lua_settop(L, 3);
    setter(L);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  const bool readOnly = !lua_isnil(L, -1);
  lua_pop(L, 1);
  const char* key = lua_tostring(L, 2);
  if (readOnly)
    return luaL_error(L, "property '%s' of %s is read-only", key,
                      lua_tostring(L, lua_upvalueindex(3)));
  return luaL_error(L, "%s has no property '%s'", lua_tostring(L, lua_upvalueindex(3)),
                    key ? key : "?");
}

const char* KeyText(lua_State* L, int i) {
  return lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER ? lua_tostring(L, i)
                                                                        : luaL_typename(L, i);
}

// Class table __index. Upvalues: static getters, base class table (or nil).
int StaticIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_CFunction getter = lua_tocfunction(L, -1)) {
    lua_settop(L, 2);
    return getter(L);
  }
  if (lua_isnil(L, lua_upvalueindex(2))) return 0;
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  return 1;
}

// Class table __newindex. Upvalues: static setters, static getters, class name, class metatable.
int StaticNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(1));
  if (lua_CFunction setter = lua_tocfunction(L, -1)) {
    lua_settop(L, 3);
    setter(L);
    return 0;
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_rawget(L, lua_upvalueindex(2));
  if (!lua_isnil(L, -1))
    return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                      lua_tostring(L, lua_upvalueindex(3)));
  lua_pop(L, 1);
  // The static properties of the base classes.
  lua_getfield(L, lua_upvalueindex(4), kBaseField);
  while (lua_istable(L, -1) && lua_getmetatable(L, -1)) {  // base, meta
    lua_getfield(L, -1, kStaticSettersField);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_CFunction setter = lua_tocfunction(L, -1)) {
      lua_settop(L, 3);
      setter(L);
      return 0;
    }
    lua_pop(L, 2);
    lua_getfield(L, -1, kStaticGettersField);
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
      return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                        lua_tostring(L, lua_upvalueindex(3)));
    lua_pop(L, 2);
    lua_getfield(L, -1, kBaseField);  // base, meta, next
    lua_remove(L, -2);
    lua_remove(L, -2);
  }
  lua_settop(L, 3);
  lua_getfield(L, lua_upvalueindex(4), kSealedField);
  if (lua_toboolean(L, -1))
    return luaL_error(L, "no member '%s' in class %s", KeyText(L, 2),
                      lua_tostring(L, lua_upvalueindex(3)));
  lua_pop(L, 1);
  lua_rawset(L, 1);  // scripts may add their own fields to an open class table
  return 0;
}

// Pushes the table at the dotted `name` below the globals, making missing parts.
void PushPath(lua_State* L, std::string_view name) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  while (!name.empty()) {
    const size_t dot = name.find('.');
    const std::string part(name.substr(0, dot));
    lua_getfield(L, -1, part.c_str());
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushvalue(L, -1);
      lua_setfield(L, -3, part.c_str());
    }
    lua_remove(L, -2);
    name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  }
}

void PushMetaField(lua_State* L, const ClassInfo* cls, const char* field) {
  if (!PushClassMeta(L, cls))
    throw std::logic_error("lua-binding: class " + cls->name + " is not registered");
  lua_getfield(L, -1, field);
  lua_remove(L, -2);
}

void NewWeakTable(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

int IsNull(lua_State* L) {
  if (IsNil(L, 1)) return lua_pushboolean(L, 1), 1;
  const Box* box = ToBox(L, 1);
  lua_pushboolean(L, box && !box->alive());
  return 1;
}

}  // namespace

// ---- boxes ------------------------------------------------------------------------------------------

Box* ToBox(lua_State* L, int i) {
  if (lua_type(L, i) != LUA_TUSERDATA || lua_objlen(L, i) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, i));
  return box->magic == Box::kMagic ? box : nullptr;
}

void* CastBox(const Box* box, const ClassInfo* target) {
  void* p = box->ptr;
  for (const ClassInfo* c = box->cls; c; c = c->base) {
    if (c == target) return p;
    if (!c->toBase) return nullptr;
    p = c->toBase(p);
  }
  return nullptr;
}

void RegisterDynamicClass(const std::type_info& type, const ClassInfo* cls) {
  DynamicClasses()[type] = cls;
}

const ClassInfo* FindDynamicClass(const std::type_info& type) {
  auto& classes = DynamicClasses();
  auto it = classes.find(type);
  return it == classes.end() ? nullptr : it->second;
}

void PushEngineObject(lua_State* L, engine::Object* object, const ClassInfo* dynamicClass,
                      void* dynamicPtr, const ClassInfo* staticClass, void* staticPtr) {
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;
  if (!ChooseClass(L, cls, ptr, dynamicClass, dynamicPtr, staticClass, staticPtr)) {
    cls = &ClassInfoOf<engine::Object>();
    ptr = object;
    if (!PushClassMeta(L, cls)) {
      lua_pushnil(L);  // not a LuaState (no root class): nothing to show the object as
      return;
    }
  }
  lua_pushnumber(L, object->GetInstanceID());  // meta, key
  lua_insert(L, -2);                           // key, meta
  if (FromCache(L, &kObjectsKey, cls, ptr)) {  // key, ud
    lua_remove(L, -2);
    return;
  }
  NewBox(L, &kObjectsKey, cls, ptr, std::shared_ptr<void>(object->anchor()), BoxKind::Engine);
}

void PushSharedObject(lua_State* L, std::shared_ptr<void> owner, const void* key,
                      const ClassInfo* dynamicClass, void* dynamicPtr, const ClassInfo* staticClass,
                      void* staticPtr) {
  const ClassInfo* cls = nullptr;
  void* ptr = nullptr;
  if (!ChooseClass(L, cls, ptr, dynamicClass, dynamicPtr, staticClass, staticPtr)) {
    luaL_error(L, "class %s is not registered in this Lua state", staticClass->name.c_str());
    return;
  }
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_insert(L, -2);
  if (FromCache(L, &kSharedKey, cls, ptr)) {
    lua_remove(L, -2);
    return;
  }
  NewBox(L, &kSharedKey, cls, ptr, std::move(owner), BoxKind::Shared);
}

void DestroyedError(lua_State* L, const Box* box) {
  luaL_error(L,
             "The object of type '%s' has been destroyed but you are still trying to access it "
             "(in '%s').",
             box->cls->name.c_str(), CurrentFunctionName(L).c_str());
  std::abort();
}

// ---- registration -----------------------------------------------------------------------------------

void RegisterClass(lua_State* L, ClassInfo* cls, std::string_view name, const ClassInfo* base,
                   void* (*toBase)(void*), const std::type_info& type) {
  cls->name = std::string(name);
  if (base) {
    cls->base = base;
    cls->toBase = toBase;
  }
  RegisterDynamicClass(type, cls);
  if (PushClassMeta(L, cls)) {
    lua_pop(L, 1);
    return;
  }
  const int top = lua_gettop(L);
  if (base && !PushClassMeta(L, base))
    throw std::logic_error("lua-binding: register the base class " + base->name + " before " +
                           cls->name);
  const int baseMeta = base ? lua_gettop(L) : 0;

  PushPath(L, name);  // the class table
  const int classTable = lua_gettop(L);
  lua_newtable(L);  // getters
  const int getters = lua_gettop(L);
  lua_newtable(L);  // setters
  const int setters = lua_gettop(L);
  lua_newtable(L);  // static getters
  const int staticGetters = lua_gettop(L);
  lua_newtable(L);  // static setters
  const int staticSetters = lua_gettop(L);
  if (base) {
    for (auto [table, field] :
         {std::pair{getters, kGettersField}, std::pair{setters, kSettersField}}) {
      lua_createtable(L, 0, 1);
      lua_getfield(L, baseMeta, field);
      lua_setfield(L, -2, "__index");
      lua_setmetatable(L, table);
    }
  }

  // The class table's metatable.
  const std::string accessorName = "\1" + cls->name;
  lua_createtable(L, 0, 4);
  lua_pushvalue(L, staticGetters);
  if (base) lua_getfield(L, baseMeta, kClassField);
  else lua_pushnil(L);
  lua_pushcclosure(L, &StaticIndex, 2);
  NameFunction(L, accessorName);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, staticSetters);
  lua_pushvalue(L, staticGetters);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -4);
  lua_pushcclosure(L, &StaticNewIndex, 4);
  NameFunction(L, accessorName);
  lua_setfield(L, -2, "__newindex");
  lua_pushvalue(L, staticGetters);
  lua_setfield(L, -2, kStaticGettersField);
  lua_pushvalue(L, staticSetters);
  lua_setfield(L, -2, kStaticSettersField);
  if (base) {
    lua_getfield(L, baseMeta, kClassField);
    lua_setfield(L, -2, kBaseField);
  }
  lua_setmetatable(L, classTable);

  // The instance metatable. __gc, __eq and __tostring must be the same function values in every
  // class: Lua only calls __eq when both operands share it.
  lua_pushlightuserdata(L, cls);
  lua_createtable(L, 0, 10);
  lua_pushvalue(L, classTable);
  lua_pushvalue(L, getters);
  lua_pushcclosure(L, &InstanceIndex, 2);
  NameFunction(L, accessorName);
  lua_setfield(L, -2, "__index");
  lua_pushvalue(L, setters);
  lua_pushvalue(L, getters);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, &InstanceNewIndex, 3);
  NameFunction(L, accessorName);
  lua_setfield(L, -2, "__newindex");
  PushRegistry(L, &kSharedMetaKey);
  for (const char* event : {"__gc", "__eq", "__tostring"}) {
    lua_getfield(L, -1, event);
    lua_setfield(L, -3, event);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, classTable);
  lua_setfield(L, -2, kClassField);
  lua_pushvalue(L, getters);
  lua_setfield(L, -2, kGettersField);
  lua_pushvalue(L, setters);
  lua_setfield(L, -2, kSettersField);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_settop(L, top);
}

void SetClassField(lua_State* L, const ClassInfo* cls, const char* name) {
  if (lua_isfunction(L, -1)) NameFunction(L, cls->name + "." + name);
  PushMetaField(L, cls, kClassField);
  lua_insert(L, -2);
  lua_pushstring(L, name);
  lua_insert(L, -2);
  lua_rawset(L, -3);  // raw: a sealed class still takes registrations made after its sealing
  lua_pop(L, 1);
}

void SetAccessor(lua_State* L, const ClassInfo* cls, Accessor kind, const char* name,
                 lua_CFunction f) {
  switch (kind) {
    case Accessor::Getter: PushMetaField(L, cls, kGettersField); break;
    case Accessor::Setter: PushMetaField(L, cls, kSettersField); break;
    case Accessor::StaticGetter:
    case Accessor::StaticSetter:
      PushMetaField(L, cls, kClassField);
      lua_getmetatable(L, -1);
      lua_getfield(L, -1,
                   kind == Accessor::StaticGetter ? kStaticGettersField : kStaticSettersField);
      lua_replace(L, -3);
      lua_pop(L, 1);
      break;
  }
  lua_pushcfunction(L, f);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

void SetConstructor(lua_State* L, const ClassInfo* cls, lua_CFunction newFunction,
                    lua_CFunction callFunction) {
  PushMetaField(L, cls, kClassField);
  lua_pushcfunction(L, newFunction);
  NameFunction(L, cls->name + ".New");
  lua_setfield(L, -2, "New");
  lua_getmetatable(L, -1);
  lua_pushcfunction(L, callFunction);
  NameFunction(L, "\2" + cls->name);
  lua_setfield(L, -2, "__call");
  lua_pop(L, 2);
}

void SealClass(lua_State* L, const ClassInfo* cls) {
  PushMetaField(L, cls, kClassField);
  lua_getmetatable(L, -1);
  lua_pushboolean(L, 1);
  lua_setfield(L, -2, kSealedField);
  lua_pop(L, 2);
}

void SetOperator(lua_State* L, const ClassInfo* cls, const char* event, lua_CFunction f) {
  if (!PushClassMeta(L, cls))
    throw std::logic_error("lua-binding: class " + cls->name + " is not registered");
  lua_pushcfunction(L, f);
  NameFunction(L, cls->name + "." + event);
  lua_setfield(L, -2, std::strcmp(event, "__eq") == 0 ? kEqField : event);
  lua_pop(L, 1);
}

// ---- names in errors ----------------------------------------------------------------------------

namespace {
struct Running {
  std::string name;
  char kind = 0;  // 0: a function, 1: an accessor, 2: a __call constructor
  bool method = false;
};

Running RunningFunction(lua_State* L) {
  Running r;
  lua_Debug ar{};
  if (!lua_getstack(L, 0, &ar)) return {"?", 0, false};
  lua_getinfo(L, "nf", &ar);  // pushes the function
  r.method = ar.namewhat && std::strcmp(ar.namewhat, "method") == 0;
  PushRegistry(L, &kNamesKey);
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TSTRING) r.name = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  if (r.name.empty()) {
    r.name = ar.name ? ar.name : "?";
    return r;
  }
  if (r.name[0] == '\1' || r.name[0] == '\2') {
    r.kind = r.name[0];
    r.name.erase(0, 1);
  }
  if (r.kind == 1) {
    r.name += '.';
    r.name += lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "?";
  }
  return r;
}
}  // namespace

std::string CurrentFunctionName(lua_State* L) { return RunningFunction(L).name; }

void ArgError(lua_State* L, int i, const char* message) {
  const Running r = RunningFunction(L);
  if (r.kind == 1) {
    luaL_error(L, "bad %s for '%s' (%s)", i >= 3 ? "value" : "object", r.name.c_str(), message);
  } else {
    if (r.kind == 2) --i;
    if (r.method && --i == 0)
      luaL_error(L, "calling '%s' on bad self (%s)", r.name.c_str(), message);
    luaL_error(L, "bad argument #%d to '%s' (%s)", i, r.name.c_str(), message);
  }
  std::abort();
}

// The core's part of a new state: object caches, shared metamethods, the root class, isnull.
void OpenObjects(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kNamesKey));
  lua_newtable(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
  NewWeakTable(L, &kObjectsKey);
  NewWeakTable(L, &kSharedKey);
  lua_pushlightuserdata(L, const_cast<char*>(&kSharedMetaKey));
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, &BoxGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &BoxEq);
  lua_setfield(L, -2, "__eq");
  lua_pushcfunction(L, &BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_rawset(L, LUA_REGISTRYINDEX);
  ClassBuilder<engine::Object>(L, "Object");
  lua_pushcfunction(L, &IsNull);
  lua_setglobal(L, "isnull");
}

}  // namespace qz::lua::detail
