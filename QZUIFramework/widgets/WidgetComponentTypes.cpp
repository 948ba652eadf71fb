// The widgets templates can carry.
#include "QZUIFramework/widgets/UIButton.h"
#include "QZUIFramework/widgets/UICheck.h"
#include "QZUIFramework/widgets/UIEdit.h"
#include "QZUIFramework/widgets/UIText.h"
#include "engine/assets/ComponentRegistry.h"

namespace engine {
// A check's tinted part: {"m_CheckColor": [r,g,b,a], "m_UncheckColor": [...], "m_FadeDuration":
// s, "m_Graphic": {"ref": id}}; missing keys keep their defaults.
template <>
struct FieldTraits<QZ::Framework::UICheck::ControllUnit> {
  using Unit = QZ::Framework::UICheck::ControllUnit;
  // Fields are read in a fixed order and the first failure stops the chain. Parts read before it
  // have already been written to `v`, so after a false result `v` may be half updated.
  static bool Read(const Json& j, Unit& v, TemplateReadContext& ctx) {
    if (!j.is_object()) return false;
    const auto read = [&](const char* key, auto& field) {
      auto it = j.find(key);
      // An absent key counts as success and leaves the field alone. The decay is needed because
      // decltype(field) is a reference type, while the traits are specialised on the plain type.
      return it == j.end() || FieldTraits<std::decay_t<decltype(field)>>::Read(*it, field, ctx);
    };
    return read("m_CheckColor", v.m_CheckColor) && read("m_UncheckColor", v.m_UncheckColor) &&
           read("m_FadeDuration", v.m_FadeDuration) && read("m_Graphic", v.m_Graphic);
  }
  // Writes all four keys, defaults included, under the names that Read looks up; a key renamed on
  // one side alone would silently read back as its default.
  static Json Write(const Unit& v, TemplateWriteContext& ctx) {
    return Json{{"m_CheckColor", FieldTraits<Color>::Write(v.m_CheckColor, ctx)},
                {"m_UncheckColor", FieldTraits<Color>::Write(v.m_UncheckColor, ctx)},
                {"m_FadeDuration", v.m_FadeDuration},
                {"m_Graphic", FieldTraits<Ref<Graphic>>::Write(v.m_Graphic, ctx)}};
  }
};
}  // namespace engine

namespace QZ::Framework {

void RegisterWidgetComponentTypes() {
  using engine::ComponentRegistry;
  // `fitter` is not registered as a field, since Awake finds or creates it at run time.
  ComponentRegistry::Register<UIText>("UIText")
      .Field("constrainedType", &UIText::constrainedType)
      .Field("maxWidth", &UIText::maxWidth);
  using Constrained = UIText::ConstrainedType;
  // A pointer to an inherited member has the base class in its type, even when named through the
  // derived class. The casts turn it into a member pointer of UITextExpand, the class being
  // registered.
  ComponentRegistry::Register<UITextExpand>("UITextExpand")
      .Field("constrainedType", static_cast<Constrained UITextExpand::*>(&UIText::constrainedType))
      .Field("maxWidth", static_cast<float UITextExpand::*>(&UIText::maxWidth));
  ComponentRegistry::Register<UIGlyphane>("UIGlyphane");
  ComponentRegistry::Register<UITextSizeFitter>("UITextSizeFitter");
  ComponentRegistry::Register<UIButton>("UIButton");
  ComponentRegistry::Register<UICheck>("UICheck").Field("m_HandleGraphics",
                                                        &UICheck::m_HandleGraphics);
  ComponentRegistry::Register<UICheckGroup>("UICheckGroup");
  ComponentRegistry::Register<UIEdit>("UIEdit");
}

}  // namespace QZ::Framework
