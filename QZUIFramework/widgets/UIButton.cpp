/*
 * Connects a button's clicks to a single script action and finds the button's image and label on
 * demand. The button calls OnClick, which reads the stored action at that moment.
 */
#include "QZUIFramework/widgets/UIButton.h"

#include "engine/core/Log.h"

namespace QZ::Framework {

engine::Image* UIButton::image() {
  engine::Button* button = baseUI();
  return button ? dynamic_cast<engine::Image*>(button->targetGraphic()) : nullptr;
}

UIText* UIButton::uiText() {
  if (UIText* t = m_UIText.get()) return t;
  const auto direct = [this](std::string_view name) -> UIText* {
    engine::Transform* self = transform();
    for (int i = 0, n = self ? self->childCount() : 0; i < n; ++i) {
      engine::Transform* child = self->GetChild(i);
      // The first child with the name decides: if it has no UIText the result is null, even when a
      // later child shares the name.
      if (child->gameObject()->name() == name) return child->gameObject()->GetComponent<UIText>();
    }
    return nullptr;
  };
  if (UIText* t = direct("QZUI_Text")) {
    m_UIText = t;
    return t;
  }
  return direct("QZUI_TextExpand");
}

void UIButton::set_listener(Action value) {
  engine::Button* button = baseUI();
  if (!button) return;
  if (!IsCallbackSet(value)) {
    engine::Debug::Log("UIButton.SetListener: The passed action is null!", gameObject());
    return;
  }
  m_Action = std::move(value);
  button->onClick().RemoveAllListeners();
  button->onClick().AddListener(Action::Bind<&UIButton::OnClick>(this));
}

void UIButton::OnClick() {
  // Tested again because the action's bound object may have gone since set_listener accepted it.
  if (IsCallbackSet(m_Action)) m_Action();
}

}  // namespace QZ::Framework
