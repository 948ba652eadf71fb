#pragma once
// Game: the entry component of the first scene. It owns the shell's process-wide state and starts
// the boot sequence before its first frame.
#include "QZFramework/core/Game.h"
#include "engine/scene/Routine.h"
#include "lua-binding/LuaRef.h"

class Game : public QZ::Framework::Game {
 public:
  // The running entry component; set as the first action of the start routine, never cleared.
  static Game* instance() { return _instance.get(); }

  void Start() override;
  // Disposes and clears _luaUpdate (a call of it that is running finishes first);
  // _luaLowMemoryFunction is left alone.
  void OnDestroy() override;

  // ---------------------------------------------------------------------------------------------
  // The scripts' per-frame and low-memory functions ("OnUpdate", "OnLowMemory"): empty until the
  // boot looks them up at its end, after "Main"; an empty one makes its handler do nothing.
  // - _OnLuaUpdate: the Lua per-frame call; the boot adds it to Updater::onUpdate after the UI
  //   manager's handlers. Calls _luaUpdate with the scaled frame time in seconds.
  // - _OnLowMemory: the boot adds it to Application::lowMemory. Calls _luaLowMemoryFunction
  //   without arguments.
  // Both call a copy of the reference, so a function that is disposed or replaced during its own
  // call stays alive until that call returns. Lua errors are logged with their traceback.
  // ---------------------------------------------------------------------------------------------
  static inline qz::lua::LuaFunction _luaUpdate;
  static inline qz::lua::LuaFunction _luaLowMemoryFunction;
  static void _OnLuaUpdate();
  static void _OnLowMemory();

 private:
  engine::Routine _StartRoutine();

  static inline engine::Ref<Game> _instance;
};
