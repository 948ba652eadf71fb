#pragma once
// QZUIFrameworkExtension: the waiting overlay that follows window loads.
//
// SetupWaiting(go, ignoreSet), once at boot with the "WndWaiting" instance and the names of
// "Data/cfgjson/uiIgnore.json":
// - the names join s_UIIgnoreSet; `go` moves under "UICanvas" (keeping its local placement), its
//   canvas (added when missing) goes to the "UI" sorting layer, and it is hidden;
// - UIManager::openWaitingProcess: unless the window name is ignored, the count goes up and the
//   overlay shows; closeWaitingProcess: unless ignored, the count goes down and the overlay hides
//   when the count was 1 before. The count is not clamped: a close without an open takes it below
//   0, and the overlay then stays shown through the next open/close pair.
// - A null `go` logs "参数错误" and installs nothing. The overlay is held weakly: once destroyed the
//   callbacks only count.
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/scene/GameObject.h"

namespace QZ::Framework {

class QZUIFrameworkExtension {
 public:
  static void SetupWaiting(engine::GameObject* go, const std::vector<std::string>& ignoreSet);

  static int32_t waitingCount() { return s_WaitingCount; }
  static bool IsIgnored(const std::string& wndName) { return s_UIIgnoreSet.count(wndName) != 0; }

 private:
  static void OpenWaiting(std::string wndName);
  static void CloseWaiting(std::string wndName);

  static int32_t& s_WaitingCount;
  static std::unordered_set<std::string>& s_UIIgnoreSet;
  static engine::Ref<engine::GameObject>& s_Waiting;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    int32_t s_WaitingCount = 0;
    std::unordered_set<std::string> s_UIIgnoreSet;
    engine::Ref<engine::GameObject> s_Waiting;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
