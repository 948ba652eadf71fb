// Every callback row scripts may pass functions for (shell/exports/CallbackTypes.h): a Lua function
// converts into the row's signature, and calling it from C++ hands Lua the arguments and C++ the
// result, both unchanged. Also `print`, which writes through the log.
#include <any>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/core/Time.h"
#include "engine/input/Camera.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/LuaFixture.h"
#include "shell/exports/CallbackTypes.h"

namespace {

using namespace qz::lua::callbacks;
using engine::GameObject;

// One round trip per row: Check turns the Lua function probe into the row's delegate and calls it
// from C++. probe records what it received in the global got and returns the global ret. DumpOf
// sends the same C++ values through the same Lua dump function, so both sides are compared as text
// rather than by an equality each type would have to define.
class CallbackTypesTest : public qztest::LuaTest {
 protected:
  void SetUp() override {
    LuaTest::SetUp();
    // Engine types this tree may not export yet still need a class to cross as.
    if (Run("return AsyncOperation ~= nil") != "true")
      state_->Class<engine::AsyncOperation>("AsyncOperation");
    // probe stores dumps, not values, so a nil argument becomes "nil:nil" and leaves no hole in
    // got. Keys are sorted because pairs has no fixed order: a table {'a', 'b'} dumps as
    // {1=string:a,2=string:b}. The functions and their results are globals because the C++ side
    // reaches them by name.
    ASSERT_EQ(Run(R"(
      -- One text for equal Lua values: tables by their sorted contents, objects by tostring.
      function dump(v)
        if type(v) ~= "table" then return type(v) .. ":" .. tostring(v) end
        local keys = {}
        for k in pairs(v) do keys[#keys + 1] = k end
        table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
        local parts = {}
        for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. dump(v[k]) end
        return "{" .. table.concat(parts, ",") .. "}"
      end
      function probe(...)
        got = {}
        gotCount = select("#", ...)
        for i = 1, gotCount do got[i] = dump((select(i, ...))) end
        return ret
      end)"),
              "");
    object_ = GameObject::Create("sample");
    // A second object, because Sample casts ui_->transform() to RectTransform and object_ is made
    // by the plain Create.
    ui_ = GameObject::CreateWith<engine::RectTransform>("ui");
    polygon_ = object_->AddComponent<engine::PolygonCollider2D>();
    camera_ = object_->AddComponent<engine::Camera>();
  }

  // A value of each parameter / result type, not the type's default.
  template <class T>
  T Sample() {
    using V = std::remove_cvref_t<T>;
    // In the arithmetic branch 7.5 stays 7.5 for floating types and becomes 7 for integers. The
    // final static_assert depends on V, so it fires only when a row uses a type that no branch
    // handles; a new parameter or result type needs a branch here before the test compiles.
    if constexpr (std::is_same_v<V, bool>) return true;
    else if constexpr (std::is_same_v<V, engine::LogType>) return engine::LogType::Warning;
    else if constexpr (std::is_same_v<V, engine::AssetType>) return engine::AssetType::Template;
    else if constexpr (std::is_arithmetic_v<V>) return static_cast<V>(7.5);
    else if constexpr (std::is_same_v<V, std::string>) return "text";
    else if constexpr (std::is_same_v<V, Strings>) return {"a", "b"};
    else if constexpr (std::is_same_v<V, qz::lua::ByteArray>) return {0x00, 0x41, 0xff};
    else if constexpr (std::is_same_v<V, std::deque<qz::lua::ByteArray>>)
      return {{0x01}, {0x02, 0x00}};
    else if constexpr (std::is_same_v<V, Vector2>) return {1.5f, -2};
    else if constexpr (std::is_same_v<V, Vector3>) return {1, 2, 3};
    else if constexpr (std::is_same_v<V, std::vector<Vector2>>) return {{1, 2}, {3, 4}};
    else if constexpr (std::is_same_v<V, std::vector<float>>) return {0.25f, -0.5f};
    else if constexpr (std::is_same_v<V, std::any>) return std::string("any");
    else if constexpr (std::is_same_v<V, ObjectMap>)
      return {{"x", 1.0}, {"name", std::string("n")}};
    else if constexpr (std::is_same_v<V, ObjectMaps>) return {{{"k", true}}, {{"k", 2.0}}};
    else if constexpr (std::is_same_v<V, Objects>) return {std::string("a"), 3.0, false};
    else if constexpr (std::is_same_v<V, GameObject*> || std::is_same_v<V, engine::Object*>)
      return object_;
    else if constexpr (std::is_same_v<V, engine::PolygonCollider2D*>) return polygon_;
    else if constexpr (std::is_same_v<V, engine::Camera*>) return camera_;
    else if constexpr (std::is_same_v<V, engine::RectTransform*>)
      return static_cast<engine::RectTransform*>(ui_->transform());
    else if constexpr (std::is_same_v<V, std::shared_ptr<engine::AsyncOperation>>) return op_;
    else static_assert(sizeof(V) == 0, "a row type without a sample");
  }

  template <class T>
  std::string DumpOf(const T& value) {
    lua_getglobal(L(), "dump");
    // The push has to leave exactly one value above dump, since lua_call below takes one argument.
    qz::lua::Stack<T>::push(L(), value);
    lua_call(L(), 1, 1);
    // Copied into a std::string before the pop, because the pointer from lua_tostring belongs to
    // Lua and may die with the stack slot.
    std::string s = lua_tostring(L(), -1);
    lua_pop(L(), 1);
    return s;
  }

  // The unnamed function pointer only carries the signature: R and A are deduced from its type,
  // and the pointer itself, null at the caller, is not called.
  template <class R, class... A>
  void Check(const char* row, R (*)(A...)) {
    SCOPED_TRACE(row);
    // ret must be set before the delegate runs, as probe reads it at the end of the call. A void
    // row leaves whatever an earlier row put there, since its delegate yields no value to compare.
    if constexpr (!std::is_void_v<R>) {
      qz::lua::Stack<R>::push(L(), Sample<R>());
      lua_setglobal(L(), "ret");
    }
    using D = engine::Delegate<R(A...)>;
    lua_getglobal(L(), "probe");
    // A failed ASSERT returns from Check alone, not from the test, so the row is then missing from
    // checked_ as well.
    ASSERT_TRUE(qz::lua::Stack<D>::check(L(), -1));
    D delegate = qz::lua::Stack<D>::get(L(), -1);
    lua_pop(L(), 1);
    ASSERT_FALSE(delegate.IsNoOp());
    // Stores plain values even where the row takes references, so the dump and the call work on
    // the same objects and these outlive both.
    std::tuple<std::remove_cvref_t<A>...> args{Sample<A>()...};
    std::vector<std::string> expected;
    // The comma fold runs left to right, which keeps expected[i] in step with argument i.
    std::apply([&](const auto&... a) { (expected.push_back(DumpOf(a)), ...); }, args);
    if constexpr (std::is_void_v<R>) {
      std::apply(delegate, args);
    } else {
      const R result = std::apply(delegate, args);
      // The expected side is a second Sample call, so Sample has to give an equal value each time;
      // for pointers that means the same object.
      EXPECT_EQ(DumpOf(result), DumpOf(Sample<R>())) << "the result";
    }
    EXPECT_EQ(Run("return gotCount"), std::to_string(sizeof...(A)));
    // got counts from 1 as Lua tables do, so argument 0 is read from got[1].
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(Run("return got[" + std::to_string(i + 1) + "]"), expected[i]) << "argument " << i;
    // Reached only when no ASSERT above ended the row early; the test compares the total with
    // kRowCount.
    ++checked_;
  }

  GameObject* object_ = nullptr;
  GameObject* ui_ = nullptr;
  engine::PolygonCollider2D* polygon_ = nullptr;
  engine::Camera* camera_ = nullptr;
  // One operation for the whole fixture: tostring may tell objects apart, so each Sample call must
  // hand out this same one.
  std::shared_ptr<engine::AsyncOperation> op_ = std::make_shared<engine::AsyncOperation>();
  int checked_ = 0;
};

TEST_F(CallbackTypesTest, EveryRowConvertsAFunctionAndCarriesArgumentsAndResultUnchanged) {
  // The null pointer passes the row's signature as a type, from which Check deduces its result and
  // parameters.
  VisitRows([&]<class Sig>(Row<Sig> row) { Check(row.name, static_cast<Sig*>(nullptr)); });
  // Catches a row that VisitRows did not visit or whose Check stopped at an ASSERT.
  EXPECT_EQ(checked_, kRowCount);
}

// Rows with a consumer here, through it: the low-memory callback (the engine's event), the
// parameterless engine event (quitting).
TEST_F(CallbackTypesTest, TheLowMemoryAndQuittingCallbacksRunWhenTheEngineRaisesThem) {
  ASSERT_EQ(Run("low, quit = 0, 0\n"
                "Application.lowMemory:Add(function() low = low + 1 end)\n"
                "Application.quitting:Add(function() quit = quit + 1 end)"),
            "");
  // Raised twice against once for quitting, so that a callback attached to the wrong event would
  // show in the counts.
  engine::Application::lowMemory().Raise();
  engine::Application::lowMemory().Raise();
  engine::Application::quitting().Raise();
  EXPECT_EQ(Run("return low, quit"), "2 1");
}

TEST_F(CallbackTypesTest, ASignatureOutsideTheRowsIsRefusedByName) {
  using Unregistered = engine::Delegate<void(double, double, double)>;
  lua_getglobal(L(), "probe");
  // The conversion runs inside a C function called by lua_pcall because the refusal is a Lua
  // error; raised outside a protected call it would reach Lua's panic handler instead of this
  // test.
  lua_pushcfunction(L(), [](lua_State* L) {
    qz::lua::Stack<Unregistered>::get(L, 1);
    return 0;
  });
  // Moves the C function below probe, the order lua_pcall expects: function first, then its
  // argument.
  lua_insert(L(), -2);
  ASSERT_NE(lua_pcall(L(), 1, 0, 0), 0);
  EXPECT_NE(std::string(lua_tostring(L(), -1)).find("not register"), std::string::npos);
  lua_pop(L(), 1);
}

TEST_F(CallbackTypesTest, PrintWritesThroughTheLogWithTheLuaContext) {
  EXPECT_EQ(Run("print('hello', 3, nil, true)"), "");
  Step();  // the framework log's lines reach the engine log by the frame's flush at the latest
  bool found = false;
  // print joins its arguments with tabs, writes nil and true as words, and the log line ends with
  // the Lua context.
  for (const engine::LogEntry& e : log_.entries())
    found = found || (e.type == engine::LogType::Log && e.message == "hello\t3\tnil\ttrue (lua)");
  EXPECT_TRUE(found);
}

}  // namespace
