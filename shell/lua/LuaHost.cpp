/*
 * Hosts the scripts' Lua state from registration to shutdown. Awake claims the single instance,
 * and Initialize then opens the script container and builds a state whose require reads modules
 * from it. StartMain runs the main script, and CallMain enters its Main function. Direct runs and
 * require share Container::Read and the same name mapping, so both see the same assets. The
 * state's module loader holds a raw pointer to the container, which is why every teardown path
 * ends the state first.
 */
#include "shell/lua/LuaHost.h"

#include "shell/sdk/AndroidOstrel.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "QZFramework/resources/ResourceManager.h"
#include "QZUtility/log/Common.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

// These references bind once, during static initialisation, to the members of the one engine-owned
// State, so a write through the public name and a read through s() reach the same storage.
bool& LuaHost::isEditSkill = s().isEditSkill;
bool& LuaHost::isUiViewer = s().isUiViewer;
QZ::Framework::Version& LuaHost::installVersion = s().installVersion;
QZ::Framework::Version& LuaHost::assetVersion = s().assetVersion;
engine::Ref<LuaHost>& LuaHost::_instance = s()._instance;


using QZ::Framework::Common;

namespace {

// True while Lua code of the state runs (a script, a callback, a coroutine resumed from C++).
bool LuaIsRunning(lua_State* L) {
  lua_Debug ar;
  // Level 0 is the function running now; lua_getstack returns 0 when no call is active on L.
  return lua_getstack(L, 0, &ar) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] The single instance
// ---------------------------------------------------------------------------------------------
void LuaHost::Awake() {
  // A second host returns before _registered is set, and that flag is what later makes its
  // Initialize fail and its OnDestroy do nothing.
  if (LuaHost* other = _instance.get(); other && other != this) {
    Common::LogError(
        "LuaHost: another host (on {0}) is already registered; the one on {1} stays idle",
        other->gameObject()->name(), gameObject()->name());
    return;
  }
  _instance = this;
  _registered = true;
  // The state lives to the end of the process and hears every scene load.
  engine::DontDestroyOnLoad(transform()->root()->gameObject());
  engine::SceneManager::sceneLoaded().Add(
      engine::Delegate<void(const engine::Scene&)>::Bind<&LuaHost::_OnSceneLoaded>(this));
}

void LuaHost::OnDestroy() {
  // An idle host never subscribed to scene loads and owns no state, so it must leave the
  // registered host's instance alone.
  if (!_registered) return;
  engine::SceneManager::sceneLoaded().Remove(
      engine::Delegate<void(const engine::Scene&)>::Bind<&LuaHost::_OnSceneLoaded>(this));
  if (_instance.get() == this) _instance = nullptr;
  _CloseState();
}

void LuaHost::_CloseState() {
  // The handler is a reference into the Lua state, so it is let go while the state still exists.
  _levelWasLoaded = {};
  _schema.reset();
  if (_state && LuaIsRunning(_state->L())) {
    // Destroyed from inside a Lua call: the state must outlive that call (and the container the
    // state's loader reads), so both go at the start of the next frame.
    struct Closing {
      std::unique_ptr<Container> container;
      // Members are destroyed in reverse order of declaration, so the state goes before the
      // container its loader points at.
      std::unique_ptr<qz::lua::LuaState> state;  // destroyed first
    };
    // The shared_ptr keeps the lambda copyable although it carries two unique_ptrs. After the
    // moves _state is null, so boot steps called from here on report a missing state instead of
    // using the closing one.
    auto closing = std::make_shared<Closing>(Closing{std::move(_container), std::move(_state)});
    engine::Engine::Post([closing]() mutable { closing.reset(); });
    return;
  }
  _state.reset();
  _container.reset();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Boot steps
// ---------------------------------------------------------------------------------------------
bool LuaHost::Initialize() {
  if (!_registered) {
    Common::LogError("LuaHost.Initialize: this host is not the registered instance");
    return false;
  }
  if (_state) {
    Common::LogWarning("LuaHost.Initialize: the Lua state exists already");
    return true;
  }
  const std::string location = QZ::Framework::ResourceManager::GetFileRealPath(kScriptBundlePath);
  if (location.empty()) return false;  // GetFileRealPath said why
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromFile(location);
  if (!bundle) {
    Common::LogError("LuaHost: cannot open the script container {0}", location);
    return false;
  }
  _container = std::make_unique<Container>();
  _container->bundle = bundle;
  _container->location = location;
  // A container without the schema is no error: _schema stays null and CallMain passes no
  // argument.
  if (bundle->Contains(kSchemaAssetName)) {
    if (auto* schema = bundle->LoadAsset<engine::TextAsset>(kSchemaAssetName)) {
      _schema = schema->data();
      engine::DestroyImmediate(schema);
    }
  }

  _state = std::make_unique<qz::lua::LuaState>();
  // Needs the container made above, since its address goes into the loader, and must come before
  // the first script runs so that no require reaches the default file loaders.
  _InstallContainerLoader();
  _state->OpenNativeModules();
  lua_settop(_state->L(), 0);
  qz::lua::OpenExports(*_state);
  _state->Start();
  return true;
}

bool LuaHost::StartMain() {
  if (!_state) {
    Common::LogError("LuaHost.StartMain: the Lua host is not initialised");
    return false;
  }
  qz::lua::LuaState& s = *_state;
  s.SetGlobal("isEditSkill", isEditSkill);
  s.SetGlobal("isUiViewer", isUiViewer);
  s.SetGlobal("isEditor", false);
  // Each version goes in as a separate copy, so a later change to the static fields does not reach
  // the scripts, nor a script's change the fields.
  s.SetGlobal("installVersion", std::make_shared<QZ::Framework::Version>(installVersion));
  s.SetGlobal("assetVersion", std::make_shared<QZ::Framework::Version>(assetVersion));
  s.SetGlobal("platform", static_cast<int>(kPlatform));
  s.SetGlobal("luaFileType", kLuaFileTypeAssetBundle);
  const bool ran = RunScript(kMainScript);
  // Looked up after the script has run, since running it is what defines the global. The reference
  // is taken once: a function assigned to that name later is not picked up for scene loads.
  _levelWasLoaded = s.GetFunction(kLevelLoadedFunction);
  return ran;
}

void LuaHost::BindNativeSdk(const std::shared_ptr<AndroidOstrel>& bridge) {
  if (!_state) {
    Common::LogError("LuaHost.BindNativeSdk: the Lua host is not initialised");
    return;
  }
  if (!bridge) {
    Common::LogError("参数错误");
    return;
  }
  qz::lua::LuaFunction bind = _state->GetFunction(kBindNativeSdkFunction);
  bind.Call(bridge);
  bind.Dispose();
}

void LuaHost::CallMain() {
  if (!_state) {
    Common::LogError("LuaHost.CallMain: the Lua host is not initialised");
    return;
  }
  qz::lua::LuaFunction main = _state->GetFunction(kMainFunction);
  // The schema is released whatever happens: it is only ever handed to Main.
  const std::shared_ptr<const engine::Bytes> schema = std::move(_schema);
  if (schema) main.Call(*schema);
  else main.Call();
  main.Dispose();
}

qz::lua::LuaFunction LuaHost::GetFunction(std::string_view name) const {
  if (!_state) {
    Common::LogError("LuaHost: no Lua state to look {0} up in", std::string(name));
    return {};
  }
  return _state->GetFunction(name);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Script reading
// ---------------------------------------------------------------------------------------------
std::string LuaHost::ModuleAssetName(std::string_view module) {
  std::string name(module);
  std::replace(name.begin(), name.end(), '/', '.');
  // "Main.lua" keeps its suffix and becomes "Main.lua.bytes", while "UI/Login" gains both and
  // becomes "UI.Login.lua.bytes".
  if (!name.ends_with(".lua")) name += ".lua";
  name += ".bytes";
  return name;
}

std::string LuaHost::ChunkName(std::string_view module) {
  std::string path(module);
  // The suffix comes off before dots turn into slashes; otherwise "Main.lua" would end up as
  // "@Main/lua.lua" instead of "@Main.lua". The leading "@" tells Lua that the chunk name is a
  // file name.
  if (path.ends_with(".lua")) path.resize(path.size() - 4);
  std::replace(path.begin(), path.end(), '.', '/');
  return "@" + path + ".lua";
}

std::optional<std::string> LuaHost::Container::Read(std::string_view module) const {
  engine::AssetBundle* b = bundle.get();
  const std::string asset = ModuleAssetName(module);
  if (!b || !b->Contains(asset)) return std::nullopt;
  auto* text = b->LoadAsset<engine::TextAsset>(asset);
  if (!text) return std::nullopt;  // the container logged why
  // Copied out first, because the asset is destroyed before the code is returned.
  std::string code(text->text());
  // Scripts are read once; the asset would only hold the bytes twice.
  engine::DestroyImmediate(text);
  return code;
}

LuaHost::Container::~Container() {
  if (engine::AssetBundle* b = bundle.get()) b->Unload(true);
}

std::optional<std::string> LuaHost::ReadScript(std::string_view module) const {
  if (!_container) return std::nullopt;
  return _container->Read(module);
}

bool LuaHost::RunScript(std::string_view module) {
  if (!_state) {
    Common::LogError("LuaHost: no Lua state to run {0} in", std::string(module));
    return false;
  }
  const std::optional<std::string> code = ReadScript(module);
  if (!code) {
    Common::LogError("LuaHost: {0} ({1}) is not in the script container {2}", std::string(module),
                     ModuleAssetName(module), _container ? _container->location : std::string());
    return false;
  }
  return _state->DoString(*code, ChunkName(module));
}

// package.loaders becomes { the preload loader, the container }: native modules come from the
// preload table, scripts only from the container, never from files next to the process.
void LuaHost::_InstallContainerLoader() {
  lua_State* L = _state->L();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "loaders");
  // The closure keeps the container's bare address as its upvalue; Lua does not own it, so the
  // container has to outlive the state.
  lua_pushlightuserdata(L, _container.get());
  lua_pushcclosure(L, &LuaHost::_ContainerLoader, 1);
  lua_rawseti(L, -2, 2);
  // Counts down from the end so the list never has a hole: with four loaders, slot 4 is cleared,
  // then slot 3, leaving the preload loader in 1 and this one in 2.
  for (int i = static_cast<int>(lua_objlen(L, -1)); i > 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pop(L, 2);
}

int LuaHost::_ContainerLoader(lua_State* L) {
  const auto* container = static_cast<const Container*>(lua_touserdata(L, lua_upvalueindex(1)));
  size_t length = 0;
  // The string stays at stack index 1 for the whole call, so name is still valid in the error
  // after the block.
  const char* name = luaL_checklstring(L, 1, &length);
  bool loaded = false;
  {
    // C++ objects live only in this block: the error below may unwind past this frame.
    const std::string_view module(name, length);
    const std::optional<std::string> code = container->Read(module);
    if (!code) {
      const std::string asset = ModuleAssetName(module);
      // Returning a string tells require that this loader found nothing; require adds it to its
      // "module not found" message.
      lua_pushfstring(L, "\n\tno asset '%s' in the script container '%s'", asset.c_str(),
                      container->location.c_str());
      return 1;
    }
    const std::string chunk = ChunkName(module);
    // On success the compiled chunk is on top of the stack and is returned for require to run; on
    // failure the error text is there instead, and the luaL_error below reads it.
    loaded = luaL_loadbuffer(L, code->data(), code->size(), chunk.c_str()) == 0;
  }
  if (!loaded) {
    return luaL_error(L, "error loading module '%s' from the script container:\n\t%s", name,
                      lua_tostring(L, -1));
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Scene loads
// ---------------------------------------------------------------------------------------------
void LuaHost::_OnSceneLoaded(const engine::Scene& scene) {
  if (!_state) return;
  // A copy: the script may replace or release its handler while it runs.
  const qz::lua::LuaFunction handler = _levelWasLoaded;
  if (handler) handler.Call(scene.buildIndex);
  // Checked again because the handler may have destroyed this host, which takes _state away during
  // the call.
  if (_state) _state->RefreshCallbackMap();
}
