/*
 * Carries callbacks between Lua and C++: function and self pairs, event objects, native delegates
 * that Lua can call, and the per-state cache of callback entries. Each of the three kinds of Lua
 * value gets a metatable that OpenCallbacks stores in the registry under the address of a static
 * key, so OpenCallbacks has to run before any of them is created. Events and callables own C++
 * objects, which their __gc handlers destroy. Add, Remove and the + and - operators all go through
 * Change, which resolves the callback to stack slots and hands those to the EventAccess.
 */
#include "lua-binding/Callback.h"

#include <cstdlib>
#include <string>

#include "lua-binding/StateData.h"

namespace qz::lua::detail {

// Only the addresses of these keys matter, not their values: distinct objects have distinct
// addresses, so the registry entries cannot collide with each other or with string keys.
const char kPairKey = 0;
const char kEventKey = 0;
const char kCallableKey = 0;

namespace {

void PushRegistry(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

bool HasMetatable(lua_State* L, int i, const void* key) {
  // With no metatable, lua_getmetatable pushes nothing, so there is nothing to pop on this path.
  // Otherwise two values are pushed and both are popped below.
  if (!lua_getmetatable(L, i)) return false;
  PushRegistry(L, key);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

// ---- delegate(fn, self) -----------------------------------------------------------------------------

int MakePair(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  if (!IsNil(L, 2)) luaL_checktype(L, 2, LUA_TTABLE);
  // Slot 1 holds the function and slot 2 the self table. CallPair, ReadCallbackSource and
  // PushDelegatePair rely on the same layout.
  lua_createtable(L, 2, 0);
  lua_pushvalue(L, 1);
  lua_rawseti(L, -2, 1);
  lua_pushvalue(L, 2);
  lua_rawseti(L, -2, 2);
  PushRegistry(L, &kPairKey);
  lua_setmetatable(L, -2);
  return 1;
}

// A pair called from Lua calls fn(self, ...).
int CallPair(lua_State* L) {
  // The count includes the pair itself at slot 1. For pair(10, 20) n is 3: fn, self, 10 and 20 are
  // pushed and the call takes 3 arguments, self having replaced the pair. The results then lie
  // above the first 3 slots, hence the subtraction at the end.
  const int n = lua_gettop(L);
  lua_rawgeti(L, 1, 1);
  lua_rawgeti(L, 1, 2);
  for (int i = 2; i <= n; ++i) lua_pushvalue(L, i);
  lua_call(L, n, LUA_MULTRET);
  return lua_gettop(L) - n;
}

// ---- event objects ----------------------------------------------------------------------------------

struct EventBox {
  static constexpr std::uint64_t kMagic = 0x746e7645754c5a51;  // "QZLuEvnt"
  std::uint64_t magic = kMagic;
  EventAccess* access = nullptr;
};

EventAccess* ToEvent(lua_State* L, int i) {
  // Type and size are tested before the memory is read as an EventBox, so a smaller userdata is
  // not read past its end. A box whose access was already deleted gives null as well, like a value
  // that is no event.
  if (lua_type(L, i) != LUA_TUSERDATA || lua_objlen(L, i) != sizeof(EventBox)) return nullptr;
  auto* box = static_cast<EventBox*>(lua_touserdata(L, i));
  return box->magic == EventBox::kMagic ? box->access : nullptr;
}

EventAccess* CheckEvent(lua_State* L, int i) {
  EventAccess* access = ToEvent(L, i);
  if (!access) TypeError(L, i, "event");
  return access;
}

// Runs Add or Remove for the callback at `fn` with an optional self table at `self`.
void Change(lua_State* L, EventAccess* access, int fn, int self, bool add) {
  // A pair is unpacked onto the stack, and Add and Remove get slot numbers rather than values. The
  // pushed values therefore have to stay until the call returns, and are popped only at the end.
  const CallbackSource source = ReadCallbackSource(L, fn);
  int selfSlot = source.self;
  if (self && !IsNil(L, self)) {
    luaL_checktype(L, self, LUA_TTABLE);
    selfSlot = self;
  }
  if (add) access->Add(L, source.function, selfSlot);
  else access->Remove(L, source.function, selfSlot);
  lua_pop(L, source.pushed);
}

int EventAdd(lua_State* L) {
  Change(L, CheckEvent(L, 1), 2, 3, true);
  return 0;
}
int EventRemove(lua_State* L) {
  Change(L, CheckEvent(L, 1), 2, 3, false);
  return 0;
}
int EventCount(lua_State* L) {
  lua_pushinteger(L, CheckEvent(L, 1)->Count());
  return 1;
}
// evt + fn and fn + evt add; both give the event object back (so `evt = evt + fn` works).
int EventPlus(lua_State* L) {
  // Lua passes the operands in the order written, so the event may be either one, and 3 - e is the
  // other slot. For fn + evt, e is 2 and the callback is at 1. If neither is an event, e is 2 and
  // CheckEvent raises the error.
  const int e = ToEvent(L, 1) ? 1 : 2;
  Change(L, CheckEvent(L, e), 3 - e, 0, true);
  lua_pushvalue(L, e);
  return 1;
}
int EventMinus(lua_State* L) {
  // Subtraction is not symmetric: the event has to be the left operand, and fn - evt ends in a
  // type error.
  Change(L, CheckEvent(L, 1), 2, 0, false);
  lua_pushvalue(L, 1);
  return 1;
}
int EventGc(lua_State* L) {
  if (lua_objlen(L, 1) == sizeof(EventBox)) {
    auto* box = static_cast<EventBox*>(lua_touserdata(L, 1));
    delete box->access;
    // Clearing the pointer makes ToEvent return null for an object reached after its finalizer
    // ran, so the deleted access is not used.
    box->access = nullptr;
  }
  return 0;
}
int EventToString(lua_State* L) {
  lua_pushfstring(L, "event (%d handlers)", ToEvent(L, 1) ? ToEvent(L, 1)->Count() : 0);
  return 1;
}

// ---- native delegates as callable values ------------------------------------------------------------

struct CallableHeader {
  // Placed at the start of the userdata; the delegate's own storage follows at kCallableOffset.
  // The two pointers let the shared metatable handlers work without knowing the delegate's type.
  void (*destroy)(void*);
  lua_CFunction call;
};
// Rounds the header size up to a multiple of the strictest standard alignment, so that the storage
// offset suits any ordinary type. With an alignment of 16, a 16-byte header gives 16 and a 24-byte
// one would give 32.
constexpr std::size_t kCallableOffset = (sizeof(CallableHeader) + alignof(std::max_align_t) - 1) /
                                        alignof(std::max_align_t) * alignof(std::max_align_t);

int CallableCall(lua_State* L) {
  auto* header = static_cast<CallableHeader*>(lua_touserdata(L, 1));
  return header->call(L);
}
int CallableGc(lua_State* L) {
  auto* header = static_cast<CallableHeader*>(lua_touserdata(L, 1));
  // Only the stored object is destroyed here; Lua frees the memory block itself.
  header->destroy(reinterpret_cast<char*>(header) + kCallableOffset);
  return 0;
}

}  // namespace

// ---- registry and cache -----------------------------------------------------------------------------

bool IsCallbackRegistered(lua_State* L, std::type_index signature) {
  LuaState::Data* data = DataOf(L);
  return data && data->callbackTypes.contains(signature);
}

void AddCallbackType(lua_State* L, std::type_index signature) {
  if (LuaState::Data* data = DataOf(L)) data->callbackTypes.insert(signature);
}

void RaiseNotRegistered(lua_State* L, const std::type_info& delegateType) {
  {
    // The inner block destroys the string before RaiseMessage runs, because a Lua error may jump
    // past C++ destructors. Lua keeps its own copy of the bytes.
    const std::string message =
        "Delegate " + engine::DemangledTypeName(delegateType) + " not register";
    lua_pushlstring(L, message.data(), message.size());
  }
  RaiseMessage(L);
}

CallbackEntry* FindCallback(lua_State* L, const CallbackKey& key) {
  LuaState::Data* data = DataOf(L);
  if (!data) return nullptr;
  auto it = data->callbacks.find(key);
  // The state's data keeps ownership, so the pointer is good only while the entry stays in the
  // map; StoreCallback under the same key destroys the old entry.
  return it == data->callbacks.end() ? nullptr : it->second.get();
}

void StoreCallback(lua_State* L, const CallbackKey& key, std::unique_ptr<CallbackEntry> entry) {
  if (LuaState::Data* data = DataOf(L)) data->callbacks[key] = std::move(entry);
}

CallbackEntry* FindCallbackIf(lua_State* L, std::type_index signature,
                              bool (*visit)(const CallbackEntry&, const void*),
                              const void* context) {
  LuaState::Data* data = DataOf(L);
  if (!data) return nullptr;
  // The key cannot be looked up directly here, so this walks the entries and returns the first one
  // of this signature that the visitor accepts.
  for (auto& [key, entry] : data->callbacks)
    if (key.signature == signature && visit(*entry, context)) return entry.get();
  return nullptr;
}

bool IsCallbackValue(lua_State* L, int i) {
  return lua_type(L, i) == LUA_TFUNCTION ||
         (lua_type(L, i) == LUA_TTABLE && HasMetatable(L, i, &kPairKey));
}

CallbackSource ReadCallbackSource(lua_State* L, int i) {
  // The pushes below would shift a relative index, so it is made absolute first.
  i = Absolute(L, i);
  if (lua_type(L, i) == LUA_TFUNCTION) return {i, 0, 0};
  if (lua_type(L, i) == LUA_TTABLE && HasMetatable(L, i, &kPairKey)) {
    lua_rawgeti(L, i, 1);
    lua_rawgeti(L, i, 2);
    const int top = lua_gettop(L);
    // With 3 values on the stack before, the function lands at 4 and self at 5, giving {4, 5, 2}.
    // A nil self is reported as slot 0, but 2 values still have to be popped by the caller.
    return {top - 1, lua_isnil(L, top) ? 0 : top, 2};
  }
  TypeError(L, i, "function");
}

void PushDelegatePair(lua_State* L, const LuaFunction& function, const LuaTable& self) {
  lua_createtable(L, 2, 0);
  function.Push(L);
  lua_rawseti(L, -2, 1);
  self.Push(L);
  lua_rawseti(L, -2, 2);
  PushRegistry(L, &kPairKey);
  lua_setmetatable(L, -2);
}

void PushNativeCallable(lua_State* L, void* storage, std::size_t size, void (*destroy)(void*),
                        lua_CFunction call, void (*construct)(void* at, void* from)) {
  void* memory = lua_newuserdata(L, kCallableOffset + size);
  auto* header = new (memory) CallableHeader{destroy, call};
  // The object is constructed before the metatable is attached, so __gc cannot run on storage that
  // holds no object yet.
  construct(reinterpret_cast<char*>(header) + kCallableOffset, storage);
  PushRegistry(L, &kCallableKey);
  lua_setmetatable(L, -2);
}

void* NativeCallableStorage(lua_State* L) {
  // Works only inside a call made through the callable, where Lua puts the userdata at slot 1.
  return static_cast<char*>(lua_touserdata(L, 1)) + kCallableOffset;
}

void PushEventObject(lua_State* L, std::unique_ptr<EventAccess> access) {
  auto* box = new (lua_newuserdata(L, sizeof(EventBox))) EventBox();
  // Ownership moves from the unique_ptr to the box, and EventGc deletes the access when Lua
  // collects it.
  box->access = access.release();
  PushRegistry(L, &kEventKey);
  lua_setmetatable(L, -2);
}

bool IsEventObject(lua_State* L, int i) { return ToEvent(L, i) != nullptr; }

int AssignEvent(lua_State* L) {
  // `Class.evt = Class.evt + fn` assigns the event object back: the change already happened.
  if (IsEventObject(L, 3)) return 0;
  return luaL_error(L, "event '%s' changes only through + and - (or Add / Remove)",
                    lua_tostring(L, 2));
}

// The core's part of a new state: delegate(), the event and callable metatables.
void OpenCallbacks(lua_State* L) {
  // The key goes on the stack before its table, because lua_rawset takes the key from just below
  // the value. The same pattern repeats for the other two metatables.
  lua_pushlightuserdata(L, const_cast<char*>(&kPairKey));
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, &CallPair);
  lua_setfield(L, -2, "__call");
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushcfunction(L, &MakePair);
  lua_setglobal(L, "delegate");

  lua_pushlightuserdata(L, const_cast<char*>(&kEventKey));
  lua_createtable(L, 0, 6);
  // This inner table holds the methods and becomes __index, which is how evt:Add finds its
  // function on a userdata.
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, &EventAdd);
  lua_setfield(L, -2, "Add");
  lua_pushcfunction(L, &EventRemove);
  lua_setfield(L, -2, "Remove");
  lua_pushcfunction(L, &EventCount);
  lua_setfield(L, -2, "Count");
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &EventPlus);
  lua_setfield(L, -2, "__add");
  lua_pushcfunction(L, &EventMinus);
  lua_setfield(L, -2, "__sub");
  lua_pushcfunction(L, &EventGc);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, &EventToString);
  lua_setfield(L, -2, "__tostring");
  lua_rawset(L, LUA_REGISTRYINDEX);

  lua_pushlightuserdata(L, const_cast<char*>(&kCallableKey));
  lua_createtable(L, 0, 2);
  lua_pushcfunction(L, &CallableCall);
  lua_setfield(L, -2, "__call");
  lua_pushcfunction(L, &CallableGc);
  lua_setfield(L, -2, "__gc");
  lua_rawset(L, LUA_REGISTRYINDEX);
}

}  // namespace qz::lua::detail
