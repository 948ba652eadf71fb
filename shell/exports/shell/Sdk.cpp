// The platform SDK bridge.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "QZUtility/log/Common.h"
#include "lua-binding/Binding.h"
#include "shell/exports/Exports.h"
#include "shell/sdk/AndroidOstrel.h"

namespace qz::lua {

namespace {
/*# AndroidOstrel(javaClass) / AndroidOstrel.New(javaClass) -> AndroidOstrel
    Creates the bridge for the SDK's Java class. This build has no platform SDK: the call raises
    "AndroidOstrel: this build has no Android platform SDK; no bridge for <javaClass>". The boot hands
    the bridge it made to the script's bindNativeSdk(bridge). */
std::shared_ptr<AndroidOstrel> NewAndroidOstrel(std::string javaClass) {
  return AndroidOstrel::Create(javaClass);
}

/*# AndroidOstrel:LuaInitialize(luaOstrel)
    Names the table that receives the SDK's callbacks (its OnNativeCall(self, name, json)). This
    build's bridge has no SDK that calls back, so the table is not kept. */
void LuaInitialize(AndroidOstrel&, LuaTable) {}

/*# AndroidOstrel:CallSdkMethod(methodName, jsonText) -> string?
    Calls the SDK's method with the JSON argument and returns its answer. An empty methodName logs
    "参数错误" and returns nil; without an SDK in this build every call returns nil. */
std::optional<std::string> CallSdkMethod(AndroidOstrel&, std::string_view methodName,
                                         std::string_view) {
  if (methodName.empty()) QZ::Framework::Common::LogError("参数错误");
  return std::nullopt;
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
      AndroidOstrel.sdkType (read only) -> number: as AOstrelBase.sdkType (0 without an SDK).
      AndroidOstrel.subChannelId (read only) -> string: as AOstrelBase.subChannelId ("" without one).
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
