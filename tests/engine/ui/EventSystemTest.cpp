/*
 * Feeds pointer, scroll and text input to the UI event system and checks which handlers are called
 * and in what order. The handler components write "object.event" entries to one shared log, and
 * Take hands over the log and empties it, so an expectation covers what happened since the last
 * Take. Pushed input waits in a queue until Step runs a frame, while changing the selection or
 * disabling the event system calls handlers straight away. The last two tests look at the input
 * queue itself and at controls loaded from a template.
 */
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/assets/Template.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/InputModule.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/UIRegistration.h"
#include "EventSystemFixture.h"

using engine::GameObject;
using engine::Input;
using engine::PointerEventData;
using engine::Vector2;

namespace {
// One list for all objects, so that the order of calls between different objects can be compared
// too. It outlives the tests, which is why SetUp clears it.
std::vector<std::string> g_log;

void Note(const engine::Component* who, const char* what) {
  g_log.push_back(who->gameObject()->name() + "." + what);
}

// Swapping empties the log as it is read. Without that, entries already checked would turn up
// again in the next expectation.
std::vector<std::string> Take() {
  std::vector<std::string> out;
  out.swap(g_log);
  return out;
}

struct Clicks : engine::Behaviour,
                engine::IPointerDownHandler,
                engine::IPointerUpHandler,
                engine::IPointerClickHandler {
  void OnPointerDown(PointerEventData&) override { Note(this, "down"); }
  void OnPointerUp(PointerEventData&) override { Note(this, "up"); }
  void OnPointerClick(PointerEventData& e) override {
    Note(this, "click");
    lastClickCount = e.clickCount;
  }
  int lastClickCount = 0;
};

// Has no handler for the press, so it also shows that a click does not depend on the target
// hearing the down and up events.
struct ClickOnly : engine::Behaviour, engine::IPointerClickHandler {
  void OnPointerClick(PointerEventData&) override { Note(this, "click"); }
};

struct Drags : engine::Behaviour,
               engine::IInitializePotentialDragHandler,
               engine::IBeginDragHandler,
               engine::IDragHandler,
               engine::IEndDragHandler {
  void OnInitializePotentialDrag(PointerEventData&) override { Note(this, "init"); }
  void OnBeginDrag(PointerEventData&) override { Note(this, "begin"); }
  void OnDrag(PointerEventData&) override { Note(this, "drag"); }
  void OnEndDrag(PointerEventData&) override { Note(this, "end"); }
};

struct Drops : engine::Behaviour, engine::IDropHandler {
  void OnDrop(PointerEventData&) override { Note(this, "drop"); }
};

struct Hover : engine::Behaviour, engine::IPointerEnterHandler, engine::IPointerExitHandler {
  void OnPointerEnter(PointerEventData&) override { Note(this, "enter"); }
  void OnPointerExit(PointerEventData&) override { Note(this, "exit"); }
};

struct Scrolls : engine::Behaviour, engine::IScrollHandler {
  void OnScroll(PointerEventData& e) override {
    Note(this, "scroll");
    delta = e.scrollDelta;
  }
  Vector2 delta;
};

struct Selects : engine::Behaviour,
                 engine::ISelectHandler,
                 engine::IDeselectHandler,
                 engine::ITextInputHandler {
  void OnSelect(engine::BaseEventData&) override { Note(this, "select"); }
  void OnDeselect(engine::BaseEventData&) override {
    Note(this, "deselect");
    // Asks for a new selection while the current one is still being changed. The event system has
    // to refuse this nested call, or the object being deselected could select itself again.
    if (reselect) engine::EventSystem::current()->SetSelectedGameObject(gameObject());
  }
  void OnTextInput(engine::TextEventData& e) override {
    // The text is copied into the log entry, so the entry does not depend on the event once the
    // handler has returned.
    g_log.push_back(gameObject()->name() + ".text:" + std::string(e.text));
  }
  bool reselect = false;
};

struct Thrower : engine::Behaviour, engine::IPointerClickHandler {
  void OnPointerClick(PointerEventData&) override {
    throw std::runtime_error("click handler failed");
  }
};

class EventSystemTest : public qztest::UIEventTest {
 protected:
  void SetUp() override {
    UIEventTest::SetUp();
    g_log.clear();
  }
};
}  // namespace

// A button inside a draggable list: under the threshold the press is a click; from the threshold
// on it is a drag of the list and the button gets no click.
TEST_F(EventSystemTest, ClickVersusDragByThreshold) {
  struct Case {
    int threshold;
    float distance;
    std::vector<std::string> expected;
  };
  // The button handles no drags, so the potential drag goes up to the list, which hears "init" on
  // every press, even one that ends as a click.
  const std::vector<std::string> click{"item.down", "list.init", "item.up", "item.click"};
  // When the list's drag begins, the button gets its "up" at once and loses the click. The two
  // "drag" entries come from the two moves, the first of which also starts the drag.
  const std::vector<std::string> drag{"item.down", "list.init", "list.begin", "item.up",
                                      "list.drag", "list.drag", "list.end"};
  // The threshold is inclusive: with 10, a distance of 9.9 is a click and exactly 10 is a drag.
  // The same 20 pixels that would drag at 10 are still a click at 25.
  const Case cases[] = {
      {10, 0, click}, {10, 9.9f, click}, {10, 10, drag},
      {10, 40, drag}, {25, 20, click},   {0, 1, drag},
  };
  GameObject* list = Box("list", nullptr, {100, 100, 800, 800});
  list->AddComponent<Drags>();
  // Placed relative to the list, so on screen it covers 200 to 400 by 200 to 300, and the press at
  // (250, 250) lands on it.
  GameObject* item = Box("item", list, {100, 100, 200, 100});
  item->AddComponent<Clicks>();
  for (const Case& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.threshold) + ", distance " +
                 std::to_string(c.distance));
    eventSystem_->set_pixelDragThreshold(c.threshold);
    // Two moves: to the distance and back to the press point (a drag may come back).
    Down({250, 250});
    // The factors 0.6 and 0.8 make the move exactly `distance` long: for 10 it is (6, 8), and 36 +
    // 64 = 100. The pointer is back at the press point on release, so a drag must be remembered
    // once begun and not judged by the final distance.
    Move({250 + c.distance * 0.6f, 250 + c.distance * 0.8f});
    Move({250, 250});
    Up({250, 250});
    Step();
    EXPECT_EQ(Take(), c.expected);
    StepSeconds(1);  // no double click across cases
  }
}

TEST_F(EventSystemTest, ClickNeedsTheReleaseOnThePressTargetAndCountsRepeatedPresses) {
  GameObject* a = Box("a", nullptr, {0, 0, 100, 100});
  auto* clicks = a->AddComponent<Clicks>();
  GameObject* b = Box("b", nullptr, {200, 0, 100, 100});
  b->AddComponent<Clicks>();

  // The target of the press still gets its "up" although the pointer has left it, so a pressed
  // control can return to normal.
  Down({50, 50});
  Move({250, 50});
  Up({250, 50});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.down", "a.up"}))
      << "released on b: nobody clicked";

  StepSeconds(1);
  Click({50, 50});
  Step(5);  // 5 frames < 0.3 s
  Click({50, 50});
  // The second press came soon enough after the first on the same object to count as a repeat.
  // After the one-second pause below, the count starts again at 1.
  EXPECT_EQ(clicks->lastClickCount, 2);
  StepSeconds(1);
  Click({50, 50});
  EXPECT_EQ(clicks->lastClickCount, 1);
  Take();
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerBetweenGraphics) {
  GameObject* panel = Box("panel", nullptr, {0, 0, 500, 500});
  panel->AddComponent<Hover>();
  GameObject* a = Box("a", panel, {0, 0, 100, 100});
  a->AddComponent<Hover>();
  GameObject* b = Box("b", panel, {200, 0, 100, 100});
  b->AddComponent<Hover>();
  GameObject* other = Box("other", nullptr, {600, 0, 100, 100});
  other->AddComponent<Hover>();

  // The pointer touches only the inner box, but its parent counts as entered too. The inner object
  // is told first, then the parent.
  Move({50, 50});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.enter", "panel.enter"}));
  EXPECT_TRUE(eventSystem_->IsPointerOverGameObject(0));
  // The test keeps this pointer and reads it again several frames later, which relies on pointer 0
  // keeping the same data object for as long as it is tracked.
  const PointerEventData* d = eventSystem_->GetPointerEventData(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pointerEnter.get(), a);

  Move({250, 50});  // a -> b: the panel stays entered
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.exit", "b.enter"}));

  // Inside the panel but outside both boxes. The panel was entered already, so it hears nothing
  // and only the box that was left is told.
  Move({400, 400});  // onto the panel itself
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"b.exit"}));

  // The old and new objects share no handler above them, so the whole panel branch is left, and
  // the exits come before the enter.
  Move({650, 50});  // out of the panel, onto another tree
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"panel.exit", "other.enter"}));

  Move({1000, 1800});  // nothing there
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"other.exit"}));
  EXPECT_FALSE(eventSystem_->IsPointerOverGameObject(0));
  EXPECT_TRUE(d->hovered.empty());

  // UI that appears under a resting pointer is entered without a move.
  Move({50, 50});
  Step();
  Take();
  GameObject* cover = Box("cover", nullptr, {0, 0, 100, 100});  // later sibling: on top
  cover->AddComponent<Hover>();
  // No input was pushed. The cover is a sibling of the panel and not its child, so both the box
  // and the panel are left, inner one first.
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.exit", "panel.exit", "cover.enter"}));
}

TEST_F(EventSystemTest, EventsGoToTheFirstEnabledHandlerUpTheHierarchy) {
  GameObject* root = Box("root", nullptr, {0, 0, 500, 500});
  root->AddComponent<ClickOnly>();
  root->AddComponent<Scrolls>();
  // Made without a graphic, so the pointer cannot hit it directly. The hit lands on the leaf, and
  // the search for a handler climbs from there to here and then to the root.
  GameObject* middle = Box("middle", root, {0, 0, 300, 300}, false);
  auto* middleClicks = middle->AddComponent<ClickOnly>();
  middleClicks->set_enabled(false);
  GameObject* leaf = Box("leaf", middle, {0, 0, 100, 100});

  Click({50, 50});
  EXPECT_EQ(Take(), (std::vector<std::string>{"root.click"}))
      << "the disabled handler is passed over";

  middleClicks->set_enabled(true);
  Click({50, 50});
  EXPECT_EQ(Take(), (std::vector<std::string>{"middle.click"})) << "only the first handler gets it";

  // The search is made for each kind of event: the middle object handles clicks but not scrolling,
  // so the scroll goes on up to the root.
  Input::PushScroll({50, 50}, {0, -3});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"root.scroll"}));
  EXPECT_EQ(root->GetComponent<Scrolls>()->delta, (Vector2{0, -3}));

  namespace EE = engine::ExecuteEvents;
  // The same climb without sending anything. It returns the object that would get the event, or
  // null when nobody up the hierarchy handles it, as with drags here.
  EXPECT_EQ(EE::GetEventHandler<engine::IPointerClickHandler>(leaf), middle);
  EXPECT_EQ(EE::GetEventHandler<engine::IDragHandler>(leaf), nullptr);
  // Execute reaches the object itself only, by member or by callable, and says whether anyone heard.
  PointerEventData data(eventSystem_);
  // False because the leaf has no click handler of its own. Execute does not climb, unlike
  // GetEventHandler.
  EXPECT_FALSE(EE::Execute<engine::IPointerClickHandler>(
      leaf, data, &engine::IPointerClickHandler::OnPointerClick));
  EXPECT_TRUE(EE::Execute(middle, data, EE::pointerClickHandler));
  EXPECT_TRUE(EE::Execute<engine::IPointerClickHandler>(
      root, data,
      [](engine::IPointerClickHandler& h, PointerEventData& d) { h.OnPointerClick(d); }));
  EXPECT_EQ(Take(), (std::vector<std::string>{"middle.click", "root.click"}));
}

TEST_F(EventSystemTest, ADragEndsWhereItIsDroppedAndPointersAreTrackedApart) {
  GameObject* source = Box("source", nullptr, {0, 0, 100, 100});
  source->AddComponent<Drags>();
  GameObject* target = Box("target", nullptr, {300, 0, 100, 100});
  target->AddComponent<Drops>();
  GameObject* button = Box("button", nullptr, {600, 0, 100, 100});
  button->AddComponent<Clicks>();

  // Finger 1 drags the source to the target while finger 2 taps the button.
  Down({50, 50}, 1);
  // Both fingers go down in the same frame, and their events are handled in the order they were
  // pushed.
  Down({650, 50}, 2);
  Step();
  // 300 pixels, far over the drag threshold, so this single move both begins the drag and delivers
  // the first "drag".
  Move({350, 50}, 1);
  Up({650, 50}, 2);
  Step();
  // On release the target hears "drop" before the source hears "end", so the source can still
  // finish up after the drop has been handled.
  Up({350, 50}, 1);
  Step();
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"source.init", "button.down", "source.begin", "source.drag",
                                      "button.up", "button.click", "target.drop", "source.end"}));
  // The data of a released pointer can still be read, and each pointer keeps its own press
  // position.
  EXPECT_EQ(eventSystem_->GetPointerEventData(1)->pressPosition, (Vector2{50, 50}));
  EXPECT_EQ(eventSystem_->GetPointerEventData(2)->pressPosition, (Vector2{650, 50}));
  EXPECT_FALSE(eventSystem_->GetPointerEventData(1)->dragging);
}

TEST_F(EventSystemTest, APressSelectsThroughHandlersAndElsewhereDeselects) {
  GameObject* field = Box("field", nullptr, {0, 0, 100, 100});
  auto* selects = field->AddComponent<Selects>();
  auto* clicks = field->AddComponent<Clicks>();
  (void)clicks;
  Box("blank", nullptr, {300, 0, 100, 100});

  eventSystem_->SetSelectedGameObject(field);
  EXPECT_EQ(Take(), (std::vector<std::string>{"field.select"}));
  Input::PushText("hi");
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"field.text:hi"}));

  Click({50, 50});  // on the selected object: the selection stays
  EXPECT_EQ(Take(), (std::vector<std::string>{"field.down", "field.up", "field.click"}));
  // The blank box has no select handler, so pressing it clears the selection instead of moving it.
  Click({350, 50});
  EXPECT_EQ(Take(), (std::vector<std::string>{"field.deselect"}));
  EXPECT_EQ(eventSystem_->currentSelectedGameObject(), nullptr);
  Input::PushText("lost");
  Step();
  EXPECT_TRUE(Take().empty()) << "text goes to the selection only";

  // Selecting from inside a deselect handler is refused and logged.
  eventSystem_->SetSelectedGameObject(field);
  // Switched on only after the object is selected. Clearing the selection below then runs
  // OnDeselect, whose nested request is refused, and the outer call still ends with nothing
  // selected.
  selects->reselect = true;
  eventSystem_->SetSelectedGameObject(nullptr);
  EXPECT_EQ(Take(), (std::vector<std::string>{"field.select", "field.deselect"}));
  EXPECT_EQ(eventSystem_->currentSelectedGameObject(), nullptr);
  ExpectLogged(engine::LogType::Error, "while already selecting an object");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 1);
}

TEST_F(EventSystemTest, TargetsDestroyedOrBlockedMidPressAreSafeAndAThrowingHandlerIsLogged) {
  GameObject* a = Box("a", nullptr, {0, 0, 100, 100});
  a->AddComponent<Clicks>();
  Down({50, 50});
  Step();
  // The object goes away between press and release. The release must find no target, so "a.up" is
  // never logged.
  engine::DestroyImmediate(a);
  Up({50, 50});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.down"}));

  GameObject* b = Box("b", nullptr, {0, 0, 100, 100});
  // Added before the second handler on purpose: the exception from the first must be caught and
  // logged without keeping the click from the other handler on the same object.
  b->AddComponent<Thrower>();
  b->AddComponent<ClickOnly>();
  Click({50, 50});
  EXPECT_EQ(Take(), (std::vector<std::string>{"b.click"}));
  ExpectLogged(engine::LogType::Exception, "click handler failed");
  EXPECT_EQ(log_.Count(engine::LogType::Exception), 1);

  // A group that stops raycasts hides b from the pointer altogether.
  b->AddComponent<engine::CanvasGroup>()->set_blocksRaycasts(false);
  Click({50, 50});
  EXPECT_TRUE(Take().empty());
}

TEST_F(EventSystemTest, DisablingTheEventSystemEndsDragsAndOnlyTheCurrentOneReadsInput) {
  GameObject* a = Box("a", nullptr, {0, 0, 100, 100});
  a->AddComponent<Drags>();
  a->AddComponent<Hover>();
  Down({50, 50});
  // 40 pixels is enough to begin a drag but stays inside the box. No release is pushed, so the
  // drag is still running when the event system is disabled below.
  Move({90, 50});
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.enter", "a.init", "a.begin", "a.drag"}));

  auto* second = GameObject::Create("second")->AddComponent<engine::EventSystem>();
  EXPECT_EQ(engine::EventSystem::current(), eventSystem_) << "the first enabled stays current";
  // Disabling ends the drag and then leaves the hovered object, both within this call. Otherwise
  // the object would never hear the end of what it was told had begun.
  eventSystem_->set_enabled(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.end", "a.exit"}));
  EXPECT_EQ(engine::EventSystem::current(), second);

  // The release was pressed under the first system. The second keeps its own pointer state, so it
  // ignores this event and enters the box afresh before handling the new press.
  Up({90, 50});
  Click({50, 50});  // the second system starts fresh: an up without its down does nothing
  EXPECT_EQ(Take(), (std::vector<std::string>{"a.enter", "a.init"}));
}

// The queue keeps the mouse messages it had and adds scroll, text and keys for the event system.
TEST_F(EventSystemTest, TheInputQueueListsEachFramesEventsInOrder) {
  Input::PushPointerDown({1, 2}, 4);
  Input::PushScroll({3, 4}, {0, 1}, 4);
  Input::PushText("é");
  // Produces no event, which is why five pushes make a list of four.
  Input::PushText("");  // nothing
  Input::PushKey(engine::KeyCode::Backspace);
  Step();
  const auto& events = Input::frameEvents();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, engine::InputEventType::PointerDown);
  EXPECT_EQ(events[0].pointerId, 4);
  EXPECT_EQ(events[1].type, engine::InputEventType::Scroll);
  EXPECT_EQ(events[1].scrollDelta, (Vector2{0, 1}));
  // The character takes more than one byte in UTF-8 but arrives whole, as a single text event.
  EXPECT_EQ(events[2].text, "é");
  EXPECT_EQ(events[3].key, engine::KeyCode::Backspace);
  // Numbers run on across all kinds of event. The text and the key are one apart, so the empty
  // text between them used up no number.
  for (std::size_t i = 1; i < events.size(); ++i)
    EXPECT_EQ(events[i].sequence, events[i - 1].sequence + 1);
  EXPECT_TRUE(Input::mousePressed()) << "the pointer still acts as the mouse";
  EXPECT_EQ(Input::mousePosition(), (engine::Vector3{1, 2, 0})) << "scroll does not move the mouse";
  // The list holds the events of one frame only, so with nothing new pushed it is empty after this
  // step.
  Step();
  EXPECT_TRUE(Input::frameEvents().empty());
}

// Templates carry the event system and the controls with their authored fields and references.
TEST_F(EventSystemTest, TemplatesCarryTheControlsWithTheirFields) {
  // Both sets of types must be registered before instantiating, because the template names its
  // components by type string.
  engine::RegisterUICoreComponents();
  engine::RegisterUIEventComponents();
  // References go by id and may point forward: the scroll view names object 20 before it is
  // listed. The id may belong to a component, like group 2, or to an object, in which case a rect
  // transform field gets that object's rect transform.
  const char* text = R"({"qzTemplate":1,"objects":[{"name":"Panel","id":1,"components":[
      {"type":"RectTransform"},
      {"type":"ToggleGroup","id":2,"m_AllowSwitchOff":false},
      {"type":"ScrollRect","id":3,"m_Content":{"ref":20},"m_Horizontal":false,"m_MovementType":2,
       "m_DecelerationRate":0.5}],
    "children":[
      {"name":"A","id":10,"components":[{"type":"RectTransform"},
        {"type":"Toggle","m_Group":{"ref":2},"m_IsOn":true,"m_Interactable":false,
         "m_Colors":{"pressedColor":[1,0,0,1]}}]},
      {"name":"B","id":11,"components":[{"type":"RectTransform"},{"type":"Toggle","m_Group":{"ref":2},"m_IsOn":true}]},
      {"name":"Content","id":20,"components":[{"type":"RectTransform"}]},
      {"name":"Field","id":30,"components":[{"type":"RectTransform"},{"type":"InputField","m_CharacterLimit":3,"m_Text":"abcdef"}]},
      {"name":"Slider","id":40,"components":[{"type":"RectTransform"},{"type":"Slider","m_MaxValue":10,"m_WholeNumbers":true,"m_Value":7.6}]},
      {"name":"ES","id":50,"components":[{"type":"EventSystem","m_DragThreshold":25}]}]}]})";
  std::string error;
  auto data = engine::ParseTemplate(text, error);
  ASSERT_TRUE(data) << error;
  std::vector<GameObject*> roots = engine::InstantiateAll(*data, canvasObject_->transform());
  ASSERT_EQ(roots.size(), 1u);
  // Both toggles are written as on, which their group does not allow. One frame runs before the
  // values are read.
  Step();
  engine::Transform* panel = roots[0]->transform();
  auto* group = panel->gameObject()->GetComponent<engine::ToggleGroup>();
  auto* a = panel->Find("A")->gameObject()->GetComponent<engine::Toggle>();
  auto* b = panel->Find("B")->gameObject()->GetComponent<engine::Toggle>();
  ASSERT_TRUE(group && a && b);
  EXPECT_EQ(a->group(), group);
  // Checks that exactly one of the two is on, without saying which, so the order in which they
  // join the group is left open.
  EXPECT_TRUE(a->isOn() != b->isOn()) << "the group settled to one on";
  EXPECT_FALSE(a->interactable());
  EXPECT_EQ(a->colors().pressedColor, (engine::Color{1, 0, 0, 1}));
  auto* scroll = panel->gameObject()->GetComponent<engine::ScrollRect>();
  EXPECT_EQ(scroll->content(), engine::RectTransform::Of(panel->Find("Content")));
  // The enum is stored as a number in the template; 2 is Clamped.
  EXPECT_EQ(scroll->movementType(), engine::ScrollRect::MovementType::Clamped);
  EXPECT_FLOAT_EQ(scroll->decelerationRate(), 0.5f);
  EXPECT_FALSE(scroll->horizontal());
  // The character limit of 3 applies to text loaded from the template too, so "abcdef" is cut to
  // its first three characters.
  EXPECT_EQ(panel->Find("Field")->gameObject()->GetComponent<engine::InputField>()->text(), "abc");
  // Whole numbers are on, so 7.6 is rounded to 8 and not cut down to 7. The maximum of 10 leaves
  // room for it.
  EXPECT_EQ(panel->Find("Slider")->gameObject()->GetComponent<engine::Slider>()->value(), 8);
  EXPECT_EQ(
      panel->Find("ES")->gameObject()->GetComponent<engine::EventSystem>()->pixelDragThreshold(),
      25);
}
