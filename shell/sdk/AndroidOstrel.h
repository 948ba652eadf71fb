#pragma once
// AndroidOstrel: the bridge to the phone's platform SDK (an Android activity class reached from
// native code). The boot creates it for the player activity and hands it to the scripts'
// "bindNativeSdk".
// - Create: the bridge for a Java class. A platform (or a test) may install `factory`; else, once
//   UseJava has named a class path (qzgame --sdk-class-path), the bridge of the Java VM
//   (engine/jni): the activity class's static CreateSdkAgent(callback proxy) gives the agent, and
//   the outcome is logged at error level ("_androidSdkObject 不为 null" / "为 null"). Otherwise
//   Create throws std::runtime_error naming the class; so does a missing VM or class (JavaError).
// - Agent: sdkType and subChannelId ask it on every read; CallSdkMethod(name, json) turns the
//   JSON text into the agent's JSON object (CreateJSONObject; empty text: null) and calls the
//   agent's method `name` with it, returning its string. Java exceptions raise (Lua errors at the
//   export), with the Java message. The call's Java references are released when it returns.
//   No agent (CreateSdkAgent gave null, or a bridge made without Java): nothing is called, a
//   warning is logged and the reads give 0, "" and none.
// - Callbacks: the agent calls OnSdkCallLua(luaFunctionName, jsonText) on the proxy from any Java
//   thread. An empty name logs "参数错误" there; otherwise both strings are copied and delivered on
//   the main thread (Common::InvokeInSafeThread) to the table given to LuaInitialize, as
//   table:OnNativeCall(luaFunctionName, jsonText) (missing: "找不到LUA方法：OnNativeCall").
//   Callbacks that come before LuaInitialize wait, in order, at most kMaxPendingCallbacks of them
//   (the oldest beyond that is dropped with a warning), and are delivered when the table is set.
//   A callback for a bridge that has gone is dropped.
// - Main thread only, except the callbacks' arrival.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/jni/Java.h"
#include "lua-binding/LuaRef.h"
#include "shell/sdk/AOstrelBase.h"

class AndroidOstrel : public AOstrelBase {
 public:
  static constexpr std::string_view CREATE_SDK_OBJECT_FUNCTION_NAME = "CreateSdkAgent";
  static constexpr std::string_view GET_SDK_TYPE_FIELD_FUNCTION_NAME = "GetSdkType";
  static constexpr std::string_view GET_SDK_SUB_CHANNEL_ID_FIELD_FUNCTION_NAME = "GetSubChannelId";
  static constexpr std::string_view CREATE_JSON_OBJECT_FUNCTION_NAME = "CreateJSONObject";
  // The Java interface the callback proxy implements.
  static constexpr std::string_view CALLBACK_INTERFACE_NAME = "com.Tarvima.Ostrel.IVelmoCallBask";
  static constexpr size_t kMaxPendingCallbacks = 256;

  // A bridge without Java: no agent (platforms and tests that stand in for one).
  explicit AndroidOstrel(std::string className);
  ~AndroidOstrel() override;

  const std::string& className() const { return _className; }
  bool hasAgent() const { return static_cast<bool>(_androidSdkObject); }
  int32_t sdkType() const override;
  std::string subChannelId() const override;

  void LuaInitialize(qz::lua::LuaTable luaOstrel);
  std::optional<std::string> CallSdkMethod(std::string_view methodName, std::string_view jsonText);

  // What the callback proxy's OnSdkCallLua does (any thread).
  class OstrelCallBack {
   public:
    void OnSdkCallLua(std::string luaFunctionName, std::string jsonText) const;

   private:
    friend class AndroidOstrel;
    struct Inbox;
    std::weak_ptr<Inbox> _sdk;
  };

  using Factory = std::function<std::shared_ptr<AndroidOstrel>(std::string_view className)>;
  static Factory& factory;
  static std::shared_ptr<AndroidOstrel> Create(std::string_view className);
  // Makes Create build Java bridges, their classes loaded from `classPath` (process-wide, as the
  // VM; see jni::Class::Find). Empty: back to no Java.
  static void UseJava(std::string classPath);
  static bool usesJava();

 private:
  struct JavaTag {};
  AndroidOstrel(JavaTag, std::string className);

  std::string _className;
  engine::jni::Object _androidSdkObject;
  std::unique_ptr<engine::jni::Proxy> _proxy;
  OstrelCallBack _callback;
  std::shared_ptr<OstrelCallBack::Inbox> _inbox;

  struct State {
    Factory factory;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

// The callbacks' state on the main thread: the table, and what came before it.
struct AndroidOstrel::OstrelCallBack::Inbox {
  qz::lua::LuaTable luaOstrel;
  bool initialized = false;
  std::deque<std::pair<std::string, std::string>> pending;
  void Deliver(const std::string& luaFunctionName, const std::string& jsonText);
};
