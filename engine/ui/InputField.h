#pragma once
// InputField: an editable line (or block) of UTF-8 text.
//
// Text and limit:
// - characterLimit counts characters (Unicode code points) of the UTF-8 text; 0 means no limit.
//   Text is never cut inside a code point. set_text and set_characterLimit cut a longer text to the
//   limit; typed input stops at it.
// - set_text raises onValueChanged(text) when the (cut) text differs; SetTextWithoutNotify does not.
// Editing (typed input from the engine's input queue, through the event system):
// - Focus (isFocused) begins when the field is selected in the event system (a press on it
//   selects it) and ends with Enter or when the selection moves away (a press elsewhere). Text
//   events reach it only while focused and not readOnly. The caret starts at the end of the text
//   when focus begins.
// - Typed characters are inserted at the caret. At the limit a character is not inserted and
//   onCharacterLimit is raised once for it (the framework's character-limit notification).
// - Backspace (the key or '\b' in the text) removes the code point before the caret, Delete the one
//   after it; Left/Right/Home/End move the caret by code points. Other control characters are
//   dropped, as are bytes that are not valid UTF-8.
// - onValueChanged is raised once per text or key event that changed the text.
// - Enter ('\n', '\r', Return, KeypadEnter) ends the edit in a SingleLine field: focus ends (the
//   field stays selected) and onEndEdit(text) is raised. A MultiLine field inserts '\n' instead.
//   Losing the selection while focused also ends the edit with onEndEdit. A press on a selected
//   field that is not focused focuses it again.
// - The text component (m_TextComponent) shows the text; the placeholder graphic is enabled while
//   the text is empty.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ui/Selectable.h"
#include "engine/ui/SelectableEvent.h"
#include "engine/ui/Text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
 public:
  enum class LineType { SingleLine = 0, MultiLine = 1 };

  const std::string& text() const { return m_Text; }
  void set_text(std::string value) { SetText(std::move(value), true); }
  void SetTextWithoutNotify(std::string value) { SetText(std::move(value), false); }

  int characterLimit() const { return m_CharacterLimit; }
  // Negative values count as 0 (no limit).
  void set_characterLimit(int limit);
  LineType lineType() const { return m_LineType; }
  void set_lineType(LineType type) { m_LineType = type; }
  bool readOnly() const { return m_ReadOnly; }
  void set_readOnly(bool value) { m_ReadOnly = value; }

  Text* textComponent() const { return m_TextComponent.get(); }
  void set_textComponent(Text* text);
  Graphic* placeholder() const { return m_Placeholder.get(); }
  void set_placeholder(Graphic* graphic);

  bool isFocused() const { return focused_; }
  // Caret position in code points (0 = before the first character).
  int caretPosition() const { return static_cast<int>(caret_); }
  void set_caretPosition(int position);

  // Focus from code: selects the field (when interactable) and focuses it.
  void ActivateInputField();
  // Ends the edit as Enter would (onEndEdit), keeping the selection.
  void DeactivateInputField();

  ControlEvent<const std::string&>& onValueChanged() { return m_OnValueChanged; }
  ControlEvent<const std::string&>& onEndEdit() { return m_OnEndEdit; }
  ControlEvent<>& onCharacterLimit() { return m_OnCharacterLimit; }

  void OnSelect(BaseEventData& eventData) override;
  void OnDeselect(BaseEventData& eventData) override;
  void OnPointerClick(PointerEventData& eventData) override;
  void OnTextInput(TextEventData& eventData) override;
  void OnEnable() override;
  void OnDisable() override;

  // Authored fields.
  std::string m_Text;
  int m_CharacterLimit = 0;
  LineType m_LineType = LineType::SingleLine;
  bool m_ReadOnly = false;
  Ref<Text> m_TextComponent;
  Ref<Graphic> m_Placeholder;

 private:
  void SetText(std::string value, bool sendCallback);
  // Returns true when the text changed.
  bool Insert(std::string_view codePoint);
  bool EraseBefore();
  bool EraseAfter();
  void EndEdit();
  void UpdateDisplay();

  ControlEvent<const std::string&> m_OnValueChanged;
  ControlEvent<const std::string&> m_OnEndEdit;
  ControlEvent<> m_OnCharacterLimit;
  std::size_t caret_ = 0;  // code points
  // Code points of m_Text, kept in step by every edit so typing costs no count of the whole text
  // (recounted when the text is set or the field enabled).
  std::size_t count_ = 0;
  bool focused_ = false;
};

}  // namespace engine
