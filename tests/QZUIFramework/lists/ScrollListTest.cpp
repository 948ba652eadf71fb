// UIScrollList's movement, frame by frame with simulated time: set-up failures, drags through the
// pointer queue with inertia and elastic bounds, bounds by index, and scripted scrolls (arrival,
// completion order, overlapping scrolls, landing on the target).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ListTestFixture.h"
#include "QZUIFramework/lists/UIScrollListAllocator.h"
#include "engine/core/Time.h"
#include "support/ComponentTypes.h"

using namespace QZ::Framework;
using engine::LogType;
using engine::Vector2;
using MT = UIScrollListAdditionalData::MovementType;

namespace {
// At this step a 0.2 s scroll lasts about 12 frames and a five second wait about 300, whatever the
// real speed of the machine.
constexpr float kDt = 1.0f / 60;

// Adds a scripted finger to the list fixture. Pointer events are queued, so a Step must follow
// them before the list can react.
class ScrollListTest : public qztest::ListTest {
 protected:
  // A press at (300, 300), `steps` moves of dy / steps, one frame each, then a release.
  void Drag(float dy, int steps, int id = 0) {
    // The press gets a frame of its own, so the list has seen where the finger went down before
    // the first move arrives.
    Down({300, 300}, id);
    Step(1, kDt);
    for (int i = 1; i <= steps; ++i) {
      // Each position is worked out from the start point, not added up, so the last move lands on
      // 300 + dy without drift. Drag(150, 5) visits 330, 360, 390, 420 and 450.
      Move({300, 300 + dy * static_cast<float>(i) / static_cast<float>(steps)}, id);
      Step(1, kDt);
    }
    // The release repeats the last move's position, so it adds no motion of its own; what follows
    // comes from the velocity gathered before.
    Up({300, 300 + dy}, id);
    Step(1, kDt);
  }
};

TEST_F(ScrollListTest, SetUpStopsWithoutRecordViewportOrContentAndGoesOnWithoutATemplate) {
  struct Case {
    const char* name;
    bool record, viewport, content, prefab;
    const char* logged;
    bool ready;
  };
  // Each row takes away one piece and keeps the others, so the logged text can only come from that
  // piece. Only the template may be missing without leaving the list inert.
  const Case cases[] = {
      {"no record", false, true, true, true, "UIScrollListAdditionalData not found on List", false},
      {"no viewport", true, false, true, true, "UIList.viewport is null", false},
      {"no content", true, true, false, true, "UIList.content is null", false},
      {"no template", true, true, true, false, "UIList.itemTemplate is null", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::GameObject* go = Box("List", nullptr, {100, 100, 400, 400});
    if (c.viewport) {
      engine::GameObject* viewport = Box("Viewport", go, {0, 0, 400, 400}, false);
      if (c.content) Box("Content", viewport, {0, 0, 400, 0}, false);
    }
    // The record and the children have to be in place before UIScrollList is added, because the
    // list sets itself up inside AddComponent: ready() is read straight after it.
    if (c.record) {
      auto* data = go->AddComponent<UIScrollListAdditionalData>();
      if (c.prefab) data->m_Prefab = ItemTemplate("Item", {400, 100});
    }
    // Errors all; the missing template is logged at information level at set-up and as an
    // error once, at the first item.
    log_.ExpectLogged(LogType::Error, c.logged);
    auto* list = go->AddComponent<UIScrollList>();
    EXPECT_EQ(list->ready(), c.ready);
    EXPECT_TRUE(log_.Contains(c.logged));
    if (c.ready) {
      list->proxy()->Add(0);
      list->proxy()->Add(0);
      Step(2, kDt);
      EXPECT_EQ(list->GetWndBase(0), -1) << "no window without a template";
    }
    Step(1, kDt);  // an inert list does nothing per frame
    // Removes this case's list at once, so the next case does not run beside it.
    engine::DestroyImmediate(go);
  }
}

TEST_F(ScrollListTest, ADragMovesTheContentWithTheFingerAndInertiaCarriesItOn) {
  MakeGrid();
  AddItems(100);
  Step(1, kDt);
  // The finger travels 150, but the drag threshold swallows part of it and the frame after the
  // release already adds some inertia. That is why the checks below give a range and not 150.
  Drag(150, 5);
  const float atRelease = y();
  EXPECT_GT(atRelease, 100) << "the content followed the finger";
  EXPECT_LT(atRelease, 200);
  EXPECT_GT(list_->velocity().y, 500) << "the velocity followed the motion";
  // The wait must be long enough for a full stop. The velocity is compared with exactly 0, so one
  // that only keeps shrinking towards 0 would fail.
  StepSeconds(5, kDt);
  EXPECT_GT(y(), atRelease + 50) << "inertia carried it on";
  EXPECT_EQ(list_->velocity().y, 0) << "and it came to rest";
  // Only the rows around the view have windows, recycled as they scroll.
  const auto [start, end] = Range();
  // Four rows of 100 fill the 400 viewport and a fifth shows when rows are cut at the edges; 6
  // leaves room for one more. Without recycling, createdCount would grow with the distance
  // scrolled.
  EXPECT_LE(end - start, 6);
  EXPECT_LE(list_->wndAllocator()->createdCount(), 8);
  ExpectWindowsShowTheirItems();
}

TEST_F(ScrollListTest, ElasticBoundsTrailAndSpringBackClampedOnesHold) {
  struct Case {
    MT type;
    // Content y at the end of a drag of 200 px past the top (the part after the drag threshold moves).
    float duringMin, duringMax;
  };
  // The content starts at y = 0, its upper bound, so a downward drag leaves the bounds at once.
  // Elastic follows only part of the way, Clamped not at all, and Unrestricted by the full
  // distance less the threshold.
  const Case cases[] = {
      {MT::Elastic, -120, -1}, {MT::Clamped, 0, 0}, {MT::Unrestricted, -200, -100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    MakeList([&](Data& d) { d.m_MovementType = c.type; });
    AddItems(20);
    Step(1, kDt);
    Down({300, 300});
    Step(1, kDt);
    for (int i = 1; i <= 4; ++i) {
      Move({300, 300 - 50.0f * static_cast<float>(i)});
      Step(1, kDt);
    }
    EXPECT_GE(y(), c.duringMin);
    EXPECT_LE(y(), c.duringMax);
    Up({300, 100});
    StepSeconds(2, kDt);
    // Unrestricted has no bounds to return to, so its resting place is not checked.
    if (c.type != MT::Unrestricted) {
      EXPECT_NEAR(y(), 0, 0.5f) << "back within the bounds";
    }
    engine::DestroyImmediate(list_->gameObject());
  }
}

TEST_F(ScrollListTest, BoundsPlaceShortContentAndShortAreas) {
  struct Case {
    const char* name;
    int items;
    bool centreY, ensureBounded;
    int boundStart, boundEnd;
    float expectedY;
  };
  // The end index is included: bounds 10 to 11 cover logic 1000 to 1200, whose centre 1100 sits at
  // the viewport's centre 200 when y = 900. Bounds 10 to 30 are longer than the view, so y goes to
  // their start, 1000. Two centred items are 200 tall and leave 200 free, half of it above them: y
  // = -100.
  const Case cases[] = {
      {"short content at the start", 2, false, false, INT_MIN, INT_MAX, 0},
      {"short content centred", 2, true, false, INT_MIN, INT_MAX, -100},
      {"an area shorter than the viewport is centred", 100, false, false, 10, 11, 900},
      {"an area longer than the viewport holds its start", 100, false, false, 10, 30, 1000},
      // Mode 2: 200 < 400 + 2 x 100, widened by 400 per side: [600, 1600], so y = -600 + 0 ... the
      // content at 0 is past the start and goes to 600.
      {"mode 2 widens a short area", 100, false, true, 10, 11, 600},
      {"mode 2 without bounds is free", 100, false, true, INT_MIN, INT_MAX, 0},
      {"no items: no bounds by index", 0, false, false, 3, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeList([&](Data& d) {
      d.m_CenterizeSmallContentY = c.centreY;
      d.m_EnsureBoundedMovement = c.ensureBounded;
    });
    AddItems(c.items);
    // The INT_MIN and INT_MAX pair marks a row that never calls SetBoundsByIndex. The log shows
    // both indices one higher than passed, so (10, 11) reads as (11, 12).
    if (c.boundStart != INT_MIN || c.boundEnd != INT_MAX) {
      list_->SetBoundsByIndex(c.boundStart, c.boundEnd);
      EXPECT_TRUE(log_.Contains("SetBoundsByIndex(" + std::to_string(c.boundStart + 1) + ", " +
                                std::to_string(c.boundEnd + 1) + ")"));
    }
    // Nothing asks for a scroll here; the bounds alone have to bring the content to its place
    // within this half second.
    StepSeconds(0.5f, kDt);
    EXPECT_NEAR(y(), c.expectedY, 1e-3);
    engine::DestroyImmediate(list_->gameObject());
  }
}

TEST_F(ScrollListTest, AZeroEasingScrollArrivesOnTheNextFrameThenCallsBack) {
  MakeGrid();
  AddItems(100);
  Step(1, kDt);
  int calls = 0;
  // The first pair picks the point of the item and the second the point of the viewport, or the
  // reverse; both are centres here, so the order makes no difference.
  list_->ScrollTo(10, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, [&] { ++calls; });
  EXPECT_TRUE(log_.Contains("ScrollTo(10, 0"));
  EXPECT_EQ(calls, 0);
  Step(1, kDt);
  EXPECT_EQ(calls, 1);
  // Item 10's centre (logic 1050) at the viewport's centre (200).
  EXPECT_NEAR(y(), 850, 1e-3);
  // More frames show that the finished scroll neither calls back again nor goes on moving the
  // content.
  Step(3, kDt);
  EXPECT_EQ(calls, 1);
  EXPECT_NEAR(y(), 850, 1e-3);
}

TEST_F(ScrollListTest, CompletionsOfOneFrameRunNewestFirst) {
  MakeGrid();
  AddItems(100);
  Step(1, kDt);
  std::vector<std::string> order;
  // Both scrolls start between the same two frames with the same duration, so they finish in the
  // same frame and only the completion order can differ.
  ScrollToTop(5, 0.2f, [&] { order.push_back("first"); });
  ScrollToTop(8, 0.2f, [&] { order.push_back("second"); });
  StepSeconds(0.5f, kDt);
  EXPECT_EQ(order, (std::vector<std::string>{"second", "first"}));
  EXPECT_EQ(list_->scrollStateCount(), 0);
}

TEST_F(ScrollListTest, ScriptedScrollsLandOnTheirTargetsAndOverlappingOnesAddTheirDeltas) {
  struct Case {
    bool inertia;
    bool overlap;
  };
  // Inertia is tried both ways because a scripted scroll moves the content too: if that motion
  // were kept as velocity, inertia would carry the content past the target.
  for (const Case c :
       {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
    SCOPED_TRACE(std::string(c.inertia ? "inertia" : "no inertia") +
                 (c.overlap ? ", overlap" : ""));
    MakeList([&](Data& d) { d.m_Inertia = c.inertia; });
    AddItems(100);
    Step(1, kDt);
    if (!c.overlap) {
      // 1,000 units over 0.3 s; the last frame keeps the folded target.
      ScrollToTop(10, 0.3f);
      StepSeconds(2, kDt);
      EXPECT_NEAR(y(), 1000, 1e-2);
    } else {
      // To 1,000 over 1 s and, half way there, to 2,000 over 1 s: the deltas add.
      ScrollToTop(10, 1);
      while (y() < 500) Step(1, kDt);
      // The loop stops at the first frame at or past 500, so the exact start of the second scroll
      // is read and not assumed. From 500, the second scroll would add 1500 to the first one's
      // 1000 and end at 2500, far from the lower bound of 9600.
      const float at = y();
      ScrollToTop(20, 1);
      StepSeconds(3, kDt);
      EXPECT_NEAR(y(), 1000 + (2000 - at), 1e-2);
    }
    EXPECT_EQ(list_->velocity().y, 0);
    engine::DestroyImmediate(list_->gameObject());
  }
}

TEST_F(ScrollListTest, AScrollDuringADragDoesNotJump) {
  MakeGrid();
  AddItems(100);
  Step(1, kDt);
  Down({300, 300});
  Step(1, kDt);
  Move({300, 350});
  Step(1, kDt);
  Move({300, 400});
  Step(1, kDt);
  const float before = y();
  ScrollToTop(10, 1);
  Step(1, kDt);
  // Spread evenly over 60 frames, the way to 1000 is less than 17 units a frame. A limit of 30
  // leaves room for easing, yet fails if the content leaps to a position taken from before the
  // drag.
  EXPECT_LT(std::abs(y() - before), 30) << "no jump when a scroll starts during a drag";
  Up({300, 400});
  StepSeconds(3, kDt);
  EXPECT_TRUE(std::isfinite(y()));
}

TEST_F(ScrollListTest, OnePointerOwnsTheDragAndAZeroFrameTimeLeavesNoNaN) {
  MakeList([](Data& d) { d.m_MovementType = MT::Elastic; });
  AddItems(100);
  Step(1, kDt);
  Down({300, 300}, 0);
  Step(1, kDt);
  Move({300, 380}, 0);
  Step(1, kDt);
  const float first = y();
  // A second finger drags elsewhere: ignored until the first one ends.
  Down({200, 200}, 1);
  // The second press gets a frame before its move, as a real drag would, so it is ignored because
  // of its pointer and not because the press was missed.
  Step(1, kDt);
  Move({200, 500}, 1);
  Step(1, kDt);
  EXPECT_NEAR(y(), first, 1e-3) << "the second pointer's drag is ignored";
  // The first finger is still down. A velocity taken as distance over time would be 0 / 0 here,
  // and a NaN would then spread through each later sum, which the checks after two more seconds
  // would also catch.
  Step(1, 0);  // a zero frame time
  EXPECT_TRUE(std::isfinite(list_->velocity().y));
  Up({300, 380}, 0);
  Up({200, 500}, 1);
  Step(1, 0);
  StepSeconds(2, kDt);
  EXPECT_TRUE(std::isfinite(list_->velocity().y));
  EXPECT_TRUE(std::isfinite(y()));
}

}  // namespace

namespace {

TEST_F(ScrollListTest, TheListsOwnHeightFollowsItsContentWithinItsLimits) {
  struct Case {
    int items;
    float expected;
  };
  // Three items fit between the limits and give 300; one item is 100 tall and is raised to 150;
  // fifty would be 5000 and are cut to 1000. The width stays 400, as only the vertical switch is
  // set.
  for (const Case c : {Case{3, 300}, Case{1, 150}, Case{50, 1000}}) {
    MakeList([](Data& d) {
      d.m_ReverseContentSizeControllY = true;
      d.m_MinSize = {0, 150};
      d.m_MaxSize = {10000, 1000};
    });
    AddItems(c.items);
    Step(2, kDt);
    EXPECT_EQ(list_->rectTransform()->sizeDelta(), Vector2(400, c.expected)) << c.items;
    engine::DestroyImmediate(list_->gameObject());
  }
}

TEST_F(ScrollListTest, BackgroundsLineUpTheirPaddedAreaWithTheViewportAtBothEnds) {
  MakeGrid();
  auto* bg = engine::RectTransform::Of(Box("Bg", list_->gameObject(), {0, 0, 400, 1000}, false));
  // The background is added after the list has set itself up, so the test also relies on the list
  // reading this array in later frames.
  list_->data()->m_BackgroundInfos.push_back({bg, {0, 0, 100, 100}});  // top, bottom 100
  AddItems(20);                                                        // content 2,000 tall
  Step(2, kDt);
  // The padded inner area is 800 tall: R = 200, Q = 800; at the top the background sits 200 down.
  EXPECT_EQ(bg->pivot(), Vector2(0.5f, 0.5f));
  EXPECT_NEAR(bg->anchoredPosition().y, -200, 1e-3);
  // Item 19 at the top would need y = 1900, but the bounds stop the content at 2000 - 400 = 1600.
  // The background's centre is then 200 up, so its lower edge is 300 below the viewport's centre
  // and the padded edge 200 below, level with the viewport's bottom.
  ScrollToTop(19, 0);
  Step(2, kDt);
  EXPECT_NEAR(y(), 1600, 1e-3);
  EXPECT_NEAR(bg->anchoredPosition().y, 200, 1e-3);
  list_->data()->m_CustomBackgroundOffsetScale = true;
  list_->data()->m_BackgroundOffsetScale = {1, 0.5f};
  Step(1, kDt);
  // Offset of the content's centre from the viewport's: 1600 - 1000 + 200 = 800, halved.
  EXPECT_NEAR(bg->anchoredPosition().y, 400, 1e-3);
}

TEST_F(ScrollListTest, TheSettingsRecordReadsFromATemplate) {
  engine::RegisterSceneComponentTypes();
  RegisterSupportComponentTypes();
  std::string error;
  // Reference 7 is used before the object with that id appears, so this also covers forward
  // references. The padding gives only left and top; the bottom is left out to check that it stays
  // 0.
  auto data = engine::ParseTemplate(R"({"qzTemplate": 1, "objects": [{"name": "L", "components": [
      {"type": "RectTransform"},
      {"type": "UIScrollListAdditionalData", "m_IsVertical": false, "m_GridLimit": [2, 3],
       "m_MovementType": 1, "m_Anchor": [1, -1], "m_Content": {"ref": 7},
       "m_BackgroundInfos": [{"rectTransform": {"ref": 7}, "padding": {"left": 4, "top": 2}}]}],
      "children": [{"name": "C", "id": 7, "components": [{"type": "RectTransform"}]}]}]})",
                                    error);
  ASSERT_TRUE(data) << error;
  auto* t = engine::AssetStore::Add(std::make_unique<engine::Template>("L", data));
  engine::GameObject* go = engine::Instantiate(t);
  auto* d = go->GetComponent<UIScrollListAdditionalData>();
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->m_IsVertical);
  EXPECT_EQ(d->m_GridLimit, (Vector2Int{2, 3}));
  EXPECT_EQ(d->m_MovementType, MT::Elastic);
  EXPECT_EQ(d->m_Anchor, Vector2(1, -1));
  ASSERT_NE(d->m_Content.get(), nullptr);
  ASSERT_EQ(d->m_BackgroundInfos.size(), 1u);
  EXPECT_EQ(d->m_BackgroundInfos[0].rectTransform.get(), d->m_Content.get());
  EXPECT_EQ(d->m_BackgroundInfos[0].padding.left, 4);
  EXPECT_EQ(d->m_BackgroundInfos[0].padding.top, 2);
  EXPECT_EQ(d->m_BackgroundInfos[0].padding.bottom, 0);
}

}  // namespace
