// UIList (the simple recycling list) and its data objects, frame-stepped: a 400 x 400 viewport
// with items of 400 x 100 shows 5 windows (4 rows in view plus one).
#include <string>
#include <tuple>
#include <vector>

#include "QZFramework/core/Game.h"
#include "QZUIFramework/lists/ListItem.h"
#include "QZUIFramework/lists/ListTestFixture.h"
#include "QZUIFramework/lists/UIList.h"
#include "QZUIFramework/windows/WndBase.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"

namespace {

using QZ::Framework::ListItemArray;
using QZ::Framework::ListItemBase;
using QZ::Framework::ListItemListener;
using QZ::Framework::UIList;
using QZ::Framework::WndBase;
using QZ::Framework::WndPool;

// One call of the fill callback. The window id it also receives is dropped, since the tests look
// windows up by item.
struct Fill {
  int index;
  bool refresh;
};

// The defaults describe one column of 400 x 100 rows; each test changes just what it needs.
// Clearing viewport or content leaves that object out of the hierarchy.
struct Layout {
  engine::Vector2 item{400, 100};
  int intervalX = 0, intervalY = 0;
  bool horizontal = false, vertical = true;
  bool viewport = true, content = true;
};

// Builds a UIList under an engine ScrollRect and records its fills. The inherited list_ and data_
// stay null here, so base helpers that go through them, such as AddItems or Range, cannot be used;
// content_ is shared, so y() can.
class SimpleListTest : public qztest::ListTest {
 protected:
  UIList* Make(const Layout& layout = {}) {
    engine::GameObject* go = Box("List", nullptr, {100, 100, 400, 400});
    go->SetActive(false);  // the authored fields are in place before Awake, as from a template
    auto* scroll = go->AddComponent<engine::ScrollRect>();
    scroll->set_horizontal(layout.horizontal);
    scroll->set_vertical(layout.vertical);
    // Without this the scroll rect could pull the content back from the positions that the tests
    // set by hand, such as the one far past the end.
    scroll->m_MovementType = engine::ScrollRect::MovementType::Unrestricted;
    if (layout.viewport) {
      engine::GameObject* viewport = Box("Viewport", go, {0, 0, 400, 400}, false);
      scroll->m_Viewport = engine::RectTransform::Of(viewport);
      if (layout.content) {
        engine::GameObject* content = Box("Content", viewport, {0, 400, 400, 0}, false);
        auto* rt = engine::RectTransform::Of(content);
        rt->set_anchorMin({0, 1});
        rt->set_anchorMax({0, 1});
        rt->set_pivot({0, 1});
        rt->set_anchoredPosition({0, 0});
        scroll->m_Content = rt;
        // Set only when content is made. After a layout without it, content_ still points at the
        // content of an earlier Make in the same test.
        content_ = rt;
      }
    }
    list = go->AddComponent<UIList>();
    list->itemTemplate = ItemTemplate("Item", layout.item);
    list->intervalX = layout.intervalX;
    list->intervalY = layout.intervalY;
    go->SetActive(true);
    return list;
  }
  // The list asks for the count through a function that reads amount, so a test sets amount first
  // and then announces the change through data->listener. Announcing first would let the list work
  // with the old count.
  void Bind(int count) {
    amount = count;
    data = list->Init([this] { return amount; },
                      [this](int index, int, bool refresh) { fills.push_back({index, refresh}); });
  }
  WndBase* Wnd(int index) const { return WndPool::Get(list->WindowOf(index)); }
  std::string NameOf(int index) const {
    WndBase* wnd = Wnd(index);
    return wnd ? wnd->gameObject()->name() : "(none)";
  }
  // False both when the item has no window and when its window is there but hidden.
  bool Shown(int index) const {
    WndBase* wnd = Wnd(index);
    return wnd && wnd->states().show;
  }
  // A positive distance moves the content up, so 150 scrolls one and a half rows down the list.
  void ScrollTo(float distance) {
    content_->set_anchoredPosition({0, distance});
    Step();  // the scroll rect reports the move in its LateUpdate
  }
  std::vector<int> Indices() const {
    std::vector<int> out;
    for (const Fill& f : fills) out.push_back(f.index);
    return out;
  }

  UIList* list = nullptr;
  std::shared_ptr<ListItemBase> data;
  int amount = 0;
  std::vector<Fill> fills;
};

TEST_F(SimpleListTest, WindowSetFromTheViewportAndItemSize) {
  struct Case {
    const char* what;
    Layout layout;
    int perRow, perColumn;
  };
  // The counts agree with (400 - item) / pitch + 1, rounded down and at least 1, plus one more
  // line along the scroll direction. With gaps the pitch is 200 x 150: 1 + 1 = 2 across and 2 + 1
  // + 1 = 4 down. A zero pitch taken as 1 gives 400 + 1 = 401 across and 402 down.
  const Case cases[] = {
      {"one column of rows", {}, 1, 5},
      {"gaps", {{100, 100}, 100, 50, false, true}, 2, 4},
      {"item wider than the viewport: still one per row", {{500, 100}}, 1, 5},
      {"horizontal", {{100, 400}, 0, 0, true, false}, 5, 1},
      {"horizontal, item taller than the viewport", {{100, 500}, 0, 0, true, false}, 5, 1},
      {"zero pitch divides by 1", {{0, 0}}, 401, 402},
  };
  for (const Case& c : cases) {
    Make(c.layout);
    ASSERT_TRUE(list->ready()) << c.what;
    EXPECT_EQ(list->countPerRow(), c.perRow) << c.what;
    EXPECT_EQ(list->countPerColumn(), c.perColumn) << c.what;
    EXPECT_EQ(list->showCount(), c.perRow * c.perColumn) << c.what;
  }
}

TEST_F(SimpleListTest, SetUpFailuresLeaveTheListInert) {
  Layout both;
  // Vertical is still on by default, so both directions are set and the list has to settle on
  // vertical.
  both.horizontal = true;
  Make(both);
  EXPECT_TRUE(list->vertical());

  Layout noViewport;
  noViewport.viewport = false;
  // The error has to be expected before Make, because the list sets itself up when Make activates
  // its object.
  ExpectLogged(engine::LogType::Error, "Viewport is missing");
  Make(noViewport);
  EXPECT_FALSE(list->ready());
  Layout noContent;
  noContent.content = false;
  ExpectLogged(engine::LogType::Error, "Viewport/Content is missing");
  Make(noContent);
  EXPECT_FALSE(list->ready());
  // Binding an inert list returns no data object and asks for no fills.
  Bind(3);
  EXPECT_EQ(data, nullptr);
  EXPECT_TRUE(fills.empty());
}

TEST_F(SimpleListTest, BindFillsTheShownItemsAndScrollingOneLineRenamesTheFirstWindow) {
  Make();
  Bind(20);
  EXPECT_EQ(Indices(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list->createdCount(), 5);
  EXPECT_EQ(content_->sizeDelta().y, 2000);
  // The handle is kept to prove below that item 5 reuses this very window instead of a new one.
  const auto first = list->WindowOf(0);
  EXPECT_EQ(NameOf(0), "listitem0");

  fills.clear();
  // At 150 the first row in view is 1, so the five windows must cover items 1 to 5. Items 1 to 4
  // keep their windows and only item 5 is filled, in the window that item 0 gave up.
  ScrollTo(150);
  EXPECT_EQ(list->oldBegin(), 1);
  EXPECT_EQ(Indices(), (std::vector<int>{5}));
  EXPECT_EQ(list->WindowOf(5), first);
  EXPECT_EQ(NameOf(5), "listitem5");
  EXPECT_EQ(WndPool::Get(first)->rectTransform()->anchoredPosition().y, -500);
  EXPECT_TRUE(list->WindowOf(0).IsNull());

  fills.clear();
  // Scrolling back undoes the move: the same window returns to item 0, and no sixth window is
  // made.
  ScrollTo(0);
  EXPECT_EQ(Indices(), (std::vector<int>{0}));
  EXPECT_EQ(list->WindowOf(0), first);
  EXPECT_EQ(list->createdCount(), 5);
}

// A horizontal list of 100 x 400 items: 5 columns of one; scrolling left by one and a half
// columns moves the first window to index 5, one pitch right of index 4.
TEST_F(SimpleListTest, HorizontalListScrollsByColumns) {
  Layout layout;
  layout.item = {100, 400};
  layout.intervalX = 10;
  layout.horizontal = true;
  layout.vertical = false;
  Make(layout);
  Bind(20);
  // The pitch is 100 + 10 = 110, and 20 x 110 = 2200 counts the gap after the last item too.
  EXPECT_EQ(content_->sizeDelta().x, 2200);
  const auto first = list->WindowOf(0);
  fills.clear();
  // One and a half pitches, 1.5 x 110 = 165. Column 1 is then the first in view, and item 5 lands
  // at 5 x 110 = 550.
  content_->set_anchoredPosition({-165, 0});
  Step();
  EXPECT_EQ(Indices(), (std::vector<int>{5}));
  EXPECT_EQ(list->WindowOf(5), first);
  EXPECT_EQ(NameOf(5), "listitem5");
  EXPECT_EQ(WndPool::Get(first)->rectTransform()->anchoredPosition().x, 550);
  fills.clear();
  content_->set_anchoredPosition({-1e6f, 0});  // far past the end: clamped to the last columns
  Step();
  // A long jump may refill each of the five windows once, but must not fill the items passed on
  // the way.
  EXPECT_LE(fills.size(), 5u);
  EXPECT_FALSE(list->WindowOf(19).IsNull());
  EXPECT_TRUE(Shown(19));
}

TEST_F(SimpleListTest, FewerItemsThanWindowsDoNotScroll) {
  Make();
  Bind(3);
  EXPECT_EQ(list->createdCount(), 3);
  fills.clear();
  // Three items are 300 tall in a view of 400 and have fewer windows than the five the view could
  // use, so there is nothing to recycle even when the content is moved.
  ScrollTo(150);
  EXPECT_TRUE(fills.empty());
  EXPECT_EQ(list->oldBegin(), 0);
}

TEST_F(SimpleListTest, DeletedLastItemStaysHiddenThroughRefreshes) {
  Make();
  Bind(3);
  list->SetRefreshInterval(1);
  // The count drops before the deletion is announced, and the announced index 2 is the one the
  // item had before it went.
  amount = 2;
  data->listener->onDataDelete(2);
  EXPECT_FALSE(Shown(2));
  // Drops the fills from binding and deletion, so that only the timed refreshes are counted: two
  // in 2.05 s, with items 0 and 1 each time.
  fills.clear();
  StepSeconds(2.05f);
  EXPECT_FALSE(Shown(2));
  for (const Fill& f : fills) EXPECT_LT(f.index, 2) << "a ghost item was filled";
  EXPECT_EQ(fills.size(), 4u);  // two refreshes of two items: the interval is subtracted
  for (const Fill& f : fills) EXPECT_TRUE(f.refresh);
}

TEST_F(SimpleListTest, InsertionReachingExactlyTheShownCountMakesTheLastWindow) {
  Make();
  Bind(4);
  // Five is just the number of windows the view can use, so the insertion must create the fifth
  // window and not only shift data through the four that exist. Item 0 lies before the insertion
  // and is not filled again.
  amount = 5;
  fills.clear();
  data->listener->onDataInsert(1);
  ASSERT_FALSE(list->WindowOf(4).IsNull());
  EXPECT_TRUE(Shown(4));
  EXPECT_EQ(NameOf(4), "listitem4");
  EXPECT_EQ(Indices(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SimpleListTest, ChangesAndDeleteAll) {
  Make();
  Bind(8);
  fills.clear();
  data->listener->onDataChange(2);
  data->listener->onDataChange(7);  // not shown
  EXPECT_EQ(Indices(), (std::vector<int>{2}));
  // With 8 items, 300 down shows items 3 to 7. Starting from there proves that deleting everything
  // resets the first index and the content position, and not just the windows.
  ScrollTo(300);
  amount = 0;
  data->listener->onDataDeleteAll();
  EXPECT_EQ(list->oldBegin(), 0);
  EXPECT_EQ(content_->anchoredPosition().y, 0);
  EXPECT_EQ(content_->sizeDelta().y, 0);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(Shown(i)) << i;
}

TEST_F(SimpleListTest, UniqueCheckGroupJoinsTheFirstToggleOfEachItem) {
  Make();
  list->SetUniqueCheckGroup();
  Bind(2);
  auto* group = list->gameObject()->GetComponent<engine::ToggleGroup>();
  ASSERT_NE(group, nullptr);
  // The toggle is added after item 1 was filled, so it has no group yet. The change below fills
  // the item again, and that is when it joins.
  auto* toggle = Wnd(1)->gameObject()->AddComponent<engine::Toggle>();
  EXPECT_EQ(toggle->group(), nullptr);
  data->listener->onDataChange(1);
  EXPECT_EQ(toggle->group(), group);
}

TEST_F(SimpleListTest, DestroyCallsTheListenersCallbackUnlessQuitting) {
  for (bool quitting : {false, true}) {
    Make();
    Bind(2);
    int called = 0;
    data->listener->SetOnDestroy([&called] { ++called; });
    // The flag is global state. It has to hold through the Step in which the destruction is
    // carried out, and is cleared right after so that it does not reach the next pass or other
    // tests.
    QZ::Framework::Game::set_quitting(quitting);
    engine::Destroy(list->gameObject());
    Step();
    QZ::Framework::Game::set_quitting(false);
    EXPECT_EQ(called, quitting ? 0 : 1) << "quitting " << quitting;
  }
}

TEST(ListItemData, AmountAndArrayAnnouncements) {
  ListItemBase base;
  EXPECT_EQ(base.amount(), 0);
  base._amount = [] { return 7; };
  EXPECT_EQ(base.amount(), 7);

  ListItemArray<std::string> items;
  std::vector<std::string> said;
  items.listener->OnDataAdd = [&](int i) { said.push_back("add " + std::to_string(i)); };
  items.listener->OnDataInsert = [&](int i) { said.push_back("insert " + std::to_string(i)); };
  items.listener->OnDataChange = [&](int i) { said.push_back("change " + std::to_string(i)); };
  items.listener->OnDataDelete = [&](int i) { said.push_back("delete " + std::to_string(i)); };
  // The contents go from a, c to a, b, c, then a, b, C and finally b, C. An addition announces the
  // index of the new last item; a deletion announces the index the item had.
  items.AddItemData("a");
  items.AddItemData("c");
  items.InsertItemData(1, "b");
  items.ChangeItemData(2, "C");
  items.DeleteItemData(0);
  EXPECT_EQ(said, (std::vector<std::string>{"add 0", "add 1", "insert 1", "change 2", "delete 0"}));
  EXPECT_EQ(items.amount(), 2);
  EXPECT_EQ(items.GetItemData(1), "C");
}

// The engine fixture is needed here because refused calls log errors, which ExpectLogged has to
// catch.
class ListItemArrayRefusals : public qztest::EngineTest {};

TEST_F(ListItemArrayRefusals, OutOfRangeChangesNothingAndAnnouncesNothing) {
  ListItemArray<int> items;
  int announced = 0;
  items.listener->OnDataChange = [&](int) { ++announced; };
  items.listener->OnDataDelete = [&](int) { ++announced; };
  items.listener->OnDataInsert = [&](int) { ++announced; };
  items.AddItemData(1);
  // With one item, index 1 is already out of range for change, delete and get, but an insertion
  // there would append, so insert is tried with 2. Index 1 is thus refused three times, -1 twice
  // and 2 once.
  const std::vector<std::tuple<const char*, int>> cases = {
      {"change", 1}, {"change", -1}, {"delete", 1}, {"insert", 2}, {"insert", -1}, {"get", 1}};
  ExpectLogged(engine::LogType::Error, "ListItemArray index out of range: 1", 3);
  ExpectLogged(engine::LogType::Error, "ListItemArray index out of range: -1", 2);
  ExpectLogged(engine::LogType::Error, "ListItemArray index out of range: 2", 1);
  for (const auto& [op, index] : cases) {
    const std::string what = op;
    if (what == "change") items.ChangeItemData(index, 9);
    if (what == "delete") items.DeleteItemData(index);
    if (what == "insert") items.InsertItemData(index, 9);
    if (what == "get") {
      // A refused read still returns a value, the element type's default, which is 0 for int.
      EXPECT_EQ(items.GetItemData(index), 0);
    }
  }
  EXPECT_EQ(announced, 0);
  EXPECT_EQ(items.amount(), 1);
  EXPECT_EQ(items.GetItemData(0), 1);
}

TEST_F(ListItemArrayRefusals, OnDestroySkippedWhileQuittingAndDroppedEitherWay) {
  for (bool quitting : {false, true}) {
    ListItemListener listener;
    int called = 0;
    listener.SetOnDestroy([&called] { ++called; });
    QZ::Framework::Game::set_quitting(quitting);
    listener.OnDestroy();
    QZ::Framework::Game::set_quitting(false);
    // The second call comes with quitting off, so a callback that had only been skipped and not
    // dropped would run now, giving 1 instead of 0; after a normal first call it would give 2.
    listener.OnDestroy();
    EXPECT_EQ(called, quitting ? 0 : 1);
  }
}

}  // namespace
