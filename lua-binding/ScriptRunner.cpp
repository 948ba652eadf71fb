/*
 * Runs one script file to its end as a coroutine and turns the way it ended into an exit code and
 * error text. It first sets up the script's globals, then ticks the engine with a computed time
 * step until the script ends, asks to exit, the engine quits or a limit is reached.
 */
#include "lua-binding/ScriptRunner.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "lua-binding/Binding.h"

namespace qz::lua {

namespace detail {
extern const char kExitKey;
}

namespace {

// os.exit([code]): records the code and unwinds the running Lua code with the exit value, which
// message handlers pass through and callbacks do not report.
int ScriptExit(lua_State* L) {
  // No argument gives 0, true gives 0, false gives 1 and 3 gives 3. A script's own pcall can catch
  // the raised value, but the recorded code remains and RunScript acts on it at its next check.
  int code = 0;
  if (lua_type(L, 1) == LUA_TBOOLEAN) code = lua_toboolean(L, 1) ? 0 : 1;
  else code = static_cast<int>(luaL_optinteger(L, 1, 0));
  if (LuaState* state = LuaState::From(L)) state->RequestExit(code);
  lua_pushlightuserdata(L, const_cast<char*>(&detail::kExitKey));
  return lua_error(L);
}

void SetUpScriptGlobals(lua_State* L, const ScriptOptions& options) {
  lua_createtable(L, static_cast<int>(options.args.size()), 1);
  Push(L, options.file);
  lua_rawseti(L, -2, 0);
  for (size_t i = 0; i < options.args.size(); ++i) {
    Push(L, options.args[i]);
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  lua_setglobal(L, "arg");

  // For "tools/run.lua" the search path gains "tools/?.lua;tools/?/init.lua;" in front, so modules
  // beside the script win; a bare "run.lua" uses ".".
  const std::filesystem::path parent = std::filesystem::path(options.file).parent_path();
  const std::string dir = parent.empty() ? std::string(".") : parent.string();
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  std::string path = dir;
  path.append("/?.lua;").append(dir).append("/?/init.lua;");
  if (const char* rest = lua_tostring(L, -1)) path.append(rest);
  lua_pop(L, 1);
  Push(L, path);
  lua_setfield(L, -2, "path");
  lua_pop(L, 1);

  lua_getglobal(L, "os");
  // Lua's own os.exit would end the whole host process.
  lua_pushcfunction(L, &ScriptExit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
}

}  // namespace

ScriptOutcome RunScript(engine::Engine& engine, LuaState& state, const ScriptOptions& options) {
  ScriptOutcome out;
  lua_State* L = state.L();
  SetUpScriptGlobals(L, options);
  LuaFunction chunk = state.LoadFile(options.file, &out.error);
  if (!chunk) {
    out.exitCode = 1;
    return out;
  }
  state.Start();
  // Runs the script up to its first wait, so one that never waits ends with zero frames. Errors
  // are not logged here, since they are returned through the status.
  const auto status = state.StartCoroutineWithArgs(chunk, false, options.args);
  double simulated = 0;
  for (;;) {
    // Checked before the status, because the raised exit value ends the coroutine as an error and
    // would otherwise count as a failure with code 1.
    if (auto code = state.exitRequest()) {
      out.exitCode = *code;
      return out;
    }
    switch (status->state) {
      case CoroutineState::Running: break;
      case CoroutineState::Finished:
      case CoroutineState::Stopped: out.exitCode = 0; return out;
      case CoroutineState::Failed:
        out.exitCode = 1;
        out.error = status->error;
        return out;
      case CoroutineState::Abandoned:
        out.exitCode = 1;
        out.error =
            "the script yielded outside coroutine.wait / coroutine.step; nothing will resume it";
        return out;
    }
    if (engine::Application::quitRequested()) {
      out.exitCode = engine::Application::exitCode();
      return out;
    }
    // A negative limit means none; 0 still lets the script run to its first wait, but allows no
    // tick.
    if (options.maxFrames >= 0 && out.frames >= options.maxFrames) {
      out.exitCode = 1;
      out.error =
          "the script did not finish within " + std::to_string(options.maxFrames) + " frames";
      return out;
    }
    // At 60 frames per second a limit of 0.5 stops the script after 30 ticks. The tolerance
    // absorbs a rounding shortfall of up to a billionth.
    if (options.maxSeconds >= 0 && simulated >= options.maxSeconds - 1e-9) {
      out.exitCode = 1;
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", options.maxSeconds);
      out.error =
          std::string("the script did not finish within ") + seconds + " seconds of simulated time";
      return out;
    }
    // Read anew for each tick, so a script can change the rate while it runs; zero or less falls
    // back to 60.
    const int fps =
        engine::Application::targetFrameRate() > 0 ? engine::Application::targetFrameRate() : 60;
    const float dt = 1.0f / static_cast<float>(fps);
    engine.Tick(dt);
    simulated += dt;
    ++out.frames;
  }
}

}  // namespace qz::lua
