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
  std::uint64_t order = 0;   // filing sequence while filed (0: not filed); same-frame resume order
  std::uint64_t ticket = 0;  // the live schedule entry; entries with another ticket are stale
  bool stopped = false;
  bool reportErrors = true;
  std::shared_ptr<CoroutineStatus> status;
};

// A filed wait in one of the schedule's heaps (by due time or by due frame).
struct WaitEntry {
  double due;  // seconds or a frame number
  std::uint64_t ticket;
  lua_State* co;
  // std::push_heap keeps the greatest on top: the earliest due is the greatest here.
  bool operator<(const WaitEntry& o) const { return due > o.due; }
};

// The waiting coroutines, kept by due time and due frame so a frame looks only at what is due.
struct WaitSchedule {
  std::vector<WaitEntry> byTime;
  std::vector<WaitEntry> byFrame;
  std::vector<std::pair<std::uint64_t, lua_State*>> due;  // scratch of a pass: (order, co)
  std::uint64_t nextOrder = 1;
  std::uint64_t nextTicket = 1;
  int filed = 0;  // records filed now
  int stale = 0;  // heap entries whose record moved on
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
  detail::WaitSchedule waits;
  engine::Event<> updateBeat;
  engine::Event<> lateUpdateBeat;
  std::optional<int> exitCode;
  int resumeDepth = 0;  // coroutine resumes nested now (Coroutines.cpp bounds it)
  engine::Ref<engine::GameObject> driver;
};

}  // namespace qz::lua
