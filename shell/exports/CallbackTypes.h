#pragma once
// The callback signatures scripts may pass Lua functions for, one row per kind of callback the
// scripts' API offers. Rows that have the same C++ signature (the parameterless action, the
// low-memory callback and the parameterless engine event; the int action and the PCM
// set-position callback) register it once.
//
// "object" is std::any (lua-binding/AnyValue.h); a string->object map is
// std::map<std::string, std::any>; an object array std::vector<std::any>.
#include <any>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Delegate.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "lua-binding/FunctionTraits.h"
#include "lua-binding/Stack.h"

namespace engine {
class GameObject;
class Object;
class PolygonCollider2D;
class Camera;
class RectTransform;
enum class AssetType;
}  // namespace engine

namespace qz::lua::callbacks {

using Strings = std::vector<std::string>;
using ObjectMap = std::map<std::string, std::any>;
using ObjectMaps = std::vector<ObjectMap>;
using Objects = std::vector<std::any>;
using engine::Vector2;
using engine::Vector3;

template <class Sig>
struct Row {
  using Signature = Sig;
  const char* group;
  const char* name;
};

// Every row, in the order of the API's table; `Visit(f)` calls f(Row<Sig>{...}) for each.
template <class F>
void VisitRows(F&& f) {
  // actions
  f(Row<void()>{"actions", "no arguments"});
  f(Row<void(bool)>{"actions", "bool"});
  f(Row<void(bool, std::string)>{"actions", "bool, string"});
  f(Row<void(float)>{"actions", "float"});
  f(Row<void(float, int, int, Strings)>{"actions", "float, int, int, string array"});
  f(Row<void(int)>{"actions", "int"});
  f(Row<void(int, int)>{"actions", "int, int"});
  f(Row<void(int, int, bool)>{"actions", "int, int, bool"});
  f(Row<void(std::string)>{"actions", "string"});
  f(Row<void(std::string, std::string)>{"actions", "string, string"});
  f(Row<void(engine::GameObject*)>{"actions", "scene object"});
  f(Row<void(std::shared_ptr<engine::AsyncOperation>)>{"actions", "engine asynchronous operation"});
  f(Row<void(std::vector<Vector2>)>{"actions", "2D vector array"});
  f(Row<void(Vector3)>{"actions", "3D vector"});
  f(Row<void(Vector2, ObjectMap)>{"actions", "2D vector, string->object map"});
  f(Row<void(ObjectMaps)>{"actions", "array of string->object maps"});
  f(Row<void(std::deque<ByteArray>)>{"actions", "queue of byte arrays"});
  // functions
  f(Row<bool()>{"functions", "-> bool"});
  f(Row<int()>{"functions", "-> int"});
  f(Row<int(int)>{"functions", "int -> int"});
  f(Row<std::string(short)>{"functions", "short -> string"});
  f(Row<std::any(ByteArray)>{"functions", "byte array -> object"});
  f(Row<Objects(std::any)>{"functions", "object -> object array"});
  f(Row<bool(std::string, std::string)>{"functions", "string, string -> bool"});
  f(Row<engine::Object*(std::string, engine::AssetType)>{"functions",
                                                         "string, type -> engine object"});
  f(Row<bool(Vector2)>{"functions", "2D vector -> bool"});
  f(Row<bool(engine::PolygonCollider2D*)>{"functions", "polygon collider -> bool"});
  f(Row<Vector2(engine::GameObject*)>{"functions", "scene object -> 2D vector"});
  f(Row<ObjectMaps(engine::GameObject*)>{"functions",
                                         "scene object -> array of string->object maps"});
  // other
  f(Row<int(int, int)>{"other", "comparison of two ints"});
  f(Row<bool(int)>{"other", "predicate on an int"});
  // engine callbacks
  f(Row<void(std::string, bool, std::string)>{"engine callbacks",
                                              "advertising identifier (id, tracking, error)"});
  f(Row<void(std::string, std::string, engine::LogType)>{"engine callbacks",
                                                         "log (message, stack trace, type)"});
  f(Row<void()>{"engine callbacks", "low memory"});
  f(Row<void(std::vector<float>)>{"engine callbacks", "audio clip PCM reader (samples)"});
  f(Row<void(int)>{"engine callbacks", "audio clip PCM set position (position)"});
  f(Row<void(engine::Camera*)>{"engine callbacks", "camera"});
  f(Row<void()>{"engine callbacks", "parameterless engine event"});
  f(Row<void(engine::RectTransform*)>{"engine callbacks",
                                      "rect transform reapplies driven properties"});
}

constexpr int kRowCount = 39;

}  // namespace qz::lua::callbacks
