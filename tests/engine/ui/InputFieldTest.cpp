/*
 * Drives a text input field with simulated clicks, text and key presses, and checks the UTF-8
 * counting and cutting helpers on their own. Input is pushed first and a frame stepped after it,
 * so the typing helpers do both. The fixture's listeners log text changes, ended edits and refused
 * characters, which lets a test compare the events with the text. A field takes typed text while
 * it has focus, so the tests click it before they type.
 */
#include "engine/ui/InputField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EventSystemFixture.h"

using engine::InputField;
using engine::KeyCode;
namespace Utf8 = engine::Utf8;

namespace {
class InputFieldTest : public qztest::UIEventTest {
 protected:
  void SetUp() override {
    UIEventTest::SetUp();
    auto* go = Box("field", nullptr, {100, 100, 400, 80});
    field_ = go->AddComponent<InputField>();
    field_->onValueChanged().AddListener([this](const std::string& s) { changes_.push_back(s); });
    field_->onEndEdit().AddListener([this](const std::string& s) { ends_.push_back(s); });
    field_->onCharacterLimit().AddListener([this] { ++limits_; });
  }
  // The point must stay inside the field's box, which starts at 100, 100 and is 400 by 80.
  void Focus() { Click({150, 150}); }
  // The whole string arrives in a single frame, which matters where one call carries both accepted
  // and refused characters.
  void Type(const std::string& s) {
    engine::Input::PushText(s);
    Step();
  }
  void Key(KeyCode k) {
    engine::Input::PushKey(k);
    Step();
  }

  InputField* field_ = nullptr;
  // The logs are not cleared between steps, so an expected list holds everything since the test
  // began.
  std::vector<std::string> changes_;
  std::vector<std::string> ends_;
  int limits_ = 0;
};
}  // namespace

TEST(Utf8Test, CountsAndCutsByCodePoints) {
  struct Case {
    std::string text;
    std::size_t count;
    std::size_t cutAt;
    std::string cut;
  };
  // The accented literal is split before "b" because a hex escape swallows every hex digit after
  // it, and b is one.
  const Case cases[] = {
      {"abc", 3, 2, "ab"},
      {"你好世界", 4, 3, "你好世"},  // three bytes each
      {"a\xC3\xA9"
       "b",
       3, 2, "a\xC3\xA9"},                              // é is two bytes
      {"\xF0\x9F\x98\x80x", 2, 1, "\xF0\x9F\x98\x80"},  // a four-byte emoji
      {"\xE4\xBD", 2, 1, "\xE4"},  // a cut-off sequence: each stray byte counts alone
      {"", 0, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Utf8::CodePointCount(c.text), c.count);
    EXPECT_EQ(Utf8::Truncate(c.text, c.cutAt), c.cut);
  }
}

TEST_F(InputFieldTest, TheCharacterLimitCountsCharactersOfMultiByteText) {
  field_->set_characterLimit(5);
  Focus();
  ASSERT_TRUE(field_->isFocused());
  Type("你好");
  Type("ab");
  EXPECT_EQ(field_->text(), "你好ab");
  EXPECT_EQ(limits_, 0);
  Type("世界");  // the fifth character fits, the sixth does not
  EXPECT_EQ(field_->text(), "你好ab世");
  EXPECT_EQ(limits_, 1);
  Type("x");
  EXPECT_EQ(field_->text(), "你好ab世");
  EXPECT_EQ(limits_, 2) << "once per refused character";
  // One entry per Type call that altered the text, not one per character; the refused "x" adds
  // none.
  EXPECT_EQ(changes_, (std::vector<std::string>{"你好", "你好ab", "你好ab世"}));

  // Text set from code is cut to the limit without splitting a character.
  field_->set_text("😀😀😀😀😀😀");
  EXPECT_EQ(field_->text(), "😀😀😀😀😀");
  // Lowering the limit cuts the text already there, from five characters to two.
  field_->set_characterLimit(2);
  EXPECT_EQ(field_->text(), "😀😀");
  field_->set_characterLimit(0);
  field_->set_text("1234567");
  EXPECT_EQ(field_->text(), "1234567") << "0 means no limit";
}

TEST_F(InputFieldTest, BackspaceRemovesOneCodePointAndTheCaretMovesByCharacters) {
  Focus();
  Type("a😀é");
  Key(KeyCode::Backspace);
  EXPECT_EQ(field_->text(), "a😀");
  // A backspace character inside typed text acts like the key, here removing all four bytes of the
  // emoji.
  Type("\b");
  EXPECT_EQ(field_->text(), "a");
  Type("bc");
  Key(KeyCode::LeftArrow);
  Key(KeyCode::LeftArrow);
  Type("你");
  EXPECT_EQ(field_->text(), "a你bc");
  // The caret counts code points: "a" and "你" give 2, although they take four bytes.
  EXPECT_EQ(field_->caretPosition(), 2);
  Key(KeyCode::Delete);
  EXPECT_EQ(field_->text(), "a你c");
  Key(KeyCode::Home);
  Key(KeyCode::Backspace);  // nothing before the caret
  EXPECT_EQ(field_->text(), "a你c");
  Type(
      "\x01\xFF"
      "z");  // a control character and a byte that is not UTF-8 are dropped
  EXPECT_EQ(field_->text(), "za你c");
}

TEST_F(InputFieldTest, TypingNeedsFocusAndEnterOrLeavingEndsTheEdit) {
  Type("ignored");
  EXPECT_EQ(field_->text(), "");
  Focus();
  Type("hi\nthere");  // Enter ends the edit; what follows it is not typed
  EXPECT_EQ(field_->text(), "hi");
  EXPECT_FALSE(field_->isFocused());
  EXPECT_EQ(ends_, (std::vector<std::string>{"hi"}));
  Type("more");
  EXPECT_EQ(field_->text(), "hi");

  Focus();  // a press on the still-selected field focuses it again
  EXPECT_TRUE(field_->isFocused());
  Type("!");
  Click({900, 900});  // elsewhere: deselects and ends the edit
  EXPECT_FALSE(field_->isFocused());
  // The second entry is "hi!", so focusing again kept the old text and typed at its end.
  EXPECT_EQ(ends_, (std::vector<std::string>{"hi", "hi!"}));

  field_->set_lineType(InputField::LineType::MultiLine);
  field_->set_readOnly(true);
  Focus();
  Type("x");
  EXPECT_EQ(field_->text(), "hi!") << "read-only";
  // No new click is needed, since the read-only field took focus and kept it.
  field_->set_readOnly(false);
  Key(KeyCode::Return);
  EXPECT_EQ(field_->text(), "hi!\n") << "a multi-line field takes the line break";
  EXPECT_TRUE(field_->isFocused());
}

TEST_F(InputFieldTest, SilentTextChangesAndTheDisplay) {
  auto* textObject = Box("label", field_->gameObject(), {0, 0, 400, 80}, false);
  auto* label = textObject->AddComponent<engine::Text>();
  auto* placeholder =
      Box("placeholder", field_->gameObject(), {0, 0, 400, 80})->GetComponent<engine::Graphic>();
  field_->set_textComponent(label);
  field_->set_placeholder(placeholder);
  EXPECT_TRUE(placeholder->enabled());

  // The silent setter skips the event but still updates the label and hides the placeholder.
  field_->SetTextWithoutNotify("quiet");
  EXPECT_TRUE(changes_.empty());
  EXPECT_EQ(label->text(), "quiet");
  EXPECT_FALSE(placeholder->enabled());
  field_->set_text("quiet");
  EXPECT_TRUE(changes_.empty()) << "no change, no event";
  field_->set_text("");
  EXPECT_EQ(changes_, (std::vector<std::string>{""}));
  EXPECT_TRUE(placeholder->enabled());
}
