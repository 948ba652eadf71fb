/*
 * Edits a UTF-8 string through a caret and a length that are both counted in code points.
 * OnTextInput feeds one event to Insert, EraseBefore and EraseAfter, which change the text, caret
 * and count but leave the display and the change event to their caller. SetText and OnEnable
 * replace or cut the whole text and recount it. Focus gates typing: it starts from selection, a
 * click or ActivateInputField, and EndEdit closes it and reports the final text.
 */
#include "engine/ui/InputField.h"

#include "engine/ui/EventSystem.h"

namespace engine {

void InputField::SetText(std::string value, bool sendCallback) {
  // The cut comes before the comparison, so an excess that is cut away is no change: with limit 3
  // and text "abc", setting "abcd" returns without an event.
  if (m_CharacterLimit > 0)
    value.resize(Utf8::Truncate(value, static_cast<std::size_t>(m_CharacterLimit)).size());
  if (value == m_Text) return;
  m_Text = std::move(value);
  count_ = Utf8::CodePointCount(m_Text);
  if (caret_ > count_) caret_ = count_;
  UpdateDisplay();
  if (sendCallback) m_OnValueChanged.Invoke(m_Text);
}

void InputField::set_characterLimit(int limit) {
  m_CharacterLimit = limit < 0 ? 0 : limit;
  // The by-value parameter receives a copy of m_Text, so SetText can cut it and compare it with
  // the uncut member; the event is raised only if the new limit really shortened the text.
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
  caret_ = position < 0 ? 0 : std::min(static_cast<std::size_t>(position), count_);
}

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  EventSystem* es = EventSystem::current();
  // Selecting the object focuses it through OnSelect. While a selection change is already running,
  // a second one is not started and focus is set directly below.
  if (es && es->currentSelectedGameObject() != gameObject() && !es->alreadySelecting()) {
    es->SetSelectedGameObject(gameObject());  // OnSelect focuses
    return;
  }
  if (!focused_) {
    focused_ = true;
    caret_ = count_;
  }
}

void InputField::DeactivateInputField() {
  if (focused_) EndEdit();
}

void InputField::EndEdit() {
  // Cleared before the event, so a handler that calls DeactivateInputField or moves the selection
  // does not end the same edit twice.
  focused_ = false;
  m_OnEndEdit.Invoke(m_Text);
}

void InputField::OnSelect(BaseEventData& eventData) {
  Selectable::OnSelect(eventData);
  if (IsInteractable() && !focused_) {
    focused_ = true;
    caret_ = count_;
  }
}

void InputField::OnDeselect(BaseEventData& eventData) {
  DeactivateInputField();
  Selectable::OnDeselect(eventData);
}

void InputField::OnPointerClick(PointerEventData&) {
  // Clicking a field that already has focus leaves the caret where it is.
  if (IsInteractable() && hasSelection() && !focused_) {
    focused_ = true;
    caret_ = count_;
  }
}

bool InputField::Insert(std::string_view codePoint) {
  if (m_CharacterLimit > 0 && count_ >= static_cast<std::size_t>(m_CharacterLimit)) {
    m_OnCharacterLimit.Invoke();
    return false;
  }
  // Typing at the end (the usual case) finds its place without walking the text.
  m_Text.insert(caret_ >= count_ ? m_Text.size() : Utf8::OffsetOfCodePoint(m_Text, caret_),
                codePoint);
  ++caret_;
  ++count_;
  return true;
}

bool InputField::EraseBefore() {
  if (caret_ == 0) return false;
  // The two code point positions become byte offsets, so a whole sequence goes: in "aé" with the
  // caret at 2 they are 1 and 3, and two bytes are erased.
  const std::size_t from = Utf8::OffsetOfCodePoint(m_Text, caret_ - 1);
  const std::size_t to = Utf8::OffsetOfCodePoint(m_Text, caret_);
  m_Text.erase(from, to - from);
  --caret_;
  --count_;
  return true;
}

bool InputField::EraseAfter() {
  const std::size_t from = Utf8::OffsetOfCodePoint(m_Text, caret_);
  if (from >= m_Text.size()) return false;
  const std::size_t to = Utf8::OffsetOfCodePoint(m_Text, caret_ + 1);
  m_Text.erase(from, to - from);
  --count_;
  return true;
}

void InputField::OnTextInput(TextEventData& eventData) {
  if (!focused_ || m_ReadOnly || !IsInteractable()) return;
  bool changed = false;
  bool submit = false;
  // The |= keeps an earlier change in the same event on record when a later insert is refused at
  // the limit.
  const auto enter = [&] {
    if (m_LineType == LineType::MultiLine) changed |= Insert("\n");
    else submit = true;
  };
  switch (eventData.key) {
    case KeyCode::Backspace: changed = EraseBefore(); break;
    case KeyCode::Delete: changed = EraseAfter(); break;
    case KeyCode::LeftArrow:
      if (caret_ > 0) --caret_;
      break;
    case KeyCode::RightArrow: set_caretPosition(static_cast<int>(caret_) + 1); break;
    case KeyCode::Home: caret_ = 0; break;
    case KeyCode::End: caret_ = count_; break;
    case KeyCode::Return:
    case KeyCode::KeypadEnter: enter(); break;
    default: break;
  }
  const std::string_view text = eventData.text;
  // A submit stops the loop, so "ab\ncd" typed into a SingleLine field adds "ab", ends the edit
  // and drops "cd".
  for (std::size_t i = 0; i < text.size() && !submit;) {
    const std::size_t len = Utf8::SequenceLength(text, i);
    if (len == 0) {  // not UTF-8: dropped
      ++i;
      continue;
    }
    // For a multi-byte character this is the lead byte, which as unsigned is above 0x7F and so
    // passes the control character test.
    const char c = text[i];
    if (c == '\b') changed |= EraseBefore();
    else if (c == '\n' || c == '\r') enter();
    else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
      changed |= Insert(text.substr(i, len));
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
  if (m_CharacterLimit > 0)
    m_Text.resize(Utf8::Truncate(m_Text, static_cast<std::size_t>(m_CharacterLimit)).size());
  // m_Text is a public field that can be filled without SetText, so the count is taken afresh
  // here. No change event is raised, even if the text was cut.
  count_ = Utf8::CodePointCount(m_Text);
  if (caret_ > count_) caret_ = count_;
  UpdateDisplay();
}

void InputField::OnDisable() {
  // Focus is dropped without EndEdit, so disabling the field raises no onEndEdit.
  focused_ = false;
  Selectable::OnDisable();
}

void InputField::UpdateDisplay() {
  if (Text* t = m_TextComponent.get(); t && t->text() != m_Text) t->set_text(m_Text);
  if (Graphic* p = m_Placeholder.get(); p && p->enabled() != m_Text.empty())
    p->set_enabled(m_Text.empty());
}

}  // namespace engine
