// The platform SDK bridge.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/sdk/AndroidOstrel.h"

namespace qz::lua {

namespace {
/*# AndroidOstrel(javaClass) / AndroidOstrel.New(javaClass) -> AndroidOstrel
    Creates the bridge for the SDK's Java activity class: its static CreateSdkAgent(callback) gives
    the SDK agent, and the log says at error level "_androidSdkObject 不为 null" (an agent came
    back) or "_androidSdkObject 为 null" (none: every later call logs a warning and gives 0, "" or
    nil). Java is there only when the runner was given a class path (qzgame --sdk-class-path);
    without one the call raises "AndroidOstrel: this build has no Android platform SDK; no bridge
    for <javaClass>". No Java VM (JAVA_HOME, qzgame --java-home) or no such class also raises, with
    the reason. The boot hands the bridge it made to the script's bindNativeSdk(bridge). */
std::shared_ptr<AndroidOstrel> NewAndroidOstrel(std::string javaClass) {
  return AndroidOstrel::Create(javaClass);
}

/*# AndroidOstrel:LuaInitialize(luaOstrel)
    Sets the table that receives the SDK's callbacks: each one is the method call
    luaOstrel:OnNativeCall(luaFunctionName, jsonText) on the main thread (looked up in the table
    and its metatables' __index tables; missing: logs "找不到LUA方法：OnNativeCall"). Callbacks that
    came before (at most 256, the oldest beyond that dropped with a warning) are delivered now, in
    order. nil: callbacks wait again. */
void LuaInitialize(AndroidOstrel& bridge, LuaTable luaOstrel) {
  bridge.LuaInitialize(std::move(luaOstrel));
}

/*# AndroidOstrel:CallSdkMethod(methodName, jsonText) -> string?
    Calls the agent's method methodName with one argument: the agent's CreateJSONObject(jsonText),
    or null when jsonText is empty or nil. Returns the method's string (nil for null). An empty
    methodName logs "参数错误" and returns nil; so does a bridge without an agent (with a warning).
    A Java exception (invalid JSON, no such method, the SDK's own failure) raises a Lua error with
    the Java exception's text ("com.qz.player.JsonException: invalid JSON at 1: ..."). */
std::optional<std::string> CallSdkMethod(AndroidOstrel& bridge, std::string_view methodName,
                                         std::optional<std::string_view> jsonText) {
  return bridge.CallSdkMethod(methodName, jsonText.value_or(std::string_view()));
}
}  // namespace

void OpenShellSdk(LuaState& state) {
  /*# AOstrelBase
      The platform-neutral face of the SDK bridge (global); AndroidOstrel derives from it.
      AOstrelBase.sdkType (read only) -> number: the SDK's type.
      AOstrelBase.subChannelId (read only) -> string: the SDK's sub-channel id. */
  state.Class<AOstrelBase>("AOstrelBase")
      .Property<&AOstrelBase::sdkType>("sdkType")
      .Property<&AOstrelBase::subChannelId>("subChannelId")
      .Seal();
  /*# AndroidOstrel
      The Android SDK bridge (global, derives from AOstrelBase), handed to bindNativeSdk.
      AndroidOstrel.sdkType (read only) -> number: the agent's GetSdkType().
        Asked on every read; 0 and a warning without an agent; a Java exception raises.
      AndroidOstrel.subChannelId (read only) -> string: the agent's GetSubChannelId().
        Asked on every read; "" and a warning without an agent (or for a Java null).
      AndroidOstrel.className (read only) -> string: the Java class the bridge was made for (an extra
      of this framework; the demo and the boot tests print it). */
  state.Class<AndroidOstrel, AOstrelBase>("AndroidOstrel")
      .Factory<&NewAndroidOstrel>()
      .Method<&LuaInitialize>("LuaInitialize")
      .Method<&CallSdkMethod>("CallSdkMethod")
      .Property<&AOstrelBase::sdkType>("sdkType")
      .Property<&AOstrelBase::subChannelId>("subChannelId")
      .Property<&AndroidOstrel::className>("className")
      .Seal();
}

}  // namespace qz::lua
