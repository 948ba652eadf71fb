#include "engine/ui/CanvasGroup.h"

#include "engine/ui/Graphic.h"

namespace engine {

namespace {
// The enabled groups from `go` upwards until one ignores its parents; `visit` returns false to stop.
template <class F>
void WalkGroups(const GameObject* go, F visit) {
  for (const Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
    const RectTransform* rt = RectTransform::Of(const_cast<Transform*>(t));
    if (!rt) continue;
    // All groups on the object count, not only the first; any of them may end the walk.
    bool stopHere = false;
    for (const UIBehaviour* b : rt->uiComponents()) {
      const auto* g = dynamic_cast<const CanvasGroup*>(b);
      if (!g) continue;
      if (!visit(*g)) return;
      stopHere = stopHere || g->ignoreParentGroups();
    }
    if (stopHere) return;
  }
}
}  // namespace

void CanvasGroup::set_alpha(float a) {
  if (a == m_Alpha) return;
  m_Alpha = a;
  ui_detail::BumpVersion();
}

void CanvasGroup::set_interactable(bool v) { m_Interactable = v; }

void CanvasGroup::set_blocksRaycasts(bool v) {
  if (v == m_BlocksRaycasts) return;
  m_BlocksRaycasts = v;
  ui_detail::BumpVersion();
}

void CanvasGroup::set_ignoreParentGroups(bool v) {
  if (v == m_IgnoreParentGroups) return;
  m_IgnoreParentGroups = v;
  ui_detail::BumpVersion();
}

bool CanvasGroup::IsInteractable(const GameObject* go) {
  bool result = true;
  WalkGroups(go, [&](const CanvasGroup& g) {
    if (!g.m_Interactable) result = false;
    return result;
  });
  return result;
}

bool CanvasGroup::BlocksRaycasts(const GameObject* go) {
  bool result = true;
  WalkGroups(go, [&](const CanvasGroup& g) {
    if (!g.m_BlocksRaycasts) result = false;
    return result;
  });
  return result;
}

float CanvasGroup::Alpha(const GameObject* go) {
  float a = 1;
  WalkGroups(go, [&](const CanvasGroup& g) {
    a *= g.m_Alpha;
    return true;
  });
  return a;
}

}  // namespace engine
