#pragma once
// UIButton: the framework's button over engine::Button.
// Each requires its engine control on the same object (added with the widget when missing).
// Script listeners are single-slot: setting one replaces the last. Main thread.
//
// UIButton (engine::Button)
// - image: the button's target graphic when it is an image. uiText: m_UIText when set, else the
//   UIText of the direct child "QZUI_Text" (then kept in m_UIText), else that of the direct child
//   "QZUI_TextExpand" (not kept), else null.
// - set_listener(action): an unset action (IsCallbackSet) writes the engine information line
//   "UIButton.SetListener: The passed action is null!" and keeps the old one; otherwise every click
//   listener of the button is removed and OnClick (which calls the action) becomes the only one.
#include "QZUIFramework/widgets/UITemplate.h"
#include "QZUIFramework/widgets/UIText.h"
#include "engine/core/Delegate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace QZ::Framework {

class UIButton : public UITemplate<engine::Button> {
 public:
  using RequiredComponents = engine::Requires<engine::Button>;
  using Action = engine::Delegate<void()>;

  engine::Image* image();
  UIText* uiText();
  void set_listener(Action value);
  void OnClick();

  engine::Ref<UIText> m_UIText;
  Action m_Action;
};

}  // namespace QZ::Framework
