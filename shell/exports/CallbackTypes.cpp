// The callback signatures scripts may pass Lua functions for. Signatures whose parameter types have
// no C++ counterpart yet (object, type, engine asynchronous operation, PCM buffers, advertising id,
// camera and driven rect-transform callbacks) join when those types do.
#include <deque>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"

namespace qz::lua {

void RegisterCallbackTypes(LuaState& state) {
  using engine::GameObject;
  using engine::Vector2;
  using engine::Vector3;
  using Strings = std::vector<std::string>;
  // actions
  state.RegisterCallback<void()>();
  state.RegisterCallback<void(bool)>();
  state.RegisterCallback<void(bool, std::string)>();
  state.RegisterCallback<void(float)>();
  state.RegisterCallback<void(float, int, int, Strings)>();
  state.RegisterCallback<void(int)>();
  state.RegisterCallback<void(int, int)>();
  state.RegisterCallback<void(int, int, bool)>();
  state.RegisterCallback<void(std::string)>();
  state.RegisterCallback<void(std::string, std::string)>();
  state.RegisterCallback<void(GameObject*)>();
  state.RegisterCallback<void(std::vector<Vector2>)>();
  state.RegisterCallback<void(Vector3)>();
  state.RegisterCallback<void(std::deque<ByteArray>)>();
  // functions
  state.RegisterCallback<bool()>();
  state.RegisterCallback<int()>();
  state.RegisterCallback<int(int)>();
  state.RegisterCallback<std::string(short)>();
  state.RegisterCallback<bool(std::string, std::string)>();
  state.RegisterCallback<bool(Vector2)>();
  state.RegisterCallback<bool(engine::PolygonCollider2D*)>();
  state.RegisterCallback<Vector2(GameObject*)>();
  // other: comparison of two ints, predicate on an int
  state.RegisterCallback<int(int, int)>();
  state.RegisterCallback<bool(int)>();
  // engine callbacks: the log callback (message, stack trace, type); the parameterless engine events
  // (low memory, quitting) are void() above
  state.RegisterCallback<void(std::string, std::string, engine::LogType)>();
}

}  // namespace qz::lua
