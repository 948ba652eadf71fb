#pragma once
// UIEdit: the framework's edit field over engine::InputField.
// Each requires its engine control on the same object (added with the widget when missing).
// Script listeners are single-slot: setting one replaces the last. Main thread.
//
// UIEdit (engine::InputField)
// - text, charactorLimit (code points, 0 none) forward to the field; set_text raises the change
//   when the text changes. set_callback: nothing without a field; else the field's change
//   listeners are replaced by onValueChanged, which calls the callback unless suppressCallback.
//   set_onCharactorLimit replaces the field's character-limit handler (raised once per refused
//   character). SetText(text, suppressCallback): the text with the callback suppressed when asked.
//
// Suppression flags are restored by scope guards, so a throwing listener leaves no callback
// suppressed for good.
#include <string>

#include "QZUIFramework/widgets/UITemplate.h"
#include "engine/core/Delegate.h"
#include "engine/ui/InputField.h"

namespace QZ::Framework {

class UIEdit : public UITemplate<engine::InputField> {
 public:
  using RequiredComponents = engine::Requires<engine::InputField>;
  using Callback = engine::Delegate<void(std::string)>;

  std::string text();
  void set_text(std::string value);
  int charactorLimit();
  void set_charactorLimit(int value);
  void set_callback(Callback value);
  void set_onCharactorLimit(engine::Delegate<void()> value);
  void onValueChanged(const std::string& value);
  bool suppressCallback() const { return _suppressCallback; }
  void set_suppressCallback(bool value) { _suppressCallback = value; }
  void SetText(std::string value, bool suppressCallback);

  Callback m_Callback;

 private:
  bool _suppressCallback = false;
};

}  // namespace QZ::Framework
