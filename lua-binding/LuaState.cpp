/*
 * Builds, runs and closes one Lua state. Its bookkeeping is stored in the Lua registry under the
 * address of a constant, so a C function that has just a lua_State, even a coroutine's, finds it
 * through DataOf. Chunks run in protected calls with a message handler below them on the stack;
 * failures go through Fail, which restores the stack and gives the text to the caller or the log.
 * After Start, a hidden behaviour calls Update and LateUpdate, which resume coroutines, raise the
 * beats and sweep the callback cache. A handle shared with every reference tells them when the
 * state has closed.
 */
#include "lua-binding/LuaState.h"

#include <stdexcept>
#include <string>

#include "lua-binding/Sink.h"
#include "engine/core/Time.h"
#include "lua-binding/StateData.h"
#include "lua-binding/modules/Modules.h"


namespace qz::lua {

namespace detail {

// Registry keys by address: pushed as light userdata, they cannot collide with string or integer
// keys. The stored zero is never the point, so each needs its own object.
const char kDataKey = 0;
const char kTracebackKey = 0;
const char kExitKey = 0;

void OpenObjects(lua_State* L);     // Userdata.cpp
void OpenCallbacks(lua_State* L);   // Callback.cpp
void OpenCoroutines(lua_State* L);  // Coroutines.cpp
void ResumeDue(LuaState::Data& data);
void ClearCoroutines(LuaState::Data& data);

// Coroutines share the registry of their main state, so this works on any of its threads. A state
// without the key yields nil, which lua_touserdata turns into null.
LuaState::Data* DataOf(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kDataKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  auto* data = static_cast<LuaState::Data*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return data;
}

namespace {

// The message handler of every protected call: the message with a traceback. A script exit request
// passes through untouched.
int Traceback(lua_State* L) {
  // Must stay the same value: Fail recognizes an exit by IsExitValue after the call, which a text
  // with a traceback would defeat.
  if (IsExitValue(L, 1)) return 1;
  {
    const std::string message = ErrorText(L, 1);
    // Level 1 leaves this handler out, so the trace begins at the function that raised the error.
    luaL_traceback(L, L, message.c_str(), 1);
  }
  return 1;
}

int ToText(lua_State* L) {
  if (luaL_callmeta(L, 1, "__tostring")) {
    if (!lua_isstring(L, -1)) return luaL_error(L, "'__tostring' must return a string");
    return 1;
  }
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
      lua_pushvalue(L, 1);
      // Converts the stack slot in place, hence the copy made just before: a number 5 in the copy
      // becomes "5" and the argument stays a number.
      lua_tostring(L, -1);
      break;
    case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false"); break;
    case LUA_TNIL:
    case LUA_TNONE: lua_pushliteral(L, "nil"); break;
    default: lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1)); break;
  }
  return 1;
}

}  // namespace

// Strings are copied by length, so embedded zeros survive. Any other value goes through ToText in
// a protected, watched call, because its __tostring is script code that can fail or run long; a
// failure gives a fixed text naming the value's type. The stack ends as it began.
std::string ErrorText(lua_State* L, int i) {
  // The pushes below would shift a relative index such as -1.
  i = Absolute(L, i);
  if (lua_type(L, i) == LUA_TSTRING) return std::string(lua_tostring(L, i), lua_objlen(L, i));
  lua_pushcfunction(L, &ToText);
  lua_pushvalue(L, i);
  int status;
  {
    WatchedCall watched(DataOf(L) ? DataOf(L)->L : L, L, LUA_NOREF, "=__tostring");
    status = lua_pcall(L, 1, 1, 0);
  }
  std::string text = status == 0 ? std::string(lua_tostring(L, -1))
                                 : std::string("(error object is a ") + luaL_typename(L, i) +
                                       " value whose __tostring failed)";
  lua_pop(L, 1);
  return text;
}

namespace {

// The binding's own start-up script: the value types that cross as tables.
constexpr const char* kStartupScript = R"lua(
local function vector(fields)
  local V = {}
  V.__index = V
  local n = #fields
  local function new(...)
    local v, args = {}, {...}
    for i = 1, n do v[fields[i]] = args[i] or 0 end
    return setmetatable(v, V)
  end
  V.New = new
  setmetatable(V, {__call = function(_, ...) return new(...) end})
  local function map(a, b, f)
    local args = {}
    for i = 1, n do
      local k = fields[i]
      args[i] = f(type(a) == "number" and a or a[k], type(b) == "number" and b or b[k])
    end
    return new(unpack(args, 1, n))
  end
  V.__add = function(a, b) return map(a, b, function(x, y) return x + y end) end
  V.__sub = function(a, b) return map(a, b, function(x, y) return x - y end) end
  V.__mul = function(a, b) return map(a, b, function(x, y) return x * y end) end
  V.__div = function(a, b) return map(a, b, function(x, y) return x / y end) end
  V.__unm = function(a) return map(a, -1, function(x, y) return x * y end) end
  V.__eq = function(a, b)
    for i = 1, n do if a[fields[i]] ~= b[fields[i]] then return false end end
    return true
  end
  V.__tostring = function(v)
    local parts = {}
    for i = 1, n do parts[i] = string.format("%.2f", v[fields[i]]) end
    return "(" .. table.concat(parts, ", ") .. ")"
  end
  function V.Magnitude(v)
    local s = 0
    for i = 1, n do s = s + v[fields[i]] * v[fields[i]] end
    return math.sqrt(s)
  end
  return V
end
Vector2 = vector({"x", "y"})
Vector3 = vector({"x", "y", "z"})
return Vector2, Vector3
)lua";

// Load and run share one failure path, since both leave their message on top. On success the two
// results lie with Vector3 on top, so it is stored first; each lua_insert slips the key under its
// value, the order lua_rawset expects.
void RunStartupScript(lua_State* L) {
  if (luaL_loadbuffer(L, kStartupScript, std::char_traits<char>::length(kStartupScript),
                      "=lua-binding") != 0 ||
      lua_pcall(L, 0, 2, 0) != 0)
    throw std::logic_error(std::string("lua-binding: start-up script failed: ") +
                           lua_tostring(L, -1));
  lua_pushlightuserdata(L, const_cast<char*>(&kVector3Key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L, const_cast<char*>(&kVector2Key));
  lua_insert(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// The per-frame driver: a hidden behaviour that outlives scene loads.
class LuaLooper final : public engine::Behaviour {
 public:
  // Keeps a share of the handle, which therefore outlives the LuaState, while the plain state
  // pointer does not.
  void Bind(LuaState* state, std::shared_ptr<StateHandle> handle) {
    state_ = state;
    handle_ = std::move(handle);
  }
  void Update() override {
    // The handle is tested before state_ is touched: after the LuaState is destroyed its L is
    // null, and state_ must no longer be followed.
    if (handle_ && handle_->L) state_->Update();
  }
  void LateUpdate() override {
    if (handle_ && handle_->L) state_->LateUpdate();
  }

 private:
  LuaState* state_ = nullptr;
  std::shared_ptr<StateHandle> handle_;
};

}  // namespace
}  // namespace detail

LuaState::LuaState() : L_(luaL_newstate()), data_(std::make_unique<Data>()) {
  if (!L_) throw std::runtime_error("lua-binding: cannot create a Lua state (out of memory)");
  data_->owner = this;
  data_->L = L_;
  data_->handle->L = L_;
  luaL_openlibs(L_);
  detail::OpenWatchdog(L_);
  // From here on DataOf and LuaState::From can find this state.
  lua_pushlightuserdata(L_, const_cast<char*>(&detail::kDataKey));
  lua_pushlightuserdata(L_, data_.get());
  lua_rawset(L_, LUA_REGISTRYINDEX);
  lua_pushlightuserdata(L_, const_cast<char*>(&detail::kTracebackKey));
  lua_pushcfunction(L_, &detail::Traceback);
  // One handler, stored twice: luaL_ref takes this copy and gives the integer slot that
  // LuaFunction::Invoke reads, and the lua_rawset below files the original under kTracebackKey.
  lua_pushvalue(L_, -1);
  data_->handle->traceback = luaL_ref(L_, LUA_REGISTRYINDEX);  // the fast way in, for calls
  lua_rawset(L_, LUA_REGISTRYINDEX);
  detail::OpenObjects(L_);
  detail::OpenCallbacks(L_);
  detail::OpenCoroutines(L_);
  RegisterCallback<void()>();
  Push(L_, &data_->updateBeat);
  lua_setglobal(L_, "UpdateBeat");
  Push(L_, &data_->lateUpdateBeat);
  lua_setglobal(L_, "LateUpdateBeat");
  detail::RunStartupScript(L_);
  lua_settop(L_, 0);
}

// The order matters. The driver goes first so that no frame calls in, then the handle is cleared,
// and only then are callbacks and coroutines dropped, so the references they hold skip the
// registry. The data_ member is destroyed after this body, so the beats pushed by address still
// exist while lua_close runs finalizers.
LuaState::~LuaState() {
  if (engine::GameObject* driver = data_->driver.get()) engine::Destroy(driver);
  // From here every reference into the state is inert: nothing may touch the registry any more.
  data_->handle->L = nullptr;
  data_->callbacks.clear();
  detail::ClearCoroutines(*data_);
  detail::ForgetWatchdogState(L_);
  lua_close(L_);
}

LuaState* LuaState::From(lua_State* L) {
  Data* data = detail::DataOf(L);
  return data ? data->owner : nullptr;
}

void LuaState::OpenNativeModules() { qz::lua::OpenNativeModules(L_); }

namespace {
// Expects the error value on top and reads it before lua_settop discards it. An exit request
// counts as failure too, but it is never logged; a caller that passed a string gets "exit
// requested". Returns false so that callers can return it directly.
bool Fail(lua_State* L, int base, std::string* error) {
  const bool exit = detail::IsExitValue(L, -1);
  std::string text = exit ? std::string("exit requested") : detail::ErrorText(L, -1);
  lua_settop(L, base);
  if (error) *error = std::move(text);
  else if (!exit) detail::LogLuaError(text);
  return false;
}
}  // namespace

bool LuaState::DoString(std::string_view chunk, std::string_view chunkName, std::string* error) {
  const int base = lua_gettop(L_);
  // A string_view need not end in a zero, which both the loader and the watchdog's C string need;
  // the copy also outlives the watched call.
  const std::string name(chunkName);
  // Pushed before the chunk, so its absolute slot stays valid while lua_pcall consumes what lies
  // above. A syntax error never reaches it and so has no traceback.
  const int handler = detail::PushTraceback(L_);
  if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), name.c_str()) != 0)
    return Fail(L_, base, error);
  int status;
  {
    detail::WatchedCall watched(L_, L_, LUA_NOREF, name.c_str());
    status = lua_pcall(L_, 0, 0, handler);
  }
  if (status != 0) return Fail(L_, base, error);
  lua_settop(L_, base);
  return true;
}

LuaFunction LuaState::LoadFile(const std::string& path, std::string* error) {
  const int base = lua_gettop(L_);
  if (luaL_loadfile(L_, path.c_str()) != 0) {
    Fail(L_, base, error);
    return {};
  }
  // Pins the function in the registry before lua_settop drops it from the stack.
  LuaFunction f(L_, -1);
  lua_settop(L_, base);
  return f;
}

bool LuaState::DoFile(const std::string& path, std::string* error) {
  const int base = lua_gettop(L_);
  const int handler = detail::PushTraceback(L_);
  if (luaL_loadfile(L_, path.c_str()) != 0) return Fail(L_, base, error);
  // This name is for the watchdog; luaL_loadfile forms the same "@path" chunk name by itself.
  const std::string name = "@" + path;
  int status;
  {
    detail::WatchedCall watched(L_, L_, LUA_NOREF, name.c_str());
    status = lua_pcall(L_, 0, 0, handler);
  }
  if (status != 0) return Fail(L_, base, error);
  lua_settop(L_, base);
  return true;
}

namespace {
// Pushes the value at a dotted global name, nil when any part is missing.
void PushDotted(lua_State* L, std::string_view name) {
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  while (!name.empty()) {
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_pushnil(L);
      return;
    }
    const size_t dot = name.find('.');
    const std::string part(name.substr(0, dot));
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    lua_remove(L, -2);
    name = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  }
}
}  // namespace

LuaFunction LuaState::GetFunction(std::string_view name, bool logMissing) const {
  PushDotted(L_, name);
  LuaFunction f;
  // Tests for a real function: a table callable through __call counts as missing.
  if (lua_isfunction(L_, -1)) f = LuaFunction(L_, -1);
  else if (logMissing) detail::LogError("Lua function " + std::string(name) + " not exists");
  lua_pop(L_, 1);
  return f;
}

LuaTable LuaState::GetTable(std::string_view name, bool logMissing) const {
  PushDotted(L_, name);
  LuaTable t;
  if (lua_istable(L_, -1)) t = LuaTable(L_, -1);
  else if (logMissing) detail::LogError("Lua table " + std::string(name) + " not exists");
  lua_pop(L_, 1);
  return t;
}

// Takes the value off the stack on every path. "QZ.Framework.Common" splits at its last dot:
// PushDotted finds "QZ.Framework" and the key is "Common". Parent tables are not created; when one
// is missing, the error is logged and the value dropped.
void LuaState::SetGlobalFromTop(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) {
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
  } else {
    PushDotted(L_, name.substr(0, dot));
    if (!lua_istable(L_, -1)) {
      // Drops both the failed lookup and the value to be set.
      lua_pop(L_, 2);
      detail::LogError("Lua table " + std::string(name.substr(0, dot)) + " not exists");
      return;
    }
    name = name.substr(dot + 1);
  }
  // Puts the table under the value, because lua_setfield takes the value from the top.
  lua_insert(L_, -2);
  const std::string key(name);
  lua_setfield(L_, -2, key.c_str());
  lua_pop(L_, 1);
}

void LuaState::Start() {
  // A second driver would resume coroutines and raise the beats twice a frame.
  if (data_->driver) return;
  engine::GameObject* go = engine::GameObject::Create("LuaLooper");
  go->set_hideFlags(engine::HideFlags::HideAndDontSave);
  go->AddComponent<detail::LuaLooper>()->Bind(this, data_->handle);
  data_->driver = go;
}

void LuaState::Update() {
  detail::ResumeDue(*data_);
  data_->updateBeat.Raise();
}

void LuaState::LateUpdate() {
  data_->lateUpdateBeat.Raise();
  RefreshCallbackMap();
}

engine::Event<>& LuaState::updateBeat() { return data_->updateBeat; }
engine::Event<>& LuaState::lateUpdateBeat() { return data_->lateUpdateBeat; }

void LuaState::RefreshCallbackMap() {
  auto& callbacks = data_->callbacks;
  for (auto it = callbacks.begin(); it != callbacks.end();) {
    // The cache's own share is one user, so a count of 1 means nobody else holds the callback,
    // while 2 keeps it. Erasing returns the next iterator, so the loop advances by itself only
    // when it keeps an entry.
    if (it->second->Users() <= 1) it = callbacks.erase(it);
    else ++it;
  }
}

int LuaState::cachedCallbacks() const { return static_cast<int>(data_->callbacks.size()); }

// Just records the code, and a later request replaces it. Unwinding the script is left to whoever
// raises the exit value.
void LuaState::RequestExit(int code) { data_->exitCode = code; }
std::optional<int> LuaState::exitRequest() const { return data_->exitCode; }

}  // namespace qz::lua
