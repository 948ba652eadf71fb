/*
 * Ties template keys to the data members of the two label classes. Each registration gets a
 * builder for its type, passes it through GraphicFields for the keys both labels share, then goes
 * on chaining its own keys on the same builder.
 */
#include "engine/ui/TextRegistration.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace engine {

namespace {
template <class T>
ComponentTypeBuilder<T>& GraphicFields(ComponentTypeBuilder<T>& b) {
  // `template` is needed since the type of b depends on T; without it the `<` after Field would
  // parse as less-than.
  return b.template Field<Color>("m_Color", &T::m_Color)
      .template Field<bool>("m_RaycastTarget", &T::m_RaycastTarget)
      .template Field<std::string>("m_Material", &T::m_Material);
}
}  // namespace

void RegisterUITextComponents() {
  auto text = ComponentRegistry::Register<Text>("Text");
  // The builder is a named variable because a non-const reference cannot bind to a temporary.
  GraphicFields(text)
      .Field("m_Text", &Text::m_Text)
      .Field("m_Font", &Text::m_Font)
      .Field("m_FontSize", &Text::m_FontSize)
      .Field("m_FontStyle", &Text::m_FontStyle)
      .Field("m_Alignment", &Text::m_Alignment)
      .Field("m_LineSpacing", &Text::m_LineSpacing)
      .Field("m_RichText", &Text::m_RichText)
      .Field("m_HorizontalOverflow", &Text::m_HorizontalOverflow)
      .Field("m_VerticalOverflow", &Text::m_VerticalOverflow)
      .Field("m_BestFit", &Text::m_BestFit)
      .Field("m_MinSize", &Text::m_MinSize)
      .Field("m_MaxSize", &Text::m_MaxSize);

  auto rich = ComponentRegistry::Register<RichText>("RichText");
  // m_FaceColor is separate from the shared m_Color, so a template can carry both.
  GraphicFields(rich)
      .Field("m_Text", &RichText::m_Text)
      .Field("m_Font", &RichText::m_Font)
      .Field("m_FaceColor", &RichText::m_FaceColor)
      .Field("m_FontStyle", &RichText::m_FontStyle)
      .Field("m_FontSize", &RichText::m_FontSize)
      .Field("m_Alignment", &RichText::m_Alignment)
      .Field("m_EnableWordWrapping", &RichText::m_EnableWordWrapping)
      .Field("m_LineSpacing", &RichText::m_LineSpacing);
}

}  // namespace engine
