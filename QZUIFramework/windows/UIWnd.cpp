/*
 * Switches a UI object between shown and hidden by moving it along local z and adjusting its
 * canvas sorting, and turns raycast blocking on or off through components on the same object.
 * ShowWindow, HideWindow and SetBlock compare the request with the stored flags first, so a
 * repeated call changes nothing. The two flags are also the authored fields that content can set
 * through the component registry.
 */
#include "QZUIFramework/windows/UIWnd.h"

#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/windows/WndBase.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"

namespace QZ::Framework {

namespace {
constexpr const char* DEFAULT_LAYER = "Default";
}

void UIWnd::Awake() {
  // Calls the helpers directly: the flags already hold the authored values, so SetBlock(true) or
  // HideWindow would return early.
  if (m_BlockRaycast) TurnOnBlock();
  if (!m_Visible) SetLocalZ(WndBase::HIDDEN_Z);
}

float UIWnd::alpha() { return engine::Ref<engine::CanvasGroup>(baseUI())->alpha(); }

void UIWnd::set_alpha(float value) { engine::Ref<engine::CanvasGroup>(baseUI())->set_alpha(value); }

// Writes x and y back as read, so the layout position survives hiding and showing.
void UIWnd::SetLocalZ(float z) {
  engine::Transform* t = transform();
  engine::Vector3 p = t->localPosition();
  p.z = z;
  t->set_localPosition(p);
}

void UIWnd::ShowWindow() {
  if (m_Visible) return;
  m_Visible = true;
  SetLocalZ(0);
  // Undoes the override HideWindow made, recognised by its layer name. A canvas overriding on
  // another layer keeps its sorting.
  if (engine::Canvas* canvas = GetComponent<engine::Canvas>();
      canvas && canvas->overrideSorting() && canvas->sortingLayerName() == DEFAULT_LAYER)
    canvas->set_overrideSorting(false);
  // Effects inside follow the window's visibility once UI effects exist.
}

void UIWnd::HideWindow() {
  if (!m_Visible) return;
  m_Visible = false;
  SetLocalZ(WndBase::HIDDEN_Z);
  if (engine::Canvas* canvas = GetComponent<engine::Canvas>();
      canvas && !canvas->overrideSorting()) {
    canvas->set_overrideSorting(true);
    canvas->set_sortingLayerName(DEFAULT_LAYER);
  }
}

void UIWnd::SetBlock(bool isBlock) {
  if (isBlock == m_BlockRaycast) return;
  if (isBlock) TurnOnBlock();
  else TurnOffBlock();
  m_BlockRaycast = isBlock;
}

engine::Graphic* UIWnd::EnsureGraphic() {
  if (engine::Graphic* graphic = GetComponent<engine::Graphic>()) return graphic;
  RaycastTarget* target = gameObject()->AddComponent<RaycastTarget>();
  // Zero alpha keeps the added graphic invisible while it can still take raycasts.
  if (target) target->set_color({0, 0, 0, 0});
  return target;
}

void UIWnd::TurnOnBlock() {
  if (engine::Graphic* graphic = EnsureGraphic()) graphic->set_raycastTarget(true);
  if (!GetComponent<RaycastBlocker>()) gameObject()->AddComponent<RaycastBlocker>();
}

void UIWnd::TurnOffBlock() {
  // The blocker marks that blocking is on; without one the graphic's raycast flag is left alone.
  RaycastBlocker* blocker = GetComponent<RaycastBlocker>();
  if (!blocker) return;
  if (engine::Graphic* graphic = GetComponent<engine::Graphic>()) graphic->set_raycastTarget(false);
  // Removed at once, so a SetBlock(true) straight after finds no blocker and adds a new one.
  engine::DestroyImmediate(blocker);
}

void UIWnd::OnMenuInit(const std::any&) {
  engine::GameObject* go = gameObject();
  if (!GetComponent<engine::Canvas>()) go->AddComponent<engine::Canvas>();
  if (!GetComponent<engine::GraphicRaycaster>()) go->AddComponent<engine::GraphicRaycaster>();
  if (engine::RectTransform* rt = rectTransform()) {
    // Anchors at the parent's corners with zero offsets give the parent's exact size: 800 by 600
    // stays 800 by 600.
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({1, 1});
    rt->set_pivot({0.5f, 0.5f});
    rt->set_offsetMin({0, 0});
    rt->set_offsetMax({0, 0});
  }
}

void RegisterWindowComponentTypes() {
  engine::ComponentRegistry::Register<UIWnd>("UIWnd")
      .Field("m_Visible", &UIWnd::m_Visible)
      .Field("m_BlockRaycast", &UIWnd::m_BlockRaycast);
  engine::ComponentRegistry::Register<EventListener>("EventListener");
}

}  // namespace QZ::Framework
