#pragma once
// UIHierarchy: the root canvas ("UICanvas") and the three layer roots under it.
//
// - rootRT is set by UIManager::Init (the rect transform of "UICanvas"); Init() then creates the
//   layer roots "Back", "Normal", "Front" (each a canvas with a graphic raycaster, no sorting of
//   its own), children of rootRT in that order, anchored at UIScaler::uiCenterRate with size
//   UIScaler::uiSize. Windows of UIManager::LoadWnd go under normalRT; instance windows and the
//   black border under frontRT; the sorting pass walks subRootRTArray (back, normal, front).
// - Everything reads null until Init has run. Init without a root does nothing and returns false.
// Main thread only.
#include <array>

#include "QZUIFramework/widgets/UIRoots.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

class UIHierarchy {
 public:
  struct SubRoots {
    engine::Ref<engine::RectTransform> normal, front, back;
  };

  static bool Init();
  // Puts `child` under `parent` without keeping its world position, keeping a rect transform's
  // authored placement (anchored position with its z; anchors and size delta are untouched by
  // reparenting) where the engine's SetParent would derive it from the kept local position.
  static void AttachKeepingLayout(engine::Transform* child, engine::Transform* parent);

  static engine::RectTransform* rootRT() { return s_RootRT.get(); }
  static void set_rootRT(engine::RectTransform* rt) { s_RootRT = rt; }
  static engine::RectTransform* normalRT() { return m_SubRootRTs.normal.get(); }
  static engine::RectTransform* frontRT() { return m_SubRootRTs.front.get(); }
  static engine::RectTransform* backRT() { return m_SubRootRTs.back.get(); }
  // Back, normal, front: drawing and sorting order. Entries read null before Init or once destroyed.
  // UIRoots holds them, for the sorting pass.
  static const std::array<engine::Ref<engine::RectTransform>, 3>& subRootRTArray() {
    return UIRoots::layerRoots();
  }

 private:
  static engine::Ref<engine::RectTransform>& s_RootRT;
  static SubRoots& m_SubRootRTs;

  // The state behind the names above: engine-owned, so it is back to these values whenever an
  // engine has gone (engine::EngineOwned).
  struct State {
    engine::Ref<engine::RectTransform> s_RootRT;
    SubRoots m_SubRootRTs;
  };
  static State& s() { return engine::EngineOwned<State>(); }
};

}  // namespace QZ::Framework
