// The template names and authored fields of the event system and the controls.
#include "engine/assets/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

namespace engine {

// A colour block is an object of its colours (missing keys keep their defaults).
template <>
struct FieldTraits<ColorBlock> {
  // Reads all or nothing: a value that is not an object, or one key that fails to parse, returns
  // false and leaves v as it was.
  static bool Read(const Json& j, ColorBlock& v, TemplateReadContext& ctx) {
    if (!j.is_object()) return false;
    // Starts from the current values, so a key that is absent keeps what v already holds.
    ColorBlock out = v;
    // An absent key counts as success and leaves c alone; only a key that is present and
    // unreadable fails.
    const auto color = [&](const char* key, Color& c) {
      auto it = j.find(key);
      return it == j.end() || FieldTraits<Color>::Read(*it, c, ctx);
    };
    const auto number = [&](const char* key, float& f) {
      auto it = j.find(key);
      return it == j.end() || FieldTraits<float>::Read(*it, f, ctx);
    };
    // The chain stops at the first failure, which may leave out half filled; out is then dropped.
    if (!color("normalColor", out.normalColor) ||
        !color("highlightedColor", out.highlightedColor) ||
        !color("pressedColor", out.pressedColor) || !color("selectedColor", out.selectedColor) ||
        !color("disabledColor", out.disabledColor) ||
        !number("colorMultiplier", out.colorMultiplier) ||
        !number("fadeDuration", out.fadeDuration))
      return false;
    // The only write to v, reached once every present key has been read.
    v = out;
    return true;
  }
  // Writes all seven entries, even those equal to their defaults, under the same keys that Read
  // looks up, so the two lists must change together.
  static Json Write(const ColorBlock& v, TemplateWriteContext& ctx) {
    return Json{{"normalColor", FieldTraits<Color>::Write(v.normalColor, ctx)},
                {"highlightedColor", FieldTraits<Color>::Write(v.highlightedColor, ctx)},
                {"pressedColor", FieldTraits<Color>::Write(v.pressedColor, ctx)},
                {"selectedColor", FieldTraits<Color>::Write(v.selectedColor, ctx)},
                {"disabledColor", FieldTraits<Color>::Write(v.disabledColor, ctx)},
                {"colorMultiplier", v.colorMultiplier},
                {"fadeDuration", v.fadeDuration}};
  }
};

namespace {
// Adds the four fields shared by the Selectable controls to the builder of a concrete type T, and
// returns the same builder so the caller can chain its own fields.
template <class T>
ComponentTypeBuilder<T>& SelectableFields(ComponentTypeBuilder<T>& b) {
  // For an inherited member, &T::member is typed as a pointer into the class that declares it, not
  // into T, so each call names the value type explicitly. The template keyword is needed because
  // b's type depends on T.
  return b.template Field<bool>("m_Interactable", &T::m_Interactable)
      .template Field<Ref<Graphic>>("m_TargetGraphic", &T::m_TargetGraphic)
      .template Field<Selectable::Transition>("m_Transition", &T::m_Transition)
      .template Field<ColorBlock>("m_Colors", &T::m_Colors);
}
}  // namespace

void RegisterUIEventComponents() {
  // The strings are the names used in templates and the pointers pick the C++ members, so a member
  // can be renamed without touching the string, while changing a string changes the data format.
  ComponentRegistry::Register<EventSystem>("EventSystem")
      .Field("m_FirstSelected", &EventSystem::m_FirstSelected)
      .Field("m_DragThreshold", &EventSystem::m_DragThreshold);

  // Kept in a named variable because SelectableFields takes a non-const reference, to which a
  // temporary would not bind.
  auto selectable = ComponentRegistry::Register<Selectable>("Selectable");
  SelectableFields(selectable);

  auto button = ComponentRegistry::Register<Button>("Button");
  SelectableFields(button);

  auto toggle = ComponentRegistry::Register<Toggle>("Toggle");
  // The shared fields are added first, then the toggle's own three on the returned builder.
  SelectableFields(toggle)
      .Field("m_IsOn", &Toggle::m_IsOn)
      .Field("m_Group", &Toggle::m_Group)
      .Field("m_Graphic", &Toggle::m_Graphic);

  ComponentRegistry::Register<ToggleGroup>("ToggleGroup")
      .Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff);

  auto input = ComponentRegistry::Register<InputField>("InputField");
  // These are pointers to data members, so no setter of the control is named here.
  SelectableFields(input)
      .Field("m_Text", &InputField::m_Text)
      .Field("m_CharacterLimit", &InputField::m_CharacterLimit)
      .Field("m_LineType", &InputField::m_LineType)
      .Field("m_ReadOnly", &InputField::m_ReadOnly)
      .Field("m_TextComponent", &InputField::m_TextComponent)
      .Field("m_Placeholder", &InputField::m_Placeholder);

  auto slider = ComponentRegistry::Register<Slider>("Slider");
  SelectableFields(slider)
      .Field("m_FillRect", &Slider::m_FillRect)
      .Field("m_HandleRect", &Slider::m_HandleRect)
      .Field("m_Direction", &Slider::m_Direction)
      .Field("m_MinValue", &Slider::m_MinValue)
      .Field("m_MaxValue", &Slider::m_MaxValue)
      .Field("m_WholeNumbers", &Slider::m_WholeNumbers)
      .Field("m_Value", &Slider::m_Value);

  // Registered without SelectableFields, so it gets just the nine fields listed.
  ComponentRegistry::Register<ScrollRect>("ScrollRect")
      .Field("m_Content", &ScrollRect::m_Content)
      .Field("m_Viewport", &ScrollRect::m_Viewport)
      .Field("m_Horizontal", &ScrollRect::m_Horizontal)
      .Field("m_Vertical", &ScrollRect::m_Vertical)
      .Field("m_MovementType", &ScrollRect::m_MovementType)
      .Field("m_Elasticity", &ScrollRect::m_Elasticity)
      .Field("m_Inertia", &ScrollRect::m_Inertia)
      .Field("m_DecelerationRate", &ScrollRect::m_DecelerationRate)
      .Field("m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity);
}

}  // namespace engine
