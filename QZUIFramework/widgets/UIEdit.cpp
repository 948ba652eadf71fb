/*
 * Passes text and limits through to an input field and routes its change event to one script
 * callback. The field calls onValueChanged, which holds the callback back while the suppression
 * flag is set.
 */
#include "QZUIFramework/widgets/UIEdit.h"

#include "QZUIFramework/widgets/FlagScope.h"

namespace QZ::Framework {

std::string UIEdit::text() {
  engine::InputField* f = baseUI();
  return f ? f->text() : std::string();
}

void UIEdit::set_text(std::string value) {
  if (engine::InputField* f = baseUI()) f->set_text(std::move(value));
}

int UIEdit::charactorLimit() {
  engine::InputField* f = baseUI();
  return f ? f->characterLimit() : 0;
}

void UIEdit::set_charactorLimit(int value) {
  if (engine::InputField* f = baseUI()) f->set_characterLimit(value);
}

void UIEdit::set_callback(Callback value) {
  engine::InputField* f = baseUI();
  if (!f) return;
  m_Callback = std::move(value);
  f->onValueChanged().RemoveAllListeners();
  // The member function is bound instead of the callback, so suppression and an unset callback are
  // checked at each change.
  f->onValueChanged().AddListener(
      engine::Delegate<void(const std::string&)>::Bind<&UIEdit::onValueChanged>(this));
}

void UIEdit::set_onCharactorLimit(engine::Delegate<void()> value) {
  engine::InputField* f = baseUI();
  if (!f) return;
  f->onCharacterLimit().RemoveAllListeners();
  f->onCharacterLimit().AddListener(std::move(value));
}

void UIEdit::onValueChanged(const std::string& value) {
  if (!_suppressCallback && IsCallbackSet(m_Callback)) m_Callback(value);
}

void UIEdit::SetText(std::string value, bool suppressCallback) {
  // The argument replaces the flag for this call, so false lets the callback run even under
  // set_suppressCallback(true); the old value returns afterwards.
  FlagScope scope(_suppressCallback, suppressCallback);
  set_text(std::move(value));
}

}  // namespace QZ::Framework
