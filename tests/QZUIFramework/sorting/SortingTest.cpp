// Sorting orders: windows in steps of 10 per unit across the three layer roots, mixed windows,
// effects at order + 5, canvas shifters, and one pass however often Resort is called.
#include "QZUIFramework/sorting/SortingOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "QZUIFramework/sorting/CanvasShifter.h"
#include "QZUIFramework/sorting/PropertyObject.h"
#include "QZUIFramework/sorting/SortingComponentTypes.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/SortingLayer.h"
#include "engine/ui/UIRegistration.h"
#include "engine/assets/Template.h"
#include "fixtures/EngineFixture.h"

using namespace QZ::Framework;

namespace {

// Stands in for UIEffect: records what the pass tells it.
class FakeEffect : public ASortingInfoReceiver {
 public:
  // The offset given to the base class is what the pass adds to the order of the unit above: on a
  // unit at 0 this effect receives 5.
  FakeEffect() : ASortingInfoReceiver(kEffectOrderOffset) {}
  void SetSortingInfo(int layerId, int sortingOrder) override {
    layer = layerId;
    order = sortingOrder;
    ++calls;
  }
  // Starting at -100, a value no test here expects, keeps an effect the pass never reached from
  // looking like one placed at 0.
  int layer = -100, order = -100, calls = 0;
};

class SortingTest : public qztest::EngineTest {
 protected:
  // The root and its canvas are in place before UIHierarchy::Init runs, and the tests take their
  // back, normal and front layers from UIHierarchy afterwards. If Init fails, the fatal assertion
  // keeps googletest from running the test body with missing layers.
  void SetUp() override {
    EngineTest::SetUp();
    UIHierarchy::set_rootRT(
        engine::RectTransform::Of(engine::RectTransform::CreateUIObject("UICanvas")));
    UIHierarchy::rootRT()->gameObject()->AddComponent<engine::Canvas>();
    ASSERT_TRUE(UIHierarchy::Init());
  }
  static engine::GameObject* Window(const char* name, engine::RectTransform* layer) {
    return engine::RectTransform::CreateUIObject(name, layer);
  }
  // A window whose property object asks for mixed sorting, with the given children (name, active).
  static engine::GameObject* MixedWindow(const char* name, engine::RectTransform* layer,
                                         const std::vector<std::pair<const char*, bool>>& children,
                                         const char* value = "True") {
    engine::GameObject* holder = engine::RectTransform::CreateUIObject("holder");
    holder->SetActive(false);  // so the property object wakes with its lists filled
    engine::GameObject* go = engine::RectTransform::CreateUIObject(name, holder->transform());
    auto* properties = go->AddComponent<PropertyObject>();
    // Keys and values pair up by position. The mix key sits second, behind an unrelated pair, so a
    // lookup that just took the first entry would read "x" and fail the tests.
    properties->m_KeySet = {"other", std::string(SortingOrder::MIX_SORTINGORDER)};
    properties->m_ValueSet = {"x", value};
    for (const auto& [child, active] : children)
      engine::RectTransform::CreateUIObject(child, go->transform())->SetActive(active);
    // Leaving the inactive holder is what wakes the window, so this has to follow the filling of
    // the lists and the creation of the children. The holder may be destroyed only after that, or
    // the window would go with it.
    go->transform()->SetParent(layer, false);
    engine::DestroyImmediate(holder);
    return go;
  }
  // Resort only marks the order as dirty; LastLateUpdate does the numbering and clears the mark.
  // Orders read between the two calls are still those of the previous pass.
  static void Pass() {
    SortingOrder::Resort();
    SortingOrder::LastLateUpdate();
  }
  // Returns -999 for an object without a unit, so a missing unit shows up as a failed comparison
  // instead of a null dereference.
  static int OrderOf(engine::GameObject* go) {
    auto* unit = go->GetComponent<SortingUnit>();
    return unit ? unit->sortingOrder() : -999;
  }
  // Has no null check, unlike OrderOf: use it just for objects that must have a canvas, such as
  // those carrying a CanvasShifter.
  static int CanvasOrder(engine::GameObject* go) {
    return go->GetComponent<engine::Canvas>()->sortingOrder();
  }
};

}  // namespace

// A plain window takes two steps of 10. The roots are walked back, normal, front with one running
// counter: K gets 0, then A 20, B 40, C 60, and F gets 80 although it was created first.
TEST_F(SortingTest, WindowsTakeTwoStepsEachAndTheCounterRunsOnAcrossLayerRoots) {
  engine::GameObject* front = Window("F", UIHierarchy::frontRT());  // created first, sorts last
  engine::GameObject* a = Window("A", UIHierarchy::normalRT());
  engine::GameObject* b = Window("B", UIHierarchy::normalRT());
  engine::GameObject* c = Window("C", UIHierarchy::normalRT());
  engine::GameObject* back = Window("K", UIHierarchy::backRT());
  Pass();
  EXPECT_EQ(OrderOf(back), 0);
  EXPECT_EQ(OrderOf(a), 20);
  EXPECT_EQ(OrderOf(b), 40);
  EXPECT_EQ(OrderOf(c), 60);
  EXPECT_EQ(OrderOf(front), 80);
  // Window adds neither a canvas nor a raycaster itself; the sorting code supplies both and writes
  // the unit's order, 20 for A, into the canvas.
  engine::Canvas* canvas = a->GetComponent<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->overrideSorting());
  EXPECT_EQ(canvas->sortingLayerID(), engine::SortingLayer::NameToID("UI"));
  EXPECT_EQ(canvas->sortingOrder(), 20);
  EXPECT_NE(a->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

TEST_F(SortingTest, AFrontWindowMadeLaterSortsAboveTheNormalOnesAtTheNextPass) {
  engine::GameObject* a = Window("A", UIHierarchy::normalRT());
  engine::GameObject* b = Window("B", UIHierarchy::normalRT());
  engine::GameObject* c = Window("C", UIHierarchy::normalRT());
  Pass();
  EXPECT_EQ((std::vector<int>{OrderOf(a), OrderOf(b), OrderOf(c)}), (std::vector<int>{0, 20, 40}));
  engine::GameObject* late = Window("Late", UIHierarchy::frontRT());
  // The new window has no number until this second pass. The three normal windows use up 0, 20 and
  // 40, so the counter stands at 60 when it reaches the front root.
  Pass();
  EXPECT_EQ(OrderOf(late), 60);
}

TEST_F(SortingTest, InactiveWindowsTakeNoNumberAndSiblingOrderDecides) {
  engine::GameObject* a = Window("A", UIHierarchy::normalRT());
  engine::GameObject* off = Window("Off", UIHierarchy::normalRT());
  engine::GameObject* b = Window("B", UIHierarchy::normalRT());
  off->SetActive(false);
  Pass();
  EXPECT_EQ(OrderOf(a), 0);
  EXPECT_EQ(OrderOf(b), 20);  // as if Off were absent
  // The siblings now run Off, B, A. Numbers are handed out afresh in that order, so B drops from
  // 20 to 0 and A rises to 20; creation order plays no part.
  a->transform()->SetAsLastSibling();
  Pass();
  EXPECT_EQ(OrderOf(b), 0);
  EXPECT_EQ(OrderOf(a), 20);
}

TEST_F(SortingTest, MixedWindowsEffectsAndShiftersFollowTheirUnit) {
  // A, B under Normal; C under Front, mixed, with two active children and an inactive one.
  engine::GameObject* a = Window("A", UIHierarchy::normalRT());
  auto* effectOnA = a->AddComponent<FakeEffect>();
  engine::GameObject* hiddenPart = engine::RectTransform::CreateUIObject("hidden", a->transform());
  auto* inactiveEffect = hiddenPart->AddComponent<FakeEffect>();
  hiddenPart->SetActive(false);  // inactive effects are placed too
  engine::GameObject* b = Window("B", UIHierarchy::normalRT());
  engine::GameObject* shifted = engine::RectTransform::CreateUIObject("shifted", b->transform());
  auto* shifter = shifted->AddComponent<CanvasShifter>();
  // A shifter's offset counts steps of 10, not raw orders: offset 1 inside B, whose unit is at 20,
  // puts this canvas at 20 + 1 * 10 = 30.
  shifter->m_SortingOrderOffset = 1;
  engine::GameObject* c =
      MixedWindow("C", UIHierarchy::frontRT(), {{"c1", true}, {"off", false}, {"c2", true}});
  Pass();

  EXPECT_EQ(OrderOf(a), 0);
  EXPECT_EQ(effectOnA->order, 5);
  EXPECT_EQ(effectOnA->layer, engine::SortingLayer::NameToID("UI"));
  EXPECT_EQ(inactiveEffect->order, 5);
  EXPECT_EQ(OrderOf(b), 20);
  EXPECT_EQ(CanvasOrder(shifted), 30);
  // The mixed root lost its canvas and raycaster; its active children are the units.
  EXPECT_TRUE(c->GetComponent<Sorter>()->mix());
  EXPECT_EQ(c->GetComponent<engine::Canvas>(), nullptr);
  EXPECT_EQ(c->GetComponent<engine::GraphicRaycaster>(), nullptr);
  // The mixed root itself carries no unit, so OrderOf(c) would give -999; orders have to be read
  // from its children.
  EXPECT_EQ(c->GetComponent<SortingUnit>(), nullptr);
  // A mixed window's children take one step each where a plain window takes two. A and B leave the
  // counter at 40, so c1 gets 40, the inactive child is skipped, and c2 gets 50.
  EXPECT_EQ(OrderOf(c->transform()->Find("c1")->gameObject()), 40);
  EXPECT_EQ(OrderOf(c->transform()->Find("c2")->gameObject()), 50);
  EXPECT_EQ(c->transform()->Find("off")->gameObject()->GetComponent<SortingUnit>(), nullptr);
  // Children activated later get no unit from the sorter.
  c->transform()->Find("off")->gameObject()->SetActive(true);
  Pass();
  EXPECT_EQ(c->transform()->Find("off")->gameObject()->GetComponent<SortingUnit>(), nullptr);
  // GetRootOrder answers with the order of the enclosing unit, B's 20, and not with the shifter's
  // own canvas order of 30.
  EXPECT_EQ(SortingOrder::GetRootOrder(shifted->transform()), 20);
}

// The comparison ignores case but nothing else: " true" with a leading space is not trimmed, and
// "1" or "yes" do not count as true.
TEST_F(SortingTest, OnlyTheWordTrueInAnyCaseMakesAWindowMixed) {
  const struct {
    const char* value;
    bool mixed;
  } cases[] = {{"True", true}, {"TRUE", true}, {"true", true},
               {"1", false},   {"yes", false}, {" true", false}};
  for (const auto& c : cases) {
    engine::GameObject* w = MixedWindow("W", UIHierarchy::normalRT(), {{"child", true}}, c.value);
    Pass();
    EXPECT_EQ(w->GetComponent<Sorter>()->mix(), c.mixed) << c.value;
    // The unit sits on the window itself exactly when it is not mixed, so checking both the flag
    // and the unit shows that the pass acted on the flag.
    EXPECT_EQ(w->GetComponent<SortingUnit>() != nullptr, !c.mixed) << c.value;
    // Each round removes its window, so the next pass does not meet leftovers of the earlier
    // cases.
    engine::DestroyImmediate(w);
  }
}

// No pass runs in this test. With no unit above it the shifter counts from -1, giving -1 with its
// initial offset and -1 + 2 * 10 = 19 once the offset is 2; SetSortingOrderOffset applies the
// change at once.
TEST_F(SortingTest, AShifterPlacesItselfOnEnableAndOffsetOutsideAnyUnitFromMinusOne) {
  engine::GameObject* loose = engine::RectTransform::CreateUIObject("loose");
  auto* shifter = loose->AddComponent<CanvasShifter>();  // enabled: places itself at once
  EXPECT_EQ(CanvasOrder(loose), -1);
  shifter->SetSortingOrderOffset(2);
  EXPECT_EQ(CanvasOrder(loose), -1 + 20);
  EXPECT_TRUE(loose->GetComponent<engine::Canvas>()->overrideSorting());
}

TEST_F(SortingTest, ManyResortCallsGiveOnePassAndAResortDuringThePassGivesTheNextOne) {
  engine::GameObject* w = Window("W", UIHierarchy::normalRT());
  auto* effect = w->AddComponent<FakeEffect>();
  // Five requests collapse into one dirty mark. The first LastLateUpdate does the pass and clears
  // it, the second finds nothing to do, and so the effect is told once.
  for (int i = 0; i < 5; ++i) SortingOrder::Resort();
  SortingOrder::LastLateUpdate();
  SortingOrder::LastLateUpdate();
  EXPECT_EQ(effect->calls, 1);
  EXPECT_FALSE(SortingOrder::isDirty());

  // An effect that asks for a pass while being placed gets one more, not an endless loop.
  class Reentrant : public ASortingInfoReceiver {
   public:
    Reentrant() : ASortingInfoReceiver(0) {}
    void SetSortingInfo(int, int) override {
      // Asks on the first call alone. Asking on each call would leave the order dirty after every
      // pass, and the count below could not settle at 2.
      if (++calls == 1) SortingOrder::Resort();
    }
    int calls = 0;
  };
  auto* reentrant = w->AddComponent<Reentrant>();
  Pass();
  // The request made inside the pass has survived its end. A pass that cleared the mark after
  // telling the effects would lose it, and the new order would never be worked out.
  EXPECT_TRUE(SortingOrder::isDirty());
  SortingOrder::LastLateUpdate();
  SortingOrder::LastLateUpdate();
  EXPECT_EQ(reentrant->calls, 2);
}

TEST_F(SortingTest, UnitsOnPlainTransformsAreReported) {
  ExpectLogged(engine::LogType::Error, "plain SortingOrder must be attached to a RectTransform");
  ExpectLogged(engine::LogType::Error,
               "Normal.plain SortingUnit must be attached to a RectTransform");
  // GameObject::Create gives a plain transform where CreateUIObject gives a RectTransform, which
  // is the condition both messages report.
  engine::GameObject* plain = engine::GameObject::Create("plain", UIHierarchy::normalRT());
  int order = 0;
  SortingOrder::SortWnd(plain->transform(), order);
  // SortWnd advances the counter it gets by reference even for this window: it goes from 0 to 20,
  // so an error here does not shift the numbers of the windows after it.
  EXPECT_EQ(order, 20);
  EXPECT_TRUE(log_.Contains("plain SortingOrder must be attached to a RectTransform"));
  EXPECT_TRUE(log_.Contains("Normal.plain SortingUnit must be attached to a RectTransform"));
}

TEST_F(SortingTest, ATemplateCarriesTheMixSwitchAndTheShifterOffset) {
  // The template names its components by type string, so both sets of types are registered before
  // it is parsed and instantiated.
  engine::RegisterUICoreComponents();
  RegisterSortingComponentTypes();
  std::string error;
  auto data = engine::ParseTemplate(R"({"qzTemplate": 1, "objects": [{"name": "Mixed",
      "components": [{"type": "RectTransform"},
                     {"type": "PropertyObject", "m_KeySet": ["__mixSortingOrder"], "m_ValueSet": ["true"]}],
      "children": [{"name": "a", "components": [{"type": "RectTransform"}]},
                   {"name": "b", "components": [{"type": "RectTransform"}],
                    "children": [{"name": "s", "components": [{"type": "RectTransform"},
                                  {"type": "CanvasShifter", "m_SortingOrderOffset": 2}]}]}]}]})",
                                    error);
  ASSERT_TRUE(data) << error;
  engine::Template asset("mixed", data);
  engine::GameObject* w = engine::Instantiate(&asset, UIHierarchy::normalRT());
  ASSERT_NE(w, nullptr);
  Pass();
  EXPECT_TRUE(w->GetComponent<Sorter>()->mix());
  EXPECT_EQ(OrderOf(w->transform()->Find("a")->gameObject()), 0);
  EXPECT_EQ(OrderOf(w->transform()->Find("b")->gameObject()), 10);
  // The mix switch makes a and b units of one step each, at 0 and 10. The shifter under b carries
  // offset 2 from the template, which gives 10 + 2 * 10 = 30.
  EXPECT_EQ(CanvasOrder(w->transform()->Find("b/s")->gameObject()), 10 + 20);
}
