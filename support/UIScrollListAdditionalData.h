#pragma once
// UIScrollListAdditionalData: the authored settings of a scroll list (QZUIFramework/lists/
// UIScrollList.h), a component on the list's own object. The list reads it at set-up and every
// frame; the defaults are those of a newly added record.
//
// - Anchor: the viewport corner the content starts at, each component -1 or 1 ((-1, 1) top-left).
// - Paddings: m_PaddingStart = (left, bottom), m_PaddingEnd = (right, top).
// - m_GridLimit: items per row when not laid out by the viewport size (x for vertical lists, y for
//   horizontal ones).
// - m_Prefabs: the item templates by template index; an empty list becomes { m_Prefab } at the
//   list's set-up.
// Registered for templates as "UIScrollListAdditionalData" (RegisterSupportComponentTypes); a
// background info is {"rectTransform": {"ref": id}, "padding": {"left", "right", "top", "bottom"}}.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Template.h"
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace QZ::Framework {

struct Vector2Int {
  int32_t x = 0, y = 0;
  int32_t operator[](int axis) const { return axis == 0 ? x : y; }
  friend bool operator==(Vector2Int, Vector2Int) = default;
};

class UIScrollListAdditionalData : public engine::Component {
 public:
  enum class MovementType : int32_t { Clamped = 0, Elastic = 1, Unrestricted = 2 };
  struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
  };
  struct BackgroundInfo {
    engine::Ref<engine::RectTransform> rectTransform;
    Padding padding;
  };

  const std::vector<engine::Ref<engine::Template>>& prefabs() const { return m_Prefabs; }

  bool m_IsVertical = true;
  bool m_IsLayoutByViewportSize = true;
  bool m_IsLayoutElementSizeFixed = true;
  bool m_IsStatic = false;
  engine::Vector2 m_Interval;
  engine::Ref<engine::Template> m_Prefab;
  std::vector<engine::Ref<engine::Template>> m_Prefabs;
  Vector2Int m_GridLimit;
  engine::Vector2 m_PaddingStart;
  engine::Vector2 m_PaddingEnd;
  engine::Vector2 m_Anchor{-1, 1};
  engine::Ref<engine::RectTransform> m_ContentBackground;
  bool m_EnableOnShowAnim = false;
  std::string m_OnShowAnimPath;
  std::string m_OnShowAnimName;
  float m_OnShowAnimInterval = 0;
  bool m_Inertia = true;
  float m_DecelerationRate = 0.05f;
  MovementType m_MovementType = MovementType::Clamped;
  float m_Elasticity = 0.1f;
  float m_ScrollEndingThreshold = 0.01f;
  bool m_CenterizeSmallContentX = false;
  bool m_CenterizeSmallContentY = false;
  engine::Ref<engine::RectTransform> m_Viewport;
  engine::Ref<engine::RectTransform> m_Content;
  bool m_ReverseContentSizeControllX = false;
  bool m_ReverseContentSizeControllY = false;
  engine::Vector2 m_MaxSize{10000, 10000};
  engine::Vector2 m_MinSize;
  bool m_EnsureBoundedMovement = false;
  float m_BoundBounce = 100;
  bool m_CustomBackgroundOffsetScale = false;
  engine::Vector2 m_BackgroundOffsetScale{1, 1};
  std::vector<BackgroundInfo> m_BackgroundInfos;
};

}  // namespace QZ::Framework

namespace engine {
template <>
struct FieldTraits<QZ::Framework::Vector2Int> {
  static bool Read(const Json& j, QZ::Framework::Vector2Int& v, TemplateReadContext&) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number_integer() || !j[1].is_number_integer())
      return false;
    v = {j[0].get<int32_t>(), j[1].get<int32_t>()};
    return true;
  }
  static Json Write(const QZ::Framework::Vector2Int& v, TemplateWriteContext&) {
    return Json::array({v.x, v.y});
  }
};
template <>
struct FieldTraits<QZ::Framework::UIScrollListAdditionalData::BackgroundInfo> {
  using Info = QZ::Framework::UIScrollListAdditionalData::BackgroundInfo;
  static bool Read(const Json& j, Info& v, TemplateReadContext& ctx) {
    if (!j.is_object()) return false;
    if (auto it = j.find("rectTransform"); it != j.end())
      if (!FieldTraits<Ref<RectTransform>>::Read(*it, v.rectTransform, ctx)) return false;
    if (auto it = j.find("padding"); it != j.end()) {
      if (!it->is_object()) return false;
      for (auto [key, field] : {std::pair{"left", &v.padding.left},
                                {"right", &v.padding.right},
                                {"top", &v.padding.top},
                                {"bottom", &v.padding.bottom}}) {
        auto value = it->find(key);
        if (value == it->end()) continue;
        if (!value->is_number()) return false;
        *field = value->get<float>();
      }
    }
    return true;
  }
  static Json Write(const Info& v, TemplateWriteContext& ctx) {
    return Json{{"rectTransform", FieldTraits<Ref<RectTransform>>::Write(v.rectTransform, ctx)},
                {"padding",
                 {{"left", v.padding.left},
                  {"right", v.padding.right},
                  {"top", v.padding.top},
                  {"bottom", v.padding.bottom}}}};
  }
};
}  // namespace engine
