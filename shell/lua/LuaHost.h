#pragma once
// LuaHost: the component that runs the game's scripts. One lives in the first scene; it owns the
// Lua state and the script container, sets the scripts' globals, runs "Main.lua" and calls the
// scripts' global functions.
//
// Sections: constants and globals; the single instance; boot steps; script reading; scene loads.
//
// Lifetime
// - Awake registers the component as the single instance (a second host logs an error and stays
//   idle) and keeps its root object across scene loads. OnDestroy closes the state (deferred to the
//   next frame when a Lua call is running) and the container.
// - Main thread only, like the Lua state.
//
// Scripts come from the container "AssetBundle/lua64.ab" ("AssetBundle/lua32.ab" in a 32-bit
// process), located with ResourceManager::GetFileRealPath, so a hot-updated copy wins. A module
// path maps to an asset name by '/' -> '.', then ".lua" unless the name ends so, then ".bytes":
// require "UI.Login" and require "UI/Login" both read "UI.Login.lua.bytes". An asset may hold Lua
// source or LuaJIT bytecode of this VM; it is read binary-safe and released right after reading.
// "Protobuf.pb.bytes", the protocol schema, is kept from Initialize until Main has been called.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QZFramework/update/Version.h"
#include "engine/assets/Asset.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "lua-binding/LuaRef.h"
#include "lua-binding/LuaState.h"

class AndroidOstrel;

class LuaHost : public engine::Behaviour {
 public:
  // ---------------------------------------------------------------------------------------------
  // Constants and globals
  // ---------------------------------------------------------------------------------------------
  static constexpr bool k64BitProcess = sizeof(void*) == 8;
  static constexpr std::string_view kScriptBundlePath =
      k64BitProcess ? "AssetBundle/lua64.ab" : "AssetBundle/lua32.ab";
  static constexpr std::string_view kSchemaAssetName = "Protobuf.pb.bytes";
  static constexpr std::string_view kMainScript = "Main.lua";
  static constexpr std::string_view kMainFunction = "Main";
  static constexpr std::string_view kLevelLoadedFunction = "OnLevelWasLoaded";
  static constexpr std::string_view kBindNativeSdkFunction = "bindNativeSdk";

  // The global "platform": scripts compare it with the engine's platform codes, in which Android
  // is 11 and this runner, a Linux player, is 13.
  enum class PlatformCode : int { Android = 11, LinuxPlayer = 13 };
  static constexpr PlatformCode kPlatform = PlatformCode::LinuxPlayer;
  // The global "luaFileType": where the script loader reads from; 3 is the script container.
  static constexpr int kLuaFileTypeAssetBundle = 3;

  // Globals set by StartMain, before "Main.lua" runs:
  //   isEditSkill, isUiViewer  the editor tools' switches below (false outside those tools)
  //   isEditor                 false: this process is never the engine's editor
  //   installVersion           a QZ.Framework.Version copy of installVersion (empty: text "")
  //   assetVersion             a QZ.Framework.Version copy of assetVersion
  //   platform                 kPlatform
  //   luaFileType              kLuaFileTypeAssetBundle
  // installVersion and assetVersion are the update manager's installed and downloaded content
  // versions; the boot copies them here.
  static bool& isEditSkill;
  static bool& isUiViewer;
  static QZ::Framework::Version& installVersion;
  static QZ::Framework::Version& assetVersion;

  // ---------------------------------------------------------------------------------------------
  // The single instance: the host that registered first, null once it is destroyed.
  // ---------------------------------------------------------------------------------------------
  static LuaHost* instance() { return _instance.get(); }

  void Awake() override;
  void OnDestroy() override;

  // ---------------------------------------------------------------------------------------------
  // Boot steps, in this order (the boot sequence calls them; each logs what goes wrong):
  // 1. Initialize: opens the script container (false when it cannot be located or opened: no
  //    state is made), keeps the schema, creates the state with the container as the module source
  //    (package.loaders: the preload table, then the container; nothing from the file system),
  //    opens the native modules, clears the stack, registers the exported classes and callback
  //    types, and starts the state's per-frame driver. A second call warns and returns true; on
  //    a host that is not the registered instance it logs an error and returns false.
  // 2. StartMain: sets the globals above, runs "Main.lua" (false when it is missing or fails) and
  //    looks up "OnLevelWasLoaded" for the scene loads (a missing one is reported).
  // 3. BindNativeSdk: calls the script's "bindNativeSdk" with the platform SDK bridge as its one
  //    argument and releases the function. A null bridge logs "参数错误" and calls nothing.
  // 4. CallMain: calls "Main" with the schema bytes as a Lua string when the container holds
  //    "Protobuf.pb.bytes", else with no argument; releases the function and the schema. A missing
  //    "Main" is reported and skipped.
  // Steps 2-4 without a state log an error and do nothing.
  // ---------------------------------------------------------------------------------------------
  bool Initialize();
  bool StartMain();
  void BindNativeSdk(const std::shared_ptr<AndroidOstrel>& bridge);
  void CallMain();

  // The state (null before Initialize), and a global function looked up in it: a missing one is
  // reported in the log and gives an empty reference (calling that does nothing).
  qz::lua::LuaState* state() const { return _state.get(); }
  qz::lua::LuaFunction GetFunction(std::string_view name) const;
  bool hasSchema() const { return _schema != nullptr; }

  // ---------------------------------------------------------------------------------------------
  // Script reading
  // - ModuleAssetName: the asset name of a module path (see the header comment).
  // - ChunkName: the chunk name of a module in tracebacks: "@UI/Login.lua" for "UI.Login" (the
  //   content tool compiles bytecode under the same name).
  // - ReadScript: the bytes of the module's asset, released from memory after reading; empty
  //   when the container is not open or has no such asset (nothing is logged).
  // - RunScript: loads and runs a script of the container (Lua source or bytecode), protected with
  //   a traceback; false, with the reason in the log, when it is missing or fails.
  // ---------------------------------------------------------------------------------------------
  static std::string ModuleAssetName(std::string_view module);
  static std::string ChunkName(std::string_view module);
  std::optional<std::string> ReadScript(std::string_view module) const;
  bool RunScript(std::string_view module);

 private:
  // The open script container. The module loader inside the state points at it, so it lives at
  // least as long as the state (see _CloseState).
  struct Container {
    engine::Ref<engine::AssetBundle> bundle;
    std::string location;
    std::optional<std::string> Read(std::string_view module) const;
    ~Container();
  };

  // Scene loads: calls "OnLevelWasLoaded" (when StartMain found it) with the build index, then
  // refreshes the binding's callback map.
  void _OnSceneLoaded(const engine::Scene& scene);
  void _InstallContainerLoader();
  void _CloseState();
  static int _ContainerLoader(lua_State* L);

  static engine::Ref<LuaHost>& _instance;

  // Declared before the state: destroyed after it.
  std::unique_ptr<Container> _container;
  std::unique_ptr<qz::lua::LuaState> _state;
  std::shared_ptr<const engine::Bytes> _schema;
  qz::lua::LuaFunction _levelWasLoaded;
  bool _registered = false;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    bool isEditSkill = false;
    bool isUiViewer = false;
    QZ::Framework::Version installVersion;
    QZ::Framework::Version assetVersion;
    engine::Ref<LuaHost> _instance;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};
