// The content controllers, the window pool and the proxy, frame by frame: which items have windows,
// what those windows show after insertions and removals, the grid's slides, focus clamping, the
// static list's placeholders, the unsupported operations, and the pool across a list's life.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ListTestFixture.h"
#include "QZFramework/core/Game.h"
#include "QZUIFramework/lists/DynamicSizeContentController.h"
#include "QZUIFramework/lists/GridAnimation.h"
#include "QZUIFramework/lists/GridContainer.h"
#include "QZUIFramework/lists/UIScrollListAllocator.h"
#include "QZUIFramework/lists/UIScrollListProxy.h"
#include "QZUIFramework/windows/WndPool.h"
#include "engine/core/Time.h"

using namespace QZ::Framework;
using engine::LogType;
using engine::Vector2;

namespace {
// At this step a slide of 0.3 s takes 18 frames, and the waits of 0.5 s outlast it.
constexpr float kDt = 1.0f / 60;

// Each test builds a grid, dynamic or static list, changes its items, steps some frames and
// compares the windows with the model. model_ holds a data id per index and shownData_ the id last
// shown by each window, so a window left on the wrong item is noticed. Calls made straight on the
// proxy do not touch model_, and a test that makes them has to keep it in step itself.
class ControllersTest : public qztest::ListTest {
 protected:
  // A dynamic list whose item k is heights_[data id] tall (set by calcSize).
  void MakeDynamic() {
    MakeList([](Data& d) { d.m_IsLayoutElementSizeFixed = false; });
    list_->proxy()->SetCalcSize([this](int index, int wnd) {
      // The height goes with the data id, not the index, so an item keeps its height when
      // insertions or removals move it. Ids past the end of heights_ get 100.
      const int dataId = model_[index];
      const float h = dataId < static_cast<int>(heights_.size()) ? heights_[dataId] : 100;
      WndPool::Get(wnd)->rectTransform()->set_sizeDelta({400, h});
    });
  }
  void MakeStatic() {
    MakeList([](Data& d) { d.m_IsStatic = true; });
  }
  // Read each time a size is asked for, so it must be filled before the items are laid out.
  std::vector<float> heights_;
};

TEST_F(ControllersTest, TheGridGivesWindowsToTheVisibleRowsPlusTwo) {
  MakeGrid();
  AddItems(100);
  Step(1, kDt);
  EXPECT_EQ(Range(), std::make_pair(0, 5)) << "rows 0-3 visible, plus the next rows";
  EXPECT_EQ(shows_, (std::vector<int>{0, 1, 2, 3, 4}));
  // Rows are 100 tall and y grows upwards, so item 3 sits at -300. Object names count from one,
  // hence "Item#4".
  EXPECT_EQ(WndRect(3)->anchoredPosition().y, -300);
  EXPECT_EQ(WndRect(3)->gameObject()->name(), "Item#4");
  EXPECT_EQ(content_->sizeDelta(), Vector2(400, 10000));
  // Scrolled to the end: the range is computed as if the view ended at the content end.
  ScrollToTop(99, 0);
  Step(2, kDt);
  // Item 99 starts at 9900, but the content is 10000 tall and the view 400, so scrolling stops at
  // 9600.
  EXPECT_NEAR(y(), 9600, 1e-3) << "bounded at the end";
  EXPECT_EQ(Range().second, 100);
  ExpectWindowsShowTheirItems();
}

TEST_F(ControllersTest, GridInsertsInFrontSlideWindowsAndARetargetStartsFromTheEasedPoint) {
  MakeGrid();
  AddItems(100);
  ScrollToTop(10, 0);
  Step(2, kDt);
  const int wnd = list_->GetWndBase(12);
  engine::RectTransform* rt = WndRect(12);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(rt->anchoredPosition().y, -1200);
  Insert(0);  // item 12 becomes 13: its window slides one slot further over 0.3 s
  Step(1, kDt);
  ASSERT_EQ(list_->GetWndBase(13), wnd) << "the window went with its item";
  // The slide is linear in time: one frame is 1/18 of it, about -1205.6, and nine frames are half
  // of it, -1250.
  float t = kDt / 0.3f;
  EXPECT_NEAR(rt->anchoredPosition().y, -1200 - 100 * t, 1e-3);
  Step(8, kDt);
  t += 8 * kDt / 0.3f;
  EXPECT_NEAR(rt->anchoredPosition().y, -1200 - 100 * t, 1e-3);
  // A new target mid-slide: the slide starts again from sin(t pi/2) between start and target.
  Insert(0);
  Step(1, kDt);
  ASSERT_EQ(list_->GetWndBase(14), wnd);
  // With t at 0.5, k is sin(pi/4), about 0.707, so the new slide starts near -1270.7, not at the
  // -1250 last seen. One frame of 1/18 towards -1400 then gives about -1277.9.
  const float k = std::sin(t * 3.14159265f / 2);
  const float src = -1200 * (1 - k) + -1300 * k;
  const float t2 = kDt / 0.3f;
  EXPECT_NEAR(rt->anchoredPosition().y, src * (1 - t2) + -1400 * t2, 1e-2);
  StepSeconds(0.5f, kDt);
  EXPECT_EQ(rt->anchoredPosition().y, -1400);
  ExpectWindowsShowTheirItems();
}

TEST_F(ControllersTest, InsertionsAndRemovalsInFrontOfAndInsideTheSpanKeepEveryWindowOnItsItem) {
  struct Op {
    const char* name;
    bool insert;
    int index;
  };
  // Item 20 is scrolled to the top and about four rows are in view, so indices 2 and 3 lie before
  // the span, 21 and 22 in it, and 60 and 70 well behind it.
  const Op ops[] = {
      {"insert in front", true, 2},
      {"insert inside", true, 21},
      {"insert behind", true, 60},
      {"remove in front", false, 3},
      {"remove inside", false, 22},
      {"remove behind", false, 70},
      {"remove the first visible", false, 20},
  };
  for (const bool dynamic : {false, true}) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(dynamic ? "dynamic: " : "grid: ") + op.name);
      model_.clear();
      shownData_.clear();
      if (dynamic) {
        heights_.assign(200, 100);
        for (int i = 0; i < 200; i += 3) heights_[i] = 150;
        MakeDynamic();
      } else {
        MakeGrid();
      }
      AddItems(100);
      ScrollToTop(20, 0);
      Step(2, kDt);
      ExpectWindowsShowTheirItems();
      if (op.insert) Insert(op.index);
      else RemoveAt(op.index);
      Step(1, kDt);
      // Checked while windows may still be sliding and again after the slides have ended, since a
      // window must show its own item at both times.
      ExpectWindowsShowTheirItems();
      StepSeconds(0.5f, kDt);
      ExpectWindowsShowTheirItems();
      engine::DestroyImmediate(list_->gameObject());
      Step(1, kDt);
    }
  }
}

TEST_F(ControllersTest, DynamicSpansFollowTheScrollAndTheirEdges) {
  // Row starts 0, 50, 250, 250, 250, 370; the content is 450 tall.
  heights_ = {50, 200, 0, 0, 120, 80};
  struct Case {
    const char* name;
    int items;
    float scroll;
    std::pair<int, int> span;
  };
  // At scroll 60 the first row starting at or after it is row 2 (250); one step back gives 1, the
  // row still partly in view. The end is the first row starting at 460 or later; there is none, so
  // it is 6. At 380 no row starts late enough, which leaves the last item, {5, 6}.
  const Case cases[] = {
      {"no items", 0, 0, {0, 0}},
      {"content shorter than the viewport shows all", 3, 0, {0, 3}},
      {"the partly visible row before and the rows in view", 6, 60, {1, 6}},
      {"zero-height rows at the scroll offset", 6, 250, {1, 6}},
      {"every row starts before the offset: the last item", 6, 380, {5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.clear();
    // Heights are looked up by data id, so the ids must start from 0 again or a later case would
    // get other row heights.
    nextData_ = 0;
    MakeDynamic();
    AddItems(c.items);
    Step(1, kDt);
    auto* controller = static_cast<ScrollList::DynamicSizeContentController*>(list_->controller());
    // Set directly and read back without a step, so that offsets beyond the normal scroll range,
    // 450 - 400 = 50 here, reach the calculation unbounded.
    content_->set_anchoredPosition({0, c.scroll});
    EXPECT_EQ(controller->CalcVisibleSpan(), c.span);
    engine::DestroyImmediate(list_->gameObject());
  }
}

TEST_F(ControllersTest, TheDynamicSpanSearchFindsWhatAWalkOverTheRowsFinds) {
  heights_.resize(300);
  unsigned seed = 7;
  for (float& h : heights_) {
    // A fixed seed gives the same rows in each run, and the unsigned arithmetic wraps by
    // definition. The upper bits are used because the low bits of such a generator repeat quickly.
    seed = seed * 1103515245u + 12345u;
    h = static_cast<float>((seed >> 16) % 4) * 40;  // 0, 40, 80 or 120: many zero-height rows
  }
  MakeDynamic();
  AddItems(300);
  Step(1, kDt);
  auto* controller = static_cast<ScrollList::DynamicSizeContentController*>(list_->controller());
  // The walk: row starts g = 0, 1, ... while start < f, then while start < f + V.
  std::vector<float> starts;
  float y = 0;
  for (int i = 0; i < 300; ++i) starts.push_back(y), y += heights_[i];
  // 17 shares no factor with 40, so the offsets fall between row edges as well as on multiples of
  // 40, such as 680.
  for (float f = 0; f < y; f += 17) {
    content_->set_anchoredPosition({0, f});
    int g = 0;
    while (g < 300 && starts[g] < f) ++g;
    // The answer when every row starts before the offset: just the last item.
    std::pair<int, int> walk{299, 300};
    if (g < 300) {
      // One row back, because the row before the first start at or after f may still reach into
      // view. The max keeps offset 0 from giving -1.
      const int start = std::max(0, g - 1);
      while (g < 300 && starts[g] < f + 400) ++g;
      walk = {start, g};
    }
    ASSERT_EQ(controller->CalcVisibleSpan(), walk) << "at " << f;
  }
}

TEST_F(ControllersTest, FocusIndexIsClampedToTheItems) {
  MakeGrid();
  AddItems(30);
  Step(1, kDt);
  struct Case {
    float scroll;
    Vector2 pivot;
    int expected;
  };
  const Case cases[] = {
      {0, {0.5f, 1}, 0},       // the top edge: before the first item's end
      {0, {0.5f, 0.5f}, 2},    // the viewport's centre at logic 200
      {550, {0.5f, 0.5f}, 7},  // 550 + 200 = 750
      {2600, {0.5f, 0}, 29},   // beyond the last item
  };
  // The focus point is the scroll plus the part of the 400 tall view above the pivot, divided by
  // 100. For the last case 2600 + 400 = 3000 would be item 30, so it is clamped to 29.
  for (const Case& c : cases) {
    content_->set_anchoredPosition({0, c.scroll});
    EXPECT_EQ(list_->GetFocusIndex(c.pivot), c.expected) << c.scroll;
  }
}

TEST_F(ControllersTest, UnsupportedOperationsRaiseWithTheirLabels) {
  using Call = std::function<void(UIScrollListProxy&)>;
  struct Case {
    int kind;  // 0 grid, 1 dynamic, 2 static
    const char* label;
    Call call;
  };
  const Case cases[] = {
      {0, "添加空元素", [](UIScrollListProxy& p) { p.AddEmpty(1); }},
      {0, "插入空元素", [](UIScrollListProxy& p) { p.InsertEmpty(0); }},
      {0, "设置空元素", [](UIScrollListProxy& p) { p.SetEmptyAt(0); }},
      {0, "将所有元素置空", [](UIScrollListProxy& p) { p.SetAllEmpty(); }},
      {0, "指定预制件并更换元素", [](UIScrollListProxy& p) { p.ChangeAt(0, 0); }},
      {1, "添加空元素", [](UIScrollListProxy& p) { p.AddEmpty(1); }},
      {1, "将所有元素置空", [](UIScrollListProxy& p) { p.SetAllEmpty(); }},
      {2, "将所有元素置空", [](UIScrollListProxy& p) { p.SetAllEmpty(); }},
      {2, "指定预制件并更换元素", [](UIScrollListProxy& p) { p.ChangeAt(0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.kind == 0) MakeGrid();
    else if (c.kind == 1) MakeDynamic();
    else MakeStatic();
    try {
      c.call(*list_->proxy());
      ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
      // The text is compared because the type is not enough: std::out_of_range is a
      // std::logic_error too, and a bad index would be caught here as well.
      EXPECT_EQ(std::string(e.what()), std::string("当前列表类型不支持") + c.label);
    }
    if (c.kind != 0) {
      EXPECT_THROW(list_->GetFocusIndex({0.5f, 0.5f}), std::logic_error);
    }
    engine::DestroyImmediate(list_->gameObject());
  }
  // A template index outside the templates fails at the proxy call; a bad grid Insert is ignored.
  MakeGrid();
  EXPECT_THROW(list_->proxy()->Add(1), std::out_of_range);
  EXPECT_THROW(list_->proxy()->Insert(0, -1), std::out_of_range);
  list_->proxy()->Insert(5, 0);
  Step(1, kDt);
  // The two throwing calls must not have left an item behind either.
  EXPECT_EQ(list_->controller()->count(), 0);
  EXPECT_THROW(UIScrollListProxy(), std::logic_error);
}

TEST_F(ControllersTest, StaticListsHoldPlaceholdersUntilChanged) {
  MakeStatic();
  AddItems(2);
  list_->proxy()->AddEmpty(3);
  Step(1, kDt);
  EXPECT_EQ(shows_, (std::vector<int>{0, 1}));
  EXPECT_EQ(list_->GetWndBase(3), -1) << "a placeholder has no window";
  // AddEmpty went straight to the proxy, so the model still has two entries. It needs an entry for
  // index 3 before ChangeAt(3) shows that item.
  model_.resize(5, -1);
  list_->proxy()->ChangeAt(3);
  EXPECT_NE(list_->GetWndBase(3), -1);
  EXPECT_EQ(WndRect(3)->anchoredPosition().y, -300);
  // Emptying a slot gives up its window but keeps the slot, so no other item moves and no layout
  // is due.
  list_->proxy()->SetEmptyAt(0);
  EXPECT_EQ(list_->GetWndBase(0), -1);
  EXPECT_FALSE(list_->controller()->dirty()) << "no re-layout";
  // The five items have indices 0 to 4; the message counts from one and so names index 5 as 6.
  ExpectLogged(LogType::Error, "6(lua) out of Range");
  EXPECT_EQ(list_->GetWndBase(5), -1);
  // An insertion moves the windows behind it to their new slots.
  list_->proxy()->Insert(0, 0);
  Step(1, kDt);
  // The item changed at index 3 is now at 4, so its window moves from -300 to -400.
  EXPECT_EQ(WndRect(4)->anchoredPosition().y, -400);
  EXPECT_EQ(WndRect(4)->gameObject()->name(), "Item#5");
}

TEST_F(ControllersTest, AWindowFreedAndTakenAgainInOneFrameStaysActive) {
  MakeGrid();
  UIScrollListAllocator& pool = *list_->wndAllocator();
  const RAID a = pool.New(0);
  const RAID b = pool.New(0);
  pool.Free(a);
  EXPECT_EQ(pool.New(0), a) << "last given back, first taken again";
  pool.Free(b);
  // Idle windows are switched off by the step, not by Free, so a window taken again before it is
  // never switched off.
  Step(1, kDt);
  EXPECT_TRUE(WndPool::Get(a)->gameObject()->activeSelf());
  EXPECT_FALSE(WndPool::Get(b)->gameObject()->activeSelf()) << "idle windows go inactive";
  EXPECT_EQ(pool.GetPrefabIndex(a), 0);
  EXPECT_EQ(pool.GetPrefabIndex(RAID(12345)), -1);
  ExpectLogged(LogType::Error, "Free wnd error: wnd is not belong to any prefab pool");
  pool.Free(RAID(12345));
  pool.Free(b);  // a second give-back is ignored
  // Only b is idle, and it is listed once. Listed twice, it could be handed to two items at the
  // same time.
  EXPECT_EQ(pool.idleCount(0), 1);
}

TEST_F(ControllersTest, DestroyingAListFreesItsWindowsOnceAndQuittingSkipsTheCallback) {
  struct Case {
    bool quitting;
    bool removeAllInCallback;
  };
  for (const Case c : {Case{false, false}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(std::to_string(c.quitting) + std::to_string(c.removeAllInCallback));
    Game::set_quitting(c.quitting);
    MakeGrid();
    AddItems(20);
    Step(1, kDt);
    std::vector<int> ids;
    // Five windows exist for the first items, and their ids must be noted now because the list
    // cannot be asked after it is destroyed.
    for (int k = 0; k < 5; ++k) ids.push_back(list_->GetWndBase(k));
    int calls = 0;
    UIScrollListProxy* proxy = list_->proxy();
    proxy->SetOnDestroy([&] {
      ++calls;
      // Removing all items from inside the destroy callback gives the windows back while the list
      // is going away, and they must still be freed only once.
      if (c.removeAllInCallback) proxy->RemoveAll();
    });
    const int freeBefore = WndPool::freeCount();
    engine::DestroyImmediate(list_->gameObject());
    // Quitting skips the callback, but the windows are freed all the same.
    EXPECT_EQ(calls, c.quitting ? 0 : 1);
    for (int id : ids) EXPECT_EQ(WndPool::Get(id), nullptr) << "window " << id << " freed";
    EXPECT_EQ(WndPool::freeCount() - freeBefore, 5) << "each window freed once";
    // The flag is global, so leaving it set would change how later tests tear down their lists.
    Game::set_quitting(false);
  }
}

TEST_F(ControllersTest, AppearanceAnimationsAreQueuedThroughTheSeamAndSkipMissingClips) {
  // The row functions capture nothing, so what they record has to be static. It is set afresh here
  // because statics outlive one run of the test.
  static std::vector<std::string> calls;
  static bool hasClip;
  hasClip = true;
  calls.clear();
  ScrollList::GridAnimationRows rows;
  rows.hasClip = [](int32_t, int32_t, std::string_view, std::string_view) { return hasClip; };
  rows.sampleAt = [](int32_t wnd, int32_t, std::string_view, std::string_view, float) {
    calls.push_back("sampleAt " + std::to_string(wnd));
  };
  rows.playAndCallbackEnd = [](int32_t wnd, int32_t, std::string_view, std::string_view) {
    calls.push_back("play " + std::to_string(wnd));
  };
  ScrollList::SetGridAnimationRows(rows);
  MakeList([](Data& d) {
    d.m_EnableOnShowAnim = true;
    d.m_OnShowAnimName = "Show";
    d.m_OnShowAnimInterval = 0.1f;
  });
  AddItems(3);
  Step(1, kDt);
  const int first = list_->GetWndBase(0);
  EXPECT_EQ(calls.front(), "sampleAt " + std::to_string(first)) << "shows the first frame";
  auto plays = [] {
    int n = 0;
    for (const std::string& call : calls) n += call.starts_with("play");
    return n;
  };
  const int atStart = plays();
  // Six frames of 1/60 s make up the 0.1 s interval, so exactly one more window may have started.
  Step(6, kDt);  // 0.1 s apart: the next one starts after six frames
  EXPECT_EQ(plays(), atStart + 1);
  StepSeconds(0.5f, kDt);
  EXPECT_EQ(plays(), 3) << "each queued window played";
  hasClip = false;
  calls.clear();
  // Changing an item shows it anew, which would queue its animation if the clip existed.
  list_->proxy()->ChangeAt(1);
  StepSeconds(0.5f, kDt);
  EXPECT_TRUE(calls.empty()) << "a window without the clip is never sampled";
  // The functions are installed globally, so they are taken out again before other lists can call
  // them.
  ScrollList::SetGridAnimationRows({});
}

}  // namespace

namespace {

TEST_F(ControllersTest, AShowCallbackThatChangesTheListLeavesItConsistent) {
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind == 0 ? "grid" : kind == 1 ? "dynamic" : "static");
    model_.clear();
    shownData_.clear();
    nextData_ = 0;
    heights_.assign(100, 100);
    if (kind == 0) MakeGrid();
    else if (kind == 1) MakeDynamic();
    else MakeStatic();
    bool changed = false;
    list_->proxy()->SetOnDataShow([&](int index, int wnd, bool) {
      // Recorded before the list is changed, while index still points at this item in the model.
      shownData_[wnd] = model_[index];
      if (index == 2 && !changed) {
        // Set before the changes, because they can cause index 2 to be shown again and the
        // callback must not change the list twice.
        changed = true;
        // All three changes are at or before the item being shown: it goes from index 2 to 1, back
        // to 2, then to 3. The count goes from 10 to 9 to 11.
        RemoveAt(0);
        Insert(1);
        Insert(0);
      }
    });
    AddItems(10);
    Step(3, kDt);
    EXPECT_TRUE(changed);
    EXPECT_EQ(list_->controller()->count(), 11);
    if (kind != 2) ExpectWindowsShowTheirItems();
    engine::DestroyImmediate(list_->gameObject());
  }
}

}  // namespace

namespace {

TEST_F(ControllersTest, HorizontalListsLayOutAndScrollAlongX) {
  for (const bool dynamic : {false, true}) {
    SCOPED_TRACE(dynamic ? "dynamic" : "grid");
    model_.clear();
    shownData_.clear();
    nextData_ = 0;
    MakeList(
        [&](Data& d) {
          d.m_IsVertical = false;
          d.m_IsLayoutElementSizeFixed = !dynamic;
        },
        {100, 400});
    if (dynamic) {
      list_->proxy()->SetCalcSize(
          [](int, int wnd) { WndPool::Get(wnd)->rectTransform()->set_sizeDelta({100, 400}); });
    }
    AddItems(50);
    Step(1, kDt);
    EXPECT_EQ(content_->sizeDelta(), Vector2(5000, 400));
    list_->ScrollTo(10, 0, {0, 0.5f}, {0, 0.5f}, nullptr);  // item 10's left edge at the left
    Step(2, kDt);
    // Scrolling right moves the content to negative x, while its items lie at positive x: item 10
    // starts at 1000, so the content goes to -1000 and item 12 stays at 1200.
    EXPECT_NEAR(content_->anchoredPosition().x, -1000, 1e-3);
    const auto [start, end] = Range();
    EXPECT_LE(start, 10);
    // The end is exclusive, so 14 means that items 10 to 13, the ones in view, have windows.
    EXPECT_GE(end, 14);
    ASSERT_NE(WndRect(12), nullptr);
    EXPECT_NEAR(WndRect(12)->anchoredPosition().x, 1200, 1e-3);
    EXPECT_NEAR(WndRect(12)->anchoredPosition().y, 0, 1e-3);
    ExpectWindowsShowTheirItems();
    engine::DestroyImmediate(list_->gameObject());
  }
}

}  // namespace
