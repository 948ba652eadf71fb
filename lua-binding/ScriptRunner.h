#pragma once
// Runs one Lua script headless, frame by frame: the runner's `qzgame --script FILE [args...]`.
//
// - The script is read from disk and started as a coroutine, so its top level may call
//   coroutine.wait and coroutine.step. Its arguments are `...` and the global `arg` (arg[0] is the
//   file, arg[1..n] the arguments). require looks next to the script first.
// - Frames are stepped with simulated time, 1 / Application.targetFrameRate seconds each (60 when
//   unset), without sleeping.
// - The run ends when the script returns (code 0), fails (code 1, the error with its traceback in
//   `error`), yields without coroutine.wait / coroutine.step (code 1), calls os.exit([code])
//   (that code; true is 0, false 1; the current frame's Lua code stops at once), calls
//   Application.Quit([code]) (that code, after the frame), or when a limit runs out first
//   (code 1): maxFrames frames or maxSeconds of simulated time (negative: no limit).
// - Needs an engine with its first scene loaded; the state should have its exports open. Starts the
//   state's per-frame driver. Lua errors elsewhere (callbacks, beats, other coroutines) are logged
//   and do not end the run.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace qz::lua {

class LuaState;

struct ScriptOptions {
  std::string file;
  std::vector<std::string> args;
  double maxSeconds = -1;
  int64_t maxFrames = -1;
};

struct ScriptOutcome {
  int exitCode = 0;
  std::string error;  // empty when the script ended normally
  int64_t frames = 0;
};

ScriptOutcome RunScript(engine::Engine& engine, LuaState& state, const ScriptOptions& options);

}  // namespace qz::lua
