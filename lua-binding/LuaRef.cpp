/*
 * Keeps Lua values reachable from C++ through registry slots. A LuaRef takes a slot when built
 * from a non-nil value and holds it in a shared RefCell; Push reads the value back, and Release
 * frees the slot on Dispose or when the cell is destroyed. Cells reach the state through a shared
 * StateHandle, whose null L means the state is gone.
 */
#include "lua-binding/LuaRef.h"

#include <string>

#include "lua-binding/StateData.h"

namespace qz::lua {

namespace detail {

RefCell::~RefCell() { Release(); }

void RefCell::Release() {
  if (ref == LUA_NOREF || ref == LUA_REFNIL) {
    ref = LUA_NOREF;
    return;
  }
  lua_State* L = state ? state->L : nullptr;
  if (!L) {
    ref = LUA_NOREF;  // the state is gone and took the registry with it
    return;
  }
  // While calls is above 0 the slot stays taken and the release is only noted; a later Release
  // that finds calls at 0 frees it.
  if (calls > 0) {
    releasePending = true;
    return;
  }
  // The task copies the handle and slot because this cell may be gone when it runs, and tests L
  // again because the state may have closed meanwhile.
  if (!OnMainThread()) {
    RunOnMainThread([handle = state, slot = ref] {
      if (handle->L) luaL_unref(handle->L, LUA_REGISTRYINDEX, slot);
    });
  } else {
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
  }
  ref = LUA_NOREF;
  releasePending = false;
}

std::shared_ptr<StateHandle> HandleOf(lua_State* L) {
  if (LuaState::Data* data = DataOf(L)) return data->handle;
  // A state that LuaState did not make: references work, but never learn that it closed.
  auto handle = std::make_shared<StateHandle>();
  handle->L = L;
  return handle;
}

int PushTraceback(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kTracebackKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  return lua_gettop(L);
}

bool IsExitValue(lua_State* L, int i) {
  return lua_type(L, i) == LUA_TLIGHTUSERDATA && lua_touserdata(L, i) == &kExitKey;
}

void ReportError(lua_State* L, const char*) {
  if (!IsExitValue(L, -1)) LogLuaError(ErrorText(L, -1));
  lua_pop(L, 1);
}

void ReportOffMainThread(const char* what) {
  LogError(std::string(what) + ": a Lua callback was called off the main thread and did nothing");
}

void ReportBadResult(lua_State* L, int slot, const char* expected) {
  LogError(std::string("a Lua callback returned ") + luaL_typename(L, slot) + " where " + expected +
           " was expected");
}

}  // namespace detail

LuaRef::LuaRef(lua_State* L, int i) {
  if (detail::IsNil(L, i)) return;
  auto cell = std::make_shared<detail::RefCell>();
  cell->state = detail::HandleOf(L);
  // luaL_ref pops what it stores, so a copy goes in and the caller's stack keeps its height.
  lua_pushvalue(L, i);
  cell->ref = luaL_ref(L, LUA_REGISTRYINDEX);
  cell_ = std::move(cell);
}

void LuaRef::Dispose() {
  if (cell_) cell_->Release();
}

void LuaRef::Push(lua_State* L) const {
  if (valid()) lua_rawgeti(L, LUA_REGISTRYINDEX, cell_->ref);
  else lua_pushnil(L);
}

bool operator==(const LuaRef& a, const LuaRef& b) {
  if (a.cell_ == b.cell_) return true;
  lua_State* L = a.valid() ? a.state() : b.state();
  if (!L) return !a.valid() && !b.valid();
  // Two cells can hold the same value in different slots, so the values are compared, raw, without
  // calling __eq.
  a.Push(L);
  b.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

}  // namespace qz::lua

namespace qz::lua {

int LuaTable::Length() const {
  lua_State* L = state();
  if (!L) return 0;
  Push(L);
  // lua_objlen does not call __len.
  const int n = static_cast<int>(lua_objlen(L, -1));
  lua_pop(L, 1);
  return n;
}

}  // namespace qz::lua
