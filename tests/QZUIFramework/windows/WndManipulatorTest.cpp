// WndManipulator's rows on a small bound window: the addressing rules and their log lines, sibling
// order, clicks through the event system, shared materials, text measurement, components and
// messages, colours and the other changes.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "QZUIFramework/sorting/PropertyObject.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/widgets/EventListener.h"
#include "QZUIFramework/widgets/GlobalMouseEventListener.h"
#include "QZUIFramework/widgets/UITestFixture.h"
#include "QZUIFramework/windows/WndManipulator.h"
#include "engine/assets/Asset.h"
#include "engine/assets/Template.h"
#include "engine/graphics/Material.h"
#include "support/PrefabList.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using namespace QZ::Framework;
using engine::GameObject;
using engine::LogType;
using M = WndManipulator;

namespace {

// Declares the messages "Ping" (no parameter) and "Set" (a number).
class Receiver : public engine::Behaviour {
 public:
  // The return value says whether the message was received, not whether its parameter was usable.
  // An unknown message gives false, which lets the sender report that nobody took it.
  bool ReceiveMessage(std::string_view message, const std::any& param) override {
    // The comma expression counts the ping first and then returns true.
    if (message == "Ping") return ++pings, true;
    if (message != "Set") return false;
    // The pointer form of any_cast gives null for any type other than double instead of throwing,
    // so a wrong parameter leaves value as it was.
    if (const double* v = std::any_cast<double>(&param)) value = *v;
    return true;
  }
  int pings = 0;
  double value = 0;
};

// Binds a hand-built tree to a window and calls WndManipulator's static functions on it, by window
// id, base node and child name. The member pointers reach the same objects directly, so a test can
// make a change through the manipulator and read the result from the engine component.
class WndManipulatorTest : public qztest::WndTest {
 protected:
  // Bag (the window root, the whole screen)
  //   Panel (Image) / Icon (Image), Label (Text), Items / A, B, C
  //   Hit (no graphic, at 100,100 200x100), Slider, Fade (CanvasGroup), Plain (plain transform),
  //   Props (PropertyObject key=value)
  void SetUp() override {
    WndTest::SetUp();
    root_ = Box("Bag", nullptr, {0, 0, 1080, 1920}, false);
    GameObject* panel = Box("Panel", root_, {0, 0, 1080, 1000}, false);
    panel_ = panel->AddComponent<engine::Image>();
    icon_ = Box("Icon", panel, {0, 0, 50, 50}, false)->AddComponent<engine::Image>();
    label_ = Box("Label", panel, {0, 100, 400, 50}, false)->AddComponent<engine::Text>();
    label_->set_text("old");
    GameObject* items = Box("Items", panel, {0, 200, 300, 300}, false);
    // Three siblings give the order tests a first, a middle and a last place.
    for (const char* name : {"A", "B", "C"}) Box(name, items, {0, 0, 10, 10}, false);
    // No graphic is added, so a click here has nothing to hit until a listener is set.
    hit_ = Box("Hit", root_, {100, 1100, 200, 100}, false);
    slider_ = Box("Slider", root_, {0, 1300, 300, 40}, false)->AddComponent<engine::Slider>();
    Box("Fade", root_, {0, 1400, 10, 10}, false)->AddComponent<engine::CanvasGroup>();
    GameObject::Create("Plain", root_->transform());
    GameObject* props = Box("Props", root_, {0, 0, 1, 1}, false);
    props->SetActive(false);  // authored fields are read when the object wakes
    auto* property = props->AddComponent<PropertyObject>();
    property->m_KeySet = {"key"};
    property->m_ValueSet = {"value"};
    props->SetActive(true);

    id_ = WndPool::Alloc();
    // Setup comes after the tree is built and needs no load. The root already bears the window's
    // name, so log lines about it begin with Bag.Bag.
    WndPool::Get(id_)->Setup(root_, "Bag");
    log_.Clear();
  }
  GameObject* Child(const char* name) const {
    // Looks up at None, so a missing child gives null without a log entry that would upset a
    // test's counts.
    return WndPool::Get(id_)->GetChildGameObject(0, name, WndLogLevel::None);
  }
  // An id whose window is gone (freed; the slot is in use again under a newer version).
  int32_t StaleId() {
    const RAID other = WndPool::Alloc();
    WndPool::Free(other);
    // Taking the slot again leaves the old id pointing at a live slot, so it can only be rejected
    // by its version.
    WndPool::Alloc();
    return other;
  }

  GameObject* root_ = nullptr;
  GameObject* hit_ = nullptr;
  engine::Image* panel_ = nullptr;
  engine::Image* icon_ = nullptr;
  engine::Text* label_ = nullptr;
  engine::Slider* slider_ = nullptr;
  int32_t id_ = -1;
};

TEST_F(WndManipulatorTest, AddressingRulesAndTheirLogLines) {
  const int32_t stale = StaleId();
  // Slot 300 with version 0: these tests allocate only a few windows, so this index was never
  // handed out.
  const int32_t never = RAID(uint16_t{300}, uint16_t{0});
  struct Case {
    const char* what;
    std::function<bool()> run;  // true when the row gave its default / did nothing
    LogType type;
    std::string message;  // "" for no entry at all
  };
  const auto colourIsDefault = [](int32_t wnd, const char* name) {
    // The outputs start at 1, so reading 0 proves that the failed call wrote its defaults and did
    // not just return false.
    int32_t r = 1, g = 1, b = 1, a = 1;
    return !M::Graphic_TryGetColor32(wnd, 0, name, r, g, b, a) && r == 0 && g == 0 && b == 0 &&
           a == 0;
  };
  const std::string nullIn = " WndBase is null. wndId: ";
  const Case cases[] = {
      {"stale window id", [&] { return colourIsDefault(stale, "Panel"); }, LogType::Exception,
       "WndManipulator.GetChildComponent:" + nullIn + std::to_string(stale)},
      {"never allocated id", [&] { return !M::HasChild(never, 0, "Panel"); }, LogType::Exception,
       "WndManipulator.GetChildGameObject:" + nullIn + std::to_string(never)},
      {"dead id, added component",
       [&] {
         M::ShowChild(stale, 0, "Panel");
         // The stale call must not reach the live window either: its Panel has to stay without the
         // UIWnd that ShowChild would add.
         return Child("Panel")->GetComponent<UIWnd>() == nullptr;
       },
       LogType::Exception,
       "WndManipulator.GetOrAddChildComponent:" + nullIn + std::to_string(stale)},
      {"missing child, None", [&] { return !M::HasChild(id_, 0, "Nope"); }, LogType::Log, ""},
      {"missing child, Log", [&] { return !M::GetChildShowState(id_, 0, "Nope"); }, LogType::Log,
       "Bag.Bag 上找不到 Nope"},
      {"missing child, Warning", [&] { return !M::AddComponent(id_, 0, "Nope", "Image"); },
       LogType::Warning, "Bag.Bag 上找不到 Nope"},
      {"missing path segment", [&] { return colourIsDefault(id_, "Panel/Nope"); }, LogType::Log,
       "Bag.Bag 上找不到 Panel/Nope"},
      {"missing component",
       [&] {
         // Starts at 1 for the same reason: the default 0 must be written even on failure.
         float v = 1;
         return !M::Slider_TryGetValue(id_, 0, "Panel", v) && v == 0;
       },
       LogType::Log, "Bag.Panel 上找不到组件 Slider"},
      {"missing component, None",
       [&] { return M::PropertyObject_GetValue(id_, 0, "Panel", "key").empty(); }, LogType::Log,
       ""},
      {"no label to measure",
       [&] {
         // Icon has an Image but no Text, so there is nothing to measure; both sizes must be
         // overwritten with 0, without a log line.
         float w = 1, h = 1;
         return !M::Text_GetPreferredSize(id_, 0, "Icon", "x", w, h) && w == 0 && h == 0;
       },
       LogType::Log, ""},
      {"unknown base node", [&] { return !M::HasChild(id_, RAID(uint16_t{40}, uint16_t{3}), "A"); },
       LogType::Error,
       "Bag 上找不到 " + std::to_string(RAID(uint16_t{40}, uint16_t{3})) + " 子窗口"},
  };
  for (const Case& c : cases) {
    // Errors and exceptions are announced to the fixture before the first row runs; log lines and
    // warnings need no announcement.
    if (c.type == LogType::Exception || c.type == LogType::Error) ExpectLogged(c.type, c.message);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.Clear();
    EXPECT_TRUE(c.run());
    // An empty message demands complete silence, not just the lack of one particular text.
    if (c.message.empty()) {
      EXPECT_EQ(log_.entries().size(), 0u);
    } else {
      ASSERT_EQ(log_.Count(c.type), 1);
      // Compares by substring, since the logged text may hold more than the expected part.
      EXPECT_NE(log_.Messages(c.type)[0].find(c.message), std::string::npos)
          << log_.Messages(c.type)[0];
    }
  }
  // Found by name anywhere below, by path, and from another node.
  const int32_t items = M::GetSubWnd(id_, 0, "Items");
  EXPECT_TRUE(M::HasChild(id_, 0, "Panel/Items/B"));
  EXPECT_TRUE(M::HasChild(id_, items, "C"));
  EXPECT_FALSE(M::HasChild(id_, items, "Icon"));  // not below Items
  EXPECT_EQ(M::PropertyObject_GetValue(id_, 0, "Props", "key"), "value");
  EXPECT_EQ(M::PropertyObject_GetValue(id_, 0, "Props", "other"), "");
}

TEST_F(WndManipulatorTest, RowsThatRaiseRaiseAndChangeNothing) {
  const int32_t stale = StaleId();
  // Node index 40 with version 3 does not exist in this small tree.
  const int32_t missingNode = RAID(uint16_t{40}, uint16_t{3});
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string error;
  };
  const std::string dead = ": WndBase is null. wndId: " + std::to_string(stale);
  const Case cases[] = {
      {"ShowWindow", [&] { M::ShowWindow(stale); }, "WndManipulator.ShowWindow" + dead},
      {"HideWindow", [&] { M::HideWindow(stale); }, "WndManipulator.HideWindow" + dead},
      {"CreateNode", [&] { M::CreateNode(stale, 0, "", "New"); },
       "WndManipulator.CreateNode" + dead},
      {"DestroyNode", [&] { M::DestroyNode(stale, 0, "Panel"); },
       "WndManipulator.DestroyNode" + dead},
      {"SetSiblingIndex", [&] { M::SetSiblingIndex(id_, missingNode, 1); },
       "WndManipulator.SetSiblingIndex: no object at node " + std::to_string(missingNode) +
           " of window " + std::to_string(id_)},
      {"GetSiblingCount", [&] { M::GetSiblingCount(stale, 0); },
       "WndManipulator.GetSiblingCount: no object at node 0"},
      {"GetSiblingIndex", [&] { M::GetSiblingIndex(id_, missingNode); },
       "WndManipulator.GetSiblingIndex: no object"},
      {"SetChildAlpha without a canvas group", [&] { M::SetChildAlpha(id_, 0, "Panel", 0.5f); },
       "has been destroyed or was never set"},
  };
  // Two rows use the missing node, setting and reading the sibling index, and each lets the window
  // log its error before the call raises.
  ExpectLogged(LogType::Error, "Bag 上找不到 " + std::to_string(missingNode) + " 子窗口", 2);
  // Reading the sibling count of a stale window looks up the object first. That lookup logs its
  // own exception entry, and only then does the call raise for the missing object.
  ExpectLogged(LogType::Exception, "WndManipulator.GetChildGameObject: WndBase is null", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.run();
      // Reached only when the row returned normally, which is itself the failure.
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  // The DestroyNode row named Panel through a stale id; the live window's Panel must have survived
  // it.
  EXPECT_NE(Child("Panel"), nullptr);
  // A canvas group is what the alpha is written to.
  M::SetChildAlpha(id_, 0, "Fade", 0.25f);
  EXPECT_FLOAT_EQ(Child("Fade")->GetComponent<engine::CanvasGroup>()->alpha(), 0.25f);
}

// Positions are counted from the end, starting at 1. With three siblings the engine's index is 3 -
// index, held within 0 to 2: index 1 gives 2 (last), 3 gives 0 (first), 0 would give 3 and is held
// at 2, and 4 would give -1 and is held at 0. Reading back gives 3 - place, so an out-of-range
// request is read as the position it ended at.
TEST_F(WndManipulatorTest, SiblingIndexCountsFromTheEndAndClamps) {
  struct Case {
    int64_t index;
    int place;  // the engine's sibling index of A among A, B, C
    int32_t read;
  };
  // The extremes test the arithmetic: 3 - (-2147483647) is 2147483650, which no longer fits in 32
  // bits, and must still be held at 2.
  const int64_t big = std::numeric_limits<int32_t>::max();
  for (const Case c : {Case{1, 2, 1}, Case{3, 0, 3}, Case{2, 1, 2}, Case{0, 2, 1}, Case{4, 0, 3},
                       Case{-5, 2, 1}, Case{big, 0, 3}, Case{-big, 2, 1}}) {
    SCOPED_TRACE(c.index);
    const int32_t a = M::GetSubWnd(id_, 0, "Panel/Items/A");
    GameObject* go = Child("Panel/Items/A");
    // Each row starts with A in the middle, so no result depends on the row before.
    go->transform()->SetSiblingIndex(1);
    // Runs the pending sorting pass. The flag must be clear here, or finding it set later would
    // prove nothing about SetSiblingIndex.
    SortingOrder::LastLateUpdate();
    ASSERT_FALSE(SortingOrder::isDirty());
    M::SetSiblingIndex(id_, a, c.index);
    EXPECT_EQ(go->transform()->GetSiblingIndex(), c.place);
    EXPECT_EQ(M::GetSiblingIndex(id_, a), c.read);
    EXPECT_EQ(M::GetSiblingCount(id_, a), 3);
    // Holds for index 2 as well, where A already stands at the requested place: the request asks
    // for sorting even if nothing moves.
    EXPECT_TRUE(SortingOrder::isDirty());
  }
  // This call counts from the end too, so 1 moves B to the last place, engine index 2.
  M::SetLayerInSibling(id_, M::GetSubWnd(id_, 0, "Panel/Items/B"), 1);
  EXPECT_EQ(Child("Panel/Items/B")->transform()->GetSiblingIndex(), 2);
}

TEST_F(WndManipulatorTest, ClickListenerFiresOnARealClickAndIsReplaced) {
  int first = 0, second = 0;
  // Hit is created without a graphic; setting the listener has to add one for the event system to
  // find.
  M::SetClickListener(id_, 0, "Hit", [&first] { ++first; }, 0);
  auto* target = hit_->GetComponent<RaycastTarget>();
  ASSERT_NE(target, nullptr);  // made hit-testable, invisibly
  EXPECT_EQ(target->color(), engine::Color::clear());
  // Hit spans x 100 to 300 and y 1100 to 1200, so this point is inside it and the next one is not.
  Click({150, 1150});
  Click({10, 10});  // elsewhere
  EXPECT_EQ(first, 1);

  M::SetClickListener(id_, 0, "Hit", [&second] { ++second; }, 0);
  Click({150, 1150});
  // The first counter stays at 1: a new listener takes the place of the old one and is not added
  // to it.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  M::SetClickListener(id_, 0, "Hit", [&second] { ++second; }, 2);  // raycast target off
  Click({150, 1150});
  EXPECT_EQ(second, 1);
  // The last argument 1 switches the raycast target back on after the 2 above had switched it off.
  M::SetClickListener(id_, 0, "Hit", [&second] { ++second; }, 1);
  Click({150, 1150});
  EXPECT_EQ(second, 2);
  EXPECT_EQ(hit_->GetComponent<RaycastTarget>(), target);  // one graphic, one listener
  std::vector<EventListener*> listeners;
  // Four calls have set a listener by now, and there must still be a single component.
  hit_->GetComponents(listeners);
  EXPECT_EQ(listeners.size(), 1u);

  // Pressing anywhere: the global listener reports inside or not, and stops with nil.
  std::vector<bool> downs;
  M::GlobalMouseEvent_SetOnDown(id_, 0, "Hit", [&downs](bool inside) { downs.push_back(inside); });
  Click({150, 1150});
  Click({10, 10});
  M::GlobalMouseEvent_SetOnDown(id_, 0, "Hit", engine::Delegate<void(bool)>::NoOp());
  EXPECT_FALSE(hit_->GetComponent<GlobalMouseEventListener>()->enabled());
  Click({150, 1150});
  // Two entries from three presses: the last one came after the listener was disabled.
  EXPECT_EQ(downs, (std::vector<bool>{true, false}));
}

TEST_F(WndManipulatorTest, ImagesGivenTheSameShaderShareOneMaterial) {
  M::Image_SetShader(id_, 0, "Panel", "UI/Gray");
  M::Image_SetShader(id_, 0, "Icon", "UI/Gray");
  // Pointer identity is the point here: both images must hold this very material, not equal
  // copies.
  engine::Material* gray = panel_->sharedMaterial();
  ASSERT_NE(gray, nullptr);
  EXPECT_EQ(icon_->sharedMaterial(), gray);
  EXPECT_EQ(gray->shader(), engine::Shader::Find("UI/Gray"));

  // An unknown shader warns and changes nothing; "" goes back to the default.
  M::Image_SetShader(id_, 0, "Panel", "UI/NoSuchShader");
  EXPECT_TRUE(log_.Contains("shader not found: UI/NoSuchShader"));
  EXPECT_EQ(panel_->sharedMaterial(), gray);
  M::Image_SetShader(id_, 0, "Panel", "");
  // No material of its own is how an image shows that it uses the default.
  EXPECT_EQ(panel_->sharedMaterial(), nullptr);

  // The whole subtree at once, the object's own image included.
  M::Images_SetShader(id_, 0, "Panel", "UI/Additive");
  EXPECT_NE(panel_->sharedMaterial(), nullptr);
  // Icon was never named in the call; it is reached as a descendant of Panel and shares the same
  // material.
  EXPECT_EQ(icon_->sharedMaterial(), panel_->sharedMaterial());
  EXPECT_EQ(panel_->sharedMaterial()->shader()->name(), "UI/Additive");
}

TEST_F(WndManipulatorTest, PreferredSizeLeavesTheTextAndSetTextKeepsIt) {
  float w = 0, h = 0, shortW = 0, shortH = 0;
  ASSERT_TRUE(M::Text_GetPreferredSize(id_, 0, "Label", "a much longer line of text", w, h));
  // Measuring another string must leave the label's own text in place.
  EXPECT_EQ(label_->text(), "old");
  ASSERT_TRUE(M::Text_GetPreferredSize(id_, 0, "Label", "ab", shortW, shortH));
  EXPECT_GT(w, shortW);
  EXPECT_GT(h, 0);
  float setW = 0, setH = 0;
  ASSERT_TRUE(M::Text_SetTextAndGetSize(id_, 0, "Label", "a much longer line of text", setW, setH));
  EXPECT_EQ(label_->text(), "a much longer line of text");
  // Setting the text and only measuring it must agree on the size for the same string.
  EXPECT_FLOAT_EQ(setW, w);
  EXPECT_FLOAT_EQ(setH, h);
}

TEST_F(WndManipulatorTest, ComponentsByNameAndMessages) {
  // Only the Text row logs this error: Panel already has an Image, and the engine refuses a second
  // graphic on one object.
  ExpectLogged(LogType::Error, "Can't add component 'engine::Text' to Panel");
  struct Case {
    const char* child;
    const char* type;
    bool added;
    const char* warning;
  };
  // The result is true only when something was really added. A component that is already present
  // gives false without a warning, so the second LayoutElement row differs from the first, and
  // Button gives false because the type name is not found.
  for (const Case c :
       {Case{"Panel", "Image", false, nullptr},
        Case{"Panel", "Button", false, "Type Name: Button not found"},
        Case{"Panel", "Text", false, nullptr},  // a second graphic: refused
        Case{"Panel", "LayoutElement", true, nullptr},
        Case{"Panel", "LayoutElement", false, nullptr},
        Case{"Plain", "RectTransform", true, nullptr},
        Case{"Plain", "RectTransform", false, nullptr}, Case{"Plain", "Mask", true, nullptr}}) {
    SCOPED_TRACE(std::string(c.child) + " " + c.type);
    log_.Clear();
    EXPECT_EQ(M::AddComponent(id_, 0, c.child, c.type), c.added);
    if (c.warning) {
      EXPECT_TRUE(log_.Contains(c.warning));
    }
  }
  // The refused graphic must not have been left on the object.
  EXPECT_EQ(Child("Panel")->GetComponent<engine::Text>(), nullptr);
  ASSERT_NE(engine::RectTransform::Of(Child("Plain")), nullptr);  // indexed as before
  // Getting a RectTransform must not tear the node out of the tree: it keeps its parent and can
  // still be found by name.
  EXPECT_EQ(Child("Plain")->transform()->parent(), root_->transform());

  M::SetComponentEnable(id_, 0, "Panel", "LayoutElement", false);
  EXPECT_FALSE(Child("Panel")->GetComponent<engine::LayoutElement>()->enabled());
  M::SetComponentEnable(id_, 0, "Panel", "Image", false);
  EXPECT_FALSE(panel_->enabled());

  auto* receiver = Child("Panel")->AddComponent<Receiver>();
  M::SendMessage(id_, 0, "Panel", "Ping");
  // The literal 2.5 arrives as a double inside the any, the type that Receiver reads.
  M::SendMessageWithParam(id_, 0, "Panel", "Set", 2.5);
  EXPECT_EQ(receiver->pings, 1);
  EXPECT_EQ(receiver->value, 2.5);
  log_.Clear();
  // The receiver on Panel answers false to this name, so the message counts as not received and a
  // line is logged.
  M::SendMessage(id_, 0, "Panel", "Nobody");
  EXPECT_TRUE(log_.Contains("SendMessage Nobody has no receiver!"));
}

TEST_F(WndManipulatorTest, ColoursFillAndBadFloats) {
  // Four non-finite values are passed below, to the colour, the fill amount, the slider and the
  // alpha, and each is refused with one line.
  ExpectLogged(LogType::Error, "参数错误", 4);
  struct Case {
    int32_t in[4];
    int32_t out[4];
  };
  // Integer channels are clamped to 0 to 255: 300 becomes 255 and -4 becomes 0, while values in
  // range come back unchanged.
  for (const Case c :
       {Case{{300, -4, 128, 255}, {255, 0, 128, 255}}, Case{{1, 2, 3, 4}, {1, 2, 3, 4}}}) {
    M::Graphic_SetColor32(id_, 0, "Icon", c.in[0], c.in[1], c.in[2], c.in[3]);
    int32_t r, g, b, a;
    ASSERT_TRUE(M::Graphic_TryGetColor32(id_, 0, "Icon", r, g, b, a));
    EXPECT_EQ((std::vector<int32_t>{r, g, b, a}),
              (std::vector<int32_t>{c.out[0], c.out[1], c.out[2], c.out[3]}));
  }
  // Floats become bytes by clamping, x 255 and rounding half away from zero.
  M::Graphic_SetColorFloat(id_, 0, "Icon", 0.5f, 2.0f, -1.0f, 0.25f);
  int32_t r, g, b, a;
  ASSERT_TRUE(M::Graphic_TryGetColor32(id_, 0, "Icon", r, g, b, a));
  // 0.5 * 255 = 127.5 rounds to 128, 2.0 is clamped to 1 and gives 255, -1.0 is clamped to 0, and
  // 0.25 * 255 = 63.75 rounds to 64.
  EXPECT_EQ((std::vector<int32_t>{r, g, b, a}), (std::vector<int32_t>{128, 255, 0, 64}));
  float fr, fg, fb, fa;
  ASSERT_TRUE(M::Graphic_TryGetColorFloat(id_, 0, "Icon", fr, fg, fb, fa));
  // Exactly 0.5 and not 128 / 255, which is about 0.502: the colour is kept as floats, and bytes
  // are produced only for reading.
  EXPECT_FLOAT_EQ(fr, 0.5f);
  EXPECT_FLOAT_EQ(fa, 0.25f);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // One bad channel rejects the whole colour, so red keeps the 0.5 set earlier.
  M::Graphic_SetColorFloat(id_, 0, "Icon", nan, 0, 0, 1);
  // A valid amount goes in first, so the check can tell a refused infinity from one clamped to 1.
  M::Image_SetFillAmount(id_, 0, "Icon", 0.25f);
  M::Image_SetFillAmount(id_, 0, "Icon", inf);
  M::Slider_SetValue(id_, 0, "Slider", nan);
  // Refused and not clamped to 0: the group keeps its alpha of 1.
  M::SetChildAlpha(id_, 0, "Fade", -inf);
  EXPECT_FLOAT_EQ(icon_->color().r, 0.5f);
  EXPECT_FLOAT_EQ(icon_->fillAmount(), 0.25f);
  EXPECT_FLOAT_EQ(Child("Fade")->GetComponent<engine::CanvasGroup>()->alpha(), 1.0f);

  M::Graphic_SetRaycastTarget(id_, 0, "Icon", false);
  EXPECT_FALSE(icon_->raycastTarget());
}

TEST_F(WndManipulatorTest, ChildrenShowHideLayoutAndControls) {
  // Hiding and showing a part of the window: a UIWnd is added; the steps always run.
  EXPECT_TRUE(M::GetChildShowState(id_, 0, "Panel"));  // no UIWnd: shown
  M::HideChild(id_, 0, "Panel");
  EXPECT_FALSE(M::GetChildShowState(id_, 0, "Panel"));
  EXPECT_EQ(Child("Panel")->transform()->localPosition().z, WndBase::HIDDEN_Z);
  M::ShowChild(id_, 0, "Panel");
  EXPECT_TRUE(M::GetChildShowState(id_, 0, "Panel"));
  EXPECT_EQ(Child("Panel")->transform()->localPosition().z, 0);
  engine::Transform* panel = Child("Panel")->transform();
  // Puts the visible panel at a wrong depth by hand. Showing it again must bring it back to 0,
  // which fails if an already shown child is skipped.
  panel->set_localPosition({panel->localPosition().x, panel->localPosition().y, 5});
  M::ShowChild(id_, 0, "Panel");  // already shown: still placed again
  EXPECT_EQ(panel->localPosition().z, 0);

  M::RaycastBlocker_SetBlock(id_, 0, "Hit", true);
  // Hit had neither component before, so blocking has added both.
  EXPECT_NE(hit_->GetComponent<UIWnd>(), nullptr);
  EXPECT_NE(hit_->GetComponent<RaycastTarget>(), nullptr);

  M::LayoutElement_IgnoreLayout(id_, 0, "Icon");
  // Icon had no LayoutElement; asking for its layout to be ignored creates one.
  auto* element = Child("Icon")->GetComponent<engine::LayoutElement>();
  ASSERT_NE(element, nullptr);
  EXPECT_TRUE(element->ignoreLayout());
  M::LayoutElement_RestoreLayout(id_, 0, "Icon");
  // Restoring clears the flag and leaves the component on the object.
  EXPECT_FALSE(element->ignoreLayout());
  M::LayoutElement_RestoreLayout(id_, 0, "Label");  // none: none added
  EXPECT_EQ(label_->gameObject()->GetComponent<engine::LayoutElement>(), nullptr);
  // Nothing is checked afterwards; the call only has to finish without raising.
  M::ForceRebuildLayoutImmediate(id_, 0, "Panel");
  M::Mask_SetShowMaskGraphic(id_, 0, "Panel", false);
  // The mask is added when Panel has none, and the setting is then applied to it.
  ASSERT_NE(Child("Panel")->GetComponent<engine::Mask>(), nullptr);
  EXPECT_FALSE(Child("Panel")->GetComponent<engine::Mask>()->showMaskGraphic());

  auto* scroll = Child("Items")->AddComponent<engine::ScrollRect>();
  M::ScrollRect_SetScroll(id_, 0, "Items", true, false);
  M::ScrollRect_SetInertia(id_, 0, "Items", false);
  EXPECT_TRUE(scroll->horizontal());
  EXPECT_FALSE(scroll->vertical());
  EXPECT_FALSE(scroll->inertia());
  auto* button = Child("Icon")->AddComponent<engine::Button>();
  M::Button_SetInteractable(id_, 0, "Icon", false);
  EXPECT_FALSE(button->interactable());

  // The slider's listeners are replaced by the one given.
  int old = 0;
  std::vector<float> values;
  // Added directly on the slider, as a prefab or other code might do, to show that the
  // manipulator's call removes it.
  slider_->onValueChanged().AddListener([&old](float) { ++old; });
  M::Slider_SetOnValueChanged(id_, 0, "Slider", [&values](float v) { values.push_back(v); });
  M::Slider_SetValue(id_, 0, "Slider", 0.75f);
  float value = 0;
  ASSERT_TRUE(M::Slider_TryGetValue(id_, 0, "Slider", value));
  EXPECT_FLOAT_EQ(value, 0.75f);
  EXPECT_EQ(old, 0);
  // One change gives exactly one call, with the new value, and the counter above shows that the
  // earlier listener stayed silent.
  EXPECT_EQ(values, (std::vector<float>{0.75f}));
}

TEST_F(WndManipulatorTest, NodesAreCreatedAndDestroyed) {
  const int32_t node = M::CreateNode(id_, 0, "Items", "New");
  ASSERT_NE(node, -1);
  EXPECT_EQ(Child("Panel/Items/New")->transform()->parent(), Child("Items")->transform());
  // An empty name gives back the base node itself, so an id can be passed alone, as the destroy
  // call below does.
  EXPECT_EQ(M::GetSubWnd(id_, node, ""), node);
  M::DestroyNode(id_, node, "");
  EXPECT_FALSE(M::HasChild(id_, 0, "Panel/Items/New"));
  // Without the list: the window's warning, -1 and no template asked for.
  log_.Clear();
  EXPECT_EQ(M::CreateNodeFromPrefab(id_, 0, "", "X", 0, "NoList", "Item"), -1);
  EXPECT_TRUE(log_.Contains("Bag.Bag 上找不到 NoList"));

  // A list on Items: its entry "Item" is instantiated under Icon, named and indexed.
  std::string error;
  auto data = engine::ParseTemplate(
      R"({"qzTemplate": 1, "objects": [{"name": "Item", "children": [{"name": "Dot"}]}]})", error);
  ASSERT_TRUE(data) << error;
  // The store takes ownership of the template, and the list below holds a plain pointer to it.
  auto* prefab = engine::AssetStore::Add(std::make_unique<engine::Template>("item", data));
  Child("Panel/Items")->AddComponent<PrefabList>()->m_PrefabList = {{"Item", prefab}};
  // The first node and name choose the parent, Icon, and the new object's name; the second pair
  // finds the object with the list, Items, and the last argument picks its entry.
  const int32_t made = M::CreateNodeFromPrefab(id_, 0, "Icon", "Made", 0, "Items", "Item");
  ASSERT_NE(made, -1);
  EXPECT_EQ(Child("Panel/Icon/Made")->transform()->parent(), icon_->transform());
  // The template's own child must be known to the window too, not just the new root.
  EXPECT_TRUE(M::HasChild(id_, made, "Dot"));
  log_.Clear();
  // The list is there but has no such entry: the result is -1, as without a list, and the warning
  // names the object and the entry.
  EXPECT_EQ(M::CreateNodeFromPrefab(id_, 0, "Icon", "Other", 0, "Items", "Missing"), -1);
  EXPECT_TRUE(log_.Contains("PrefabList: Items not found prefab: Missing"));
}

}  // namespace
