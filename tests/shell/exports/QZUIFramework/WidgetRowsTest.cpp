// The manipulator's widget rows from Lua, on a bound window of real widgets: texts and colours,
// buttons, checks and groups with suppression, edits with their limit event and Edit_GetNum.
#include <string>

#include "QZUIFramework/widgets/UIButton.h"
#include "QZUIFramework/widgets/UICheck.h"
#include "QZUIFramework/widgets/UIEdit.h"
#include "QZUIFramework/widgets/UIText.h"
#include "QZUIFramework/windows/WndManipulator.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/LuaFixture.h"

using namespace QZ::Framework;
using engine::GameObject;

namespace {

// The fixture builds a tree of real widgets, sets up a pooled window on its root and publishes
// that window's id to Lua, so a case can call the rows through the global M and check the widgets
// from C++. Listeners made by record(tag) append to the Lua table calls, and Calls() returns and
// empties that table, so an expectation covers just what fired since the previous one. The pool is
// static state, so it is emptied both before and after a case.
class WidgetRowsTest : public qztest::LuaTest {
 protected:
  // Wnd / Btn (UIButton) / QZUI_Text (UIText); Chk (UICheck); Group (UICheckGroup) / A (on), B;
  // Edit (UIEdit); Label (UIText); Rich (UIGlyphane); Plain (nothing)
  void SetUp() override {
    LuaTest::SetUp();
    WndPool::ClearForTests();
    GameObject* root = UI("Wnd", nullptr);
    GameObject* btn = UI("Btn", root);
    button_ = btn->AddComponent<UIButton>();
    UI("QZUI_Text", btn)->AddComponent<UIText>();
    UI("Chk", root)->AddComponent<UICheck>();
    GameObject* group = UI("Group", root);
    auto* checkGroup = group->AddComponent<UICheckGroup>();
    for (const char* name : {"A", "B"}) {
      GameObject* go = UI(name, group);
      // The object stays inactive until its Toggle has a group and a starting value and its
      // UICheck is attached, so activation sees the finished setup: A on, B off, both in one
      // group.
      go->SetActive(false);
      auto* toggle = go->AddComponent<engine::Toggle>();
      toggle->m_Group = checkGroup->baseUI();
      // The std::string makes this a comparison of contents; two char pointers would be compared
      // by address.
      toggle->m_IsOn = std::string(name) == "A";
      go->AddComponent<UICheck>();
      go->SetActive(true);
    }
    edit_ = UI("Edit", root)->AddComponent<UIEdit>();
    UI("Label", root)->AddComponent<UIText>();
    UI("Rich", root)->AddComponent<UIGlyphane>();
    UI("Plain", root);
    const int32_t id = WndPool::Alloc();
    WndPool::Get(id)->Setup(root, "Wnd");
    lua_pushinteger(L(), id);
    lua_setglobal(L(), "id");
    // An argument the caller leaves out prints as nil, so a listener called with one value logs
    // "tag:value,nil" and one called with none logs "tag:nil,nil".
    Run("M = QZ.Framework.WndManipulator; calls = {}\n"
        "function record(tag) return function(a, b)\n"
        "  calls[#calls + 1] = tag .. ':' .. tostring(a) .. ',' .. tostring(b) end end");
  }
  void TearDown() override {
    // The pool goes first, before the base fixture takes down the engine and Lua state that the
    // windows were built on.
    WndPool::ClearForTests();
    LuaTest::TearDown();
  }
  GameObject* UI(const char* name, GameObject* parent) {
    return engine::RectTransform::CreateUIObject(name, parent ? parent->transform() : nullptr);
  }
  // Entries come back oldest first, joined by single spaces. Reading clears them, so a result that
  // is needed twice must be stored.
  std::string Calls() { return Run("local c = table.concat(calls, ' '); calls = {}; return c"); }

  UIButton* button_ = nullptr;
  UIEdit* edit_ = nullptr;
};

TEST_F(WidgetRowsTest, TextsAndColours) {
  // The loop index numbers the texts, so Edit gets "text 2" and Btn gets "text 4". Plain has no
  // widget, and the call on it must do nothing: if it raised, the chunk would never reach its
  // return.
  EXPECT_EQ(Run("local rows = {'Label', 'Edit', 'Rich', 'Btn'}\n"
                "for i, n in ipairs(rows) do M.SetText(id, 0, n, 'text ' .. i) end\n"
                "M.SetText(id, 0, 'Plain', 'nothing')\n"
                "return M.Edit_GetText(id, 0, 'Edit')"),
            "text 2");
  // A button has no text of its own here; the row writes to the UIText on its QZUI_Text child.
  EXPECT_EQ(button_->uiText()->text(), "text 4");
  Run("M.Text_SetText(id, 0, 'Label', 'label'); M.Glyphane_SetText(id, 0, 'Rich', 'rich')\n"
      "M.Button_SetText(id, 0, 'Btn', 'button')");
  EXPECT_EQ(button_->uiText()->text(), "button");
  // Colours: bytes clamped, the rich label keeps 8-bit channels, read back as a 4-byte string.
  EXPECT_EQ(Run("M.Text_SetColor(id, 0, 'Label', 300, 128, -5, 255)\n"
                "local c = M.Text_GetColor(id, 0, 'Label')\n"
                "return #c, c:byte(1), c:byte(2), c:byte(3), c:byte(4)"),
            "4 255 128 0 255");
  Run("M.Text_SetColor(id, 0, 'Rich', 255, 128, 0, 255)");
  // The colour is read from the C++ widget because the Lua getter does not serve this kind of
  // label, as the next check shows.
  EXPECT_EQ(engine::GameObject::Find("Wnd/Rich")->GetComponent<UIGlyphane>()->baseUI()->faceColor(),
            (engine::Color32{255, 128, 0, 255}));
  // Text_SetColor accepts a UIGlyphane but Text_GetColor wants a UIText and raises without one.
  // The pcall turns that into false plus the message.
  EXPECT_EQ(Run("local ok, err = pcall(M.Text_GetColor, id, 0, 'Rich'); return ok, err"),
            "false UIText组件不存在");
}

TEST_F(WidgetRowsTest, ButtonsChecksAndGroups) {
  // A second Button_Init replaces the listener instead of adding one, so a single press leaves one
  // entry, from "second".
  Run("M.Button_Init(id, 0, 'Btn', record('first')); M.Button_Init(id, 0, 'Btn', "
      "record('second'))");
  button_->baseUI()->Press();
  EXPECT_EQ(Calls(), "second:nil,nil");
  Run("M.Button_Init(id, 0, 'Btn', nil)");  // keeps the listener, says so
  button_->baseUI()->Press();
  EXPECT_EQ(Calls(), "second:nil,nil");

  // The last argument suppresses the listener. The first SetCheck turns the check on silently; the
  // second is not suppressed but changes nothing, so it is silent too.
  Run("M.Check_AddListener(id, 0, 'Chk', record('chk'))\n"
      "M.Check_SetCheck(id, 0, 'Chk', true, true)\n"
      "M.Check_SetCheck(id, 0, 'Chk', true, false)");  // quiet, then the current state
  EXPECT_EQ(Calls(), "");
  // Now the value really changes, from true to false, and the listener runs once with the new
  // value.
  Run("M.Check_SetCheck(id, 0, 'Chk', false, false)");
  EXPECT_EQ(Calls(), "chk:false,nil");

  // A starts on, so turning B on also turns A off through the shared group. Suppression therefore
  // has to cover both members, not just the one named in the call.
  Run("M.CheckGroup_AddListener(id, 0, 'Group', 'A', record('A'))\n"
      "M.CheckGroup_AddListener(id, 0, 'Group', 'B', record('B'))\n"
      "M.CheckGroup_SetCheck(id, 0, 'Group', 'B', true, true)");
  EXPECT_EQ(Calls(), "") << "neither listener while the group is suppressed";
  // Suppression silences the listeners only; the states have still moved from A to B.
  EXPECT_TRUE(engine::GameObject::Find("Wnd/Group/B")->GetComponent<UICheck>()->isOn());
  EXPECT_FALSE(engine::GameObject::Find("Wnd/Group/A")->GetComponent<UICheck>()->isOn());
  Run("M.CheckGroup_SetCheck(id, 0, 'Group', 'A', true, false)");
  // Both members report this switch. The result is stored because Calls() empties the list, and it
  // is searched for each entry so that the order of the two does not matter.
  const std::string calls = Calls();
  EXPECT_NE(calls.find("A:true"), std::string::npos) << calls;
  EXPECT_NE(calls.find("B:false"), std::string::npos) << calls;
  Run("M.CheckGroup_SetCheck(id, 0, 'Group', 'Nobody', true, false)");
  EXPECT_EQ(Calls(), "");
}

TEST_F(WidgetRowsTest, Edits) {
  // 'quiet' is set with suppression and logs nothing, while 'loud' logs once. Lowering the limit
  // to 3 then cuts the text to 'lou', which is a change of its own and logs a second entry.
  EXPECT_EQ(Run("M.Edit_SetListener(id, 0, 'Edit', record('edit'))\n"
                "M.Edit_SetText(id, 0, 'Edit', 'quiet', true)\n"
                "M.Edit_SetText(id, 0, 'Edit', 'loud', false)\n"
                "M.Edit_SetCharactorLimit(id, 0, 'Edit', 3)\n"
                "return M.Edit_TryGetCharactorLimit(id, 0, 'Edit')"),
            "true 3");
  EXPECT_EQ(Calls(), "edit:loud,nil edit:lou,nil");
  // Without an edit on the node the Try form answers false and 0 and does not raise.
  EXPECT_EQ(Run("return M.Edit_TryGetCharactorLimit(id, 0, 'Plain')"), "false 0");
  // The field already holds 'lou', three characters at a limit of 3, so 'x' and 'y' are both
  // refused. The limit listener runs once per refused character, without arguments, and the edit
  // listener stays silent because the text did not change.
  Run("M.Edit_SetOnCharactorLimit(id, 0, 'Edit', record('limit'))");
  edit_->baseUI()->ActivateInputField();
  engine::TextEventData typed;
  typed.text = "xy";
  edit_->baseUI()->OnTextInput(typed);
  EXPECT_EQ(Calls(), "limit:nil,nil limit:nil,nil");

  // Edit_GetNum: an optional sign and digits, spaces around trimmed; anything else gives 0.
  EXPECT_EQ(Run("M.Edit_SetCharactorLimit(id, 0, 'Edit', 0)\n"
                "local cases = {{'12a', 0}, {'-7', -7}, {' 42 ', 42}, {'+5', 5}, {'', 0},\n"
                "  {'-', 0}, {'1 2', 0}, {'3.5', 0}, {'2147483647', 2147483647},\n"
                "  {'-2147483648', -2147483648}, {'2147483648', 0}, {'99999999999999999999', 0}}\n"
                "local bad = {}\n"
                "for _, c in ipairs(cases) do\n"
                "  M.Edit_SetText(id, 0, 'Edit', c[1], true)\n"
                "  local got = M.Edit_GetNum(id, 0, 'Edit')\n"
                "  if got ~= c[2] then bad[#bad + 1] = c[1] .. '->' .. tostring(got) end\n"
                "end\n"
                "return #bad == 0 and 'ok' or table.concat(bad, ' ')"),
            "ok");
  // The missing edit yields an empty text and 0, and Run puts a space between returned values,
  // hence " 0".
  EXPECT_EQ(Run("return M.Edit_GetText(id, 0, 'Plain'), M.Edit_GetNum(id, 0, 'Plain')"), " 0");
}

}  // namespace
