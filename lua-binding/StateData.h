#pragma once
// Internal to lua-binding: the per-state bookkeeping behind LuaState, and the registry keys.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/scene/GameObject.h"
#include "lua-binding/Callback.h"
#include "lua-binding/LuaState.h"

namespace qz::lua {

namespace detail {
// Light-userdata registry keys: the addresses are the keys.
extern const char kDataKey;        // LuaState::Data*
extern const char kObjectsKey;     // weak-valued: instance id -> engine object userdata
extern const char kSharedKey;      // weak-valued: address -> framework object userdata
extern const char kTracebackKey;   // the message handler
extern const char kPairKey;        // metatable of delegate(fn, self) pairs
extern const char kEventKey;       // metatable of event objects
extern const char kCallableKey;    // metatable of native delegates pushed to Lua
extern const char kExitKey;        // the value raised by a script exit request
extern const char kSharedMetaKey;  // shared __gc / __eq / __tostring of object userdata (a table)

struct CallbackKeyHash {
  std::size_t operator()(const CallbackKey& k) const {
    std::size_t h = k.signature.hash_code();
    h ^= std::hash<const void*>()(k.function) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= std::hash<const void*>()(k.self) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
  }
};

// A coroutine the scheduler knows: waiting, or running under one of its resumes.
struct CoroutineRecord {
  enum class Wait { None, Seconds, Frames };
  int threadRef = LUA_NOREF;  // pins the coroutine while it is driven
  Wait wait = Wait::None;
  double resumeAt = 0;
  std::int64_t resumeFrame = 0;
  bool stopped = false;
  bool reportErrors = true;
  std::shared_ptr<CoroutineStatus> status;
};

LuaState::Data* DataOf(lua_State* L);
// The value at slot i as Lua's tostring writes it (its __tostring when it has one), for error
// reports; run protected and watched, so a failing __tostring gives a fixed text instead.
std::string ErrorText(lua_State* L, int i);
}  // namespace detail

struct LuaState::Data {
  LuaState* owner = nullptr;
  lua_State* L = nullptr;  // the main state
  std::shared_ptr<detail::StateHandle> handle = std::make_shared<detail::StateHandle>();
  std::unordered_set<std::type_index> callbackTypes;
  std::unordered_map<detail::CallbackKey, std::unique_ptr<detail::CallbackEntry>,
                     detail::CallbackKeyHash>
      callbacks;
  std::unordered_map<lua_State*, detail::CoroutineRecord> coroutines;
  std::vector<lua_State*> waitOrder;  // coroutines waiting, in the order they began to wait
  engine::Event<> updateBeat;
  engine::Event<> lateUpdateBeat;
  std::optional<int> exitCode;
  int resumeDepth = 0;  // coroutine resumes nested now (Coroutines.cpp bounds it)
  engine::Ref<engine::GameObject> driver;
};

}  // namespace qz::lua
