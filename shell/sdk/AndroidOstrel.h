#pragma once
// AndroidOstrel: the bridge to the phone's platform SDK (an Android activity class reached from
// native code). The boot creates it for the player activity and hands it to the scripts'
// "bindNativeSdk".
// - Create: the bridge for a Java class. Builds without the Android SDK have none: Create throws
//   std::runtime_error naming the class, unless a platform (or a test) installed `factory`.
// - The bridge's calls arrive with the SDK bridge issue; until then it carries its class name.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "shell/sdk/AOstrelBase.h"

class AndroidOstrel : public AOstrelBase {
 public:
  explicit AndroidOstrel(std::string className) : _className(std::move(className)) {}

  const std::string& className() const { return _className; }
  // No SDK agent in this build yet: type 0, no sub-channel.
  int32_t sdkType() const override { return 0; }
  std::string subChannelId() const override { return {}; }

  using Factory = std::function<std::shared_ptr<AndroidOstrel>(std::string_view className)>;
  static Factory& factory;
  static std::shared_ptr<AndroidOstrel> Create(std::string_view className);

 private:
  std::string _className;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    Factory factory;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};
