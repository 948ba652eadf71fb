/*
 * Builds the layer roots under the root canvas and offers a reparenting helper that preserves a
 * rect transform's placement. The root must be set and UIScaler::Init must have succeeded before
 * Init runs, because the layers copy the scaler's size and centre when they are created.
 */
#include "QZUIFramework/windows/UIHierarchy.h"

#include "QZUIFramework/windows/UIScaler.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"

namespace QZ::Framework {

engine::Ref<engine::RectTransform>& UIHierarchy::s_RootRT = s().s_RootRT;
UIHierarchy::SubRoots& UIHierarchy::m_SubRootRTs = s().m_SubRootRTs;

namespace {
engine::RectTransform* CreateLayerRoot(const char* name, engine::RectTransform* root) {
  engine::GameObject* go = engine::RectTransform::CreateUIObject(name);
  go->AddComponent<engine::Canvas>();
  go->AddComponent<engine::GraphicRaycaster>();
  auto* rt = engine::RectTransform::Of(go);
  rt->SetParent(root, false);
  const engine::Vector2 center = UIScaler::uiCenterRate();
  rt->set_anchorMin(center);
  rt->set_anchorMax(center);
  rt->set_pivot({0.5f, 0.5f});
  rt->set_sizeDelta(UIScaler::uiSize());
  rt->set_anchoredPosition({0, 0});
  return rt;
}
}  // namespace

void UIHierarchy::AttachKeepingLayout(engine::Transform* child, engine::Transform* parent) {
  if (!child) return;
  auto* rt = engine::RectTransform::Of(child);
  // Read before SetParent, which may change the anchored position.
  const engine::Vector3 placed = rt ? rt->anchoredPosition3D() : engine::Vector3{};
  child->SetParent(parent, false);
  // Restores the placement only when the new parent was really taken, so a refused move changes
  // nothing here.
  if (rt && child->parent() == parent) rt->set_anchoredPosition3D(placed);
}

bool UIHierarchy::Init() {
  engine::RectTransform* root = rootRT();
  if (!root) return false;
  // Creation order makes the sibling order: back, normal, front.
  m_SubRootRTs.back = CreateLayerRoot("Back", root);
  m_SubRootRTs.normal = CreateLayerRoot("Normal", root);
  m_SubRootRTs.front = CreateLayerRoot("Front", root);
  UIRoots::set_layerRoots({m_SubRootRTs.back, m_SubRootRTs.normal, m_SubRootRTs.front});
  return true;
}

}  // namespace QZ::Framework
