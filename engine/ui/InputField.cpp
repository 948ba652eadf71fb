#include "engine/ui/InputField.h"

#include "engine/ui/EventSystem.h"

namespace engine {

namespace Utf8 {
namespace {
// Length of the well-formed sequence starting at text[i], or 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) return 1;
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) len = 2;
  else if (b0 == 0xE0) len = 3, lo = 0xA0;
  else if (b0 == 0xED) len = 3, hi = 0x9F;  // no surrogates
  else if (b0 >= 0xE1 && b0 <= 0xEF) len = 3;
  else if (b0 == 0xF0) len = 4, lo = 0x90;
  else if (b0 == 0xF4) len = 4, hi = 0x8F;
  else if (b0 >= 0xF1 && b0 <= 0xF3) len = 4;
  else return 0;
  if (i + len > text.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return len;
}
// Step over one code point; a malformed byte is a code point of its own.
std::size_t Step(std::string_view text, std::size_t i) {
  const std::size_t len = SequenceLength(text, i);
  return i + (len ? len : 1);
}
}  // namespace

std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i = Step(text, i)) ++n;
  return n;
}

std::size_t OffsetOfCodePoint(std::string_view text, std::size_t codePoint) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < codePoint && i < text.size(); ++n) i = Step(text, i);
  return i;
}

std::string_view Truncate(std::string_view text, std::size_t maxCodePoints) {
  return text.substr(0, OffsetOfCodePoint(text, maxCodePoints));
}

}  // namespace Utf8

void InputField::SetText(std::string value, bool sendCallback) {
  if (m_CharacterLimit > 0) value.resize(Utf8::Truncate(value, static_cast<std::size_t>(m_CharacterLimit)).size());
  if (value == m_Text) return;
  m_Text = std::move(value);
  const std::size_t count = Utf8::CodePointCount(m_Text);
  if (caret_ > count) caret_ = count;
  UpdateDisplay();
  if (sendCallback) m_OnValueChanged.Invoke(m_Text);
}

void InputField::set_characterLimit(int limit) {
  m_CharacterLimit = limit < 0 ? 0 : limit;
  SetText(m_Text, true);
}

void InputField::set_textComponent(Text* text) {
  m_TextComponent = text;
  UpdateDisplay();
}

void InputField::set_placeholder(Graphic* graphic) {
  m_Placeholder = graphic;
  UpdateDisplay();
}

void InputField::set_caretPosition(int position) {
  const std::size_t count = Utf8::CodePointCount(m_Text);
  caret_ = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), count);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  EventSystem* es = EventSystem::current();
  if (es && es->currentSelectedGameObject() != gameObject() && !es->alreadySelecting()) {
    es->SetSelectedGameObject(gameObject());  // OnSelect focuses
    return;
  }
  if (!focused_) {
    focused_ = true;
    caret_ = Utf8::CodePointCount(m_Text);
  }
}

void InputField::DeactivateInputField() {
  if (focused_) EndEdit();
}

void InputField::EndEdit() {
  focused_ = false;
  m_OnEndEdit.Invoke(m_Text);
}

void InputField::OnSelect(BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  if (IsInteractable() && !focused_) {
    focused_ = true;
    caret_ = Utf8::CodePointCount(m_Text);
  }
}

void InputField::OnDeselect(BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(PointerEventData&) {
  if (IsInteractable() && hasSelection() && !focused_) {
    focused_ = true;
    caret_ = Utf8::CodePointCount(m_Text);
  }
}

bool InputField::Insert(std::string_view codePoint) {
  if (m_CharacterLimit > 0 && Utf8::CodePointCount(m_Text) >= static_cast<std::size_t>(m_CharacterLimit)) {
    m_OnCharacterLimit.Invoke();
    return false;
  }
  m_Text.insert(Utf8::OffsetOfCodePoint(m_Text, caret_), codePoint);
  ++caret_;
  return true;
}

bool InputField::EraseBefore() {
  if (caret_ == 0) return false;
  const std::size_t from = Utf8::OffsetOfCodePoint(m_Text, caret_ - 1);
  const std::size_t to = Utf8::OffsetOfCodePoint(m_Text, caret_);
  m_Text.erase(from, to - from);
  --caret_;
  return true;
}

bool InputField::EraseAfter() {
  const std::size_t from = Utf8::OffsetOfCodePoint(m_Text, caret_);
  if (from >= m_Text.size()) return false;
  const std::size_t to = Utf8::OffsetOfCodePoint(m_Text, caret_ + 1);
  m_Text.erase(from, to - from);
  return true;
}

void InputField::OnTextInput(TextEventData& eventData) {
  if (!focused_ || m_ReadOnly || !IsInteractable()) return;
  bool changed = false;
  bool submit = false;
  const auto enter = [&] {
    if (m_LineType == LineType::MultiLine) changed |= Insert("\n");
    else submit = true;
  };
  switch (eventData.key) {
    case KeyCode::Backspace: changed = EraseBefore(); break;
    case KeyCode::Delete: changed = EraseAfter(); break;
    case KeyCode::LeftArrow: if (caret_ > 0) --caret_; break;
    case KeyCode::RightArrow: set_caretPosition(static_cast<int>(caret_) + 1); break;
    case KeyCode::Home: caret_ = 0; break;
    case KeyCode::End: caret_ = Utf8::CodePointCount(m_Text); break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter: enter(); break;
    default: break;
  }
  const std::string_view text = eventData.text;
  for (std::size_t i = 0; i < text.size() && !submit;) {
    const std::size_t len = Utf8::SequenceLength(text, i);
    if (len == 0) {  // not UTF-8: dropped
      ++i;
      continue;
    }
    const char c = text[i];
    if (c == '\b') changed |= EraseBefore();
    else if (c == '\n' || c == '\r') enter();
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) changed |= Insert(text.substr(i, len));
    i += len;
  }
  if (changed) {
    UpdateDisplay();
    m_OnValueChanged.Invoke(m_Text);
  }
  if (submit) EndEdit();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  // The authored text obeys the authored limit from the start.
  if (m_CharacterLimit > 0) m_Text.resize(Utf8::Truncate(m_Text, static_cast<std::size_t>(m_CharacterLimit)).size());
  UpdateDisplay();
}

void InputField::OnDisable() {
  focused_ = false;
  Selectable::OnDisable();
}

void InputField::UpdateDisplay() {
  if (Text* t = m_TextComponent.get(); t && t->text() != m_Text) t->set_text(m_Text);
  if (Graphic* p = m_Placeholder.get(); p && p->enabled() != m_Text.empty()) p->set_enabled(m_Text.empty());
}

}  // namespace engine
