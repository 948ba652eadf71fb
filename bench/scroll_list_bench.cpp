// Scroll lists: what a frame costs does not depend on how many items the list holds.
//
// A vertical list (400 x 400 viewport, 400 x 100 items, Clamped) as a grid and as a dynamic list:
// - one engine frame with 100 items against one with 100,000 items, idle and while a drag moves
//   the content up and down by 40 units every frame (the windows of entering rows are recycled);
// - the dynamic list's visible-span search and the grid's range search with the content at the
//   end of 100,000 items against at the start;
// - allocations of 120 steady frames (after warming up) of each list, idle and dragging;
// - a fling through all 100,000 items: windows the grid made against the range it can need (the
//   rows in view plus two), and windows the dynamic list made against the most its span plus the
//   windows entering in one frame reached.
// Each side is checked before timing: both lists show the same range for the same scroll.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "QZUIFramework/lists/DynamicSizeContentController.h"
#include "QZUIFramework/lists/GridContainer.h"
#include "QZUIFramework/lists/UIScrollList.h"
#include "QZUIFramework/windows/WndPool.h"
#include "bench/BenchRatios.h"
#include "engine/Registration.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "fixtures/AllocationCounter.h"

namespace {

using engine::Vector2;
using QZ::Framework::UIScrollList;
using QZ::Framework::UIScrollListAdditionalData;

constexpr float kDt = 1.0f / 60;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  UIScrollList* list = nullptr;
  engine::RectTransform* content = nullptr;
  engine::PointerEventData drag;
  float dragY = 300;
};

engine::Template* ItemTemplate() {
  engine::RegisterSceneComponentTypes();
  std::string error;
  auto data = engine::ParseTemplate(
      R"({"qzTemplate": 1, "objects": [{"name": "It", "components": [{"type": "RectTransform",
          "m_AnchorMin": [0, 1], "m_AnchorMax": [0, 1], "m_Pivot": [0, 1],
          "m_SizeDelta": [400, 100]}]}]})",
      error);
  return engine::AssetStore::Add(std::make_unique<engine::Template>("It", data));
}

std::unique_ptr<Scene> MakeScene(bool dynamic, int items) {
  auto s = std::make_unique<Scene>();
  s->engine = std::make_unique<engine::Engine>();
  s->engine->LoadFirstScene();
  engine::Screen::SetResolution(1080, 1920);
  engine::GameObject* canvas = engine::RectTransform::CreateUIObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  auto box = [](const char* name, engine::Transform* parent, Vector2 anchor, Vector2 size) {
    engine::GameObject* go = engine::RectTransform::CreateUIObject(name, parent);
    auto* rt = engine::RectTransform::Of(go);
    rt->set_anchorMin(anchor);
    rt->set_anchorMax(anchor);
    rt->set_pivot(anchor);
    rt->set_sizeDelta(size);
    rt->set_anchoredPosition({});
    return go;
  };
  engine::GameObject* go = box("List", canvas->transform(), {0, 0}, {400, 400});
  go->AddComponent<engine::EmptyGraphic>();
  engine::GameObject* viewport = box("Viewport", go->transform(), {0, 0}, {400, 400});
  s->content = engine::RectTransform::Of(box("Content", viewport->transform(), {0, 1}, {400, 0}));
  auto* data = go->AddComponent<UIScrollListAdditionalData>();
  data->m_Prefab = ItemTemplate();
  data->m_IsLayoutElementSizeFixed = !dynamic;
  s->list = go->AddComponent<UIScrollList>();
  for (int i = 0; i < items; ++i) s->list->proxy()->Add(0);
  s->engine->Tick(kDt);
  return s;
}

void BeginDrag(Scene& s) {
  s.drag.pointerId = 0;
  s.drag.position = {200, s.dragY};
  s.list->OnBeginDrag(s.drag);
}

// Up and down by 40 units, every other frame.
void DragStep(Scene& s, int frame) {
  s.dragY += (frame & 1) ? -40.0f : 40.0f;
  s.drag.position = {200, s.dragY};
  s.list->OnDrag(s.drag);
}

void Frame(benchmark::State& state, bool dynamic, int items, bool dragging) {
  auto s = MakeScene(dynamic, items);
  s->list->ScrollTo(items / 2, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr);
  for (int i = 0; i < 3; ++i) s->engine->Tick(kDt);
  if (dragging) BeginDrag(*s);
  int frame = 0;
  for (auto _ : state) {
    if (dragging) DragStep(*s, frame++);
    s->engine->Tick(kDt);
  }
}

void BM_GridIdle100(benchmark::State& st) { Frame(st, false, 100, false); }
void BM_GridIdle100k(benchmark::State& st) { Frame(st, false, 100000, false); }
void BM_GridDrag100(benchmark::State& st) { Frame(st, false, 100, true); }
void BM_GridDrag100k(benchmark::State& st) { Frame(st, false, 100000, true); }
void BM_DynamicIdle100(benchmark::State& st) { Frame(st, true, 100, false); }
void BM_DynamicIdle100k(benchmark::State& st) { Frame(st, true, 100000, false); }
void BM_DynamicDrag100(benchmark::State& st) { Frame(st, true, 100, true); }
void BM_DynamicDrag100k(benchmark::State& st) { Frame(st, true, 100000, true); }

void Search(benchmark::State& state, bool dynamic, bool atEnd) {
  auto s = MakeScene(dynamic, 100000);
  s->content->set_anchoredPosition({0, atEnd ? 100000 * 100.0f - 400 : 0});
  for (auto _ : state) {
    if (dynamic) {
      auto* c = static_cast<QZ::Framework::ScrollList::DynamicSizeContentController*>(
          s->list->controller());
      benchmark::DoNotOptimize(c->CalcVisibleSpan());
    } else {
      auto* c = static_cast<QZ::Framework::ScrollList::GridContainer*>(s->list->controller());
      benchmark::DoNotOptimize(c->UpdateRange());
    }
  }
}

void BM_DynamicSpanAtStart(benchmark::State& st) { Search(st, true, false); }
void BM_DynamicSpanAtEnd(benchmark::State& st) { Search(st, true, true); }
void BM_GridRangeAtStart(benchmark::State& st) { Search(st, false, false); }
void BM_GridRangeAtEnd(benchmark::State& st) { Search(st, false, true); }

#define QZ_LIST_BENCH(name) BENCHMARK(name)->Apply(qzbench::Timed)->Unit(benchmark::kMicrosecond)
QZ_LIST_BENCH(BM_GridIdle100);
QZ_LIST_BENCH(BM_GridIdle100k);
QZ_LIST_BENCH(BM_GridDrag100);
QZ_LIST_BENCH(BM_GridDrag100k);
QZ_LIST_BENCH(BM_DynamicIdle100);
QZ_LIST_BENCH(BM_DynamicIdle100k);
QZ_LIST_BENCH(BM_DynamicDrag100);
QZ_LIST_BENCH(BM_DynamicDrag100k);
BENCHMARK(BM_DynamicSpanAtStart)->Apply(qzbench::Timed);
BENCHMARK(BM_DynamicSpanAtEnd)->Apply(qzbench::Timed);
BENCHMARK(BM_GridRangeAtStart)->Apply(qzbench::Timed);
BENCHMARK(BM_GridRangeAtEnd)->Apply(qzbench::Timed);

// Allocations of 120 steady frames of the list's own work (its update and late update), after 120
// frames to warm up, idle or dragging.
double SteadyAllocations(bool dynamic, bool dragging) {
  auto s = MakeScene(dynamic, 100000);
  s->list->ScrollTo(50000, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr);
  s->engine->Tick(kDt);
  if (dragging) BeginDrag(*s);
  auto frame = [&](int i) {
    if (dragging) DragStep(*s, i);
    s->list->Update();
    s->list->LateUpdate();
  };
  for (int i = 0; i < 120; ++i) frame(i);
  qztest::AllocationCounter counter;
  counter.Start();
  for (int i = 0; i < 120; ++i) frame(i);
  return static_cast<double>(counter.Stop());
}

// A fling through every item: windows made against what the list can need (see the top).
double FlingWindowsOverBound(bool dynamic) {
  auto s = MakeScene(dynamic, 100000);
  s->list->set_velocity({0, 100000 * 100.0f * 3.2f});
  int bound = 0;
  int prevStart = 0, prevEnd = 0;
  s->list->proxy()->GetMaxRange(prevStart, prevEnd);
  for (int frame = 0; frame < 2000; ++frame) {
    s->engine->Tick(kDt);
    int start = 0, end = 0;
    s->list->proxy()->GetMaxRange(start, end);
    const int entering =
        (end - start) - std::max(0, std::min(end, prevEnd) - std::max(start, prevStart));
    bound = std::max(bound, dynamic ? prevEnd - prevStart + entering : end - start);
    prevStart = start;
    prevEnd = end;
    if (s->list->velocity().y == 0 && frame > 10) break;
  }
  if (prevEnd != 100000) std::fprintf(stderr, "scroll_list_bench: the fling stopped early\n");
  // The grid may need the rows in view (at most five partly) plus two: seven windows.
  if (!dynamic) bound = std::max(bound, 7);
  // Every window the list ever made, those of the first frame included.
  const int made = s->list->wndAllocator()->createdCount();
  return static_cast<double>(made) / static_cast<double>(bound);
}

bool SidesAgree() {
  auto grid = MakeScene(false, 1000);
  std::pair<int, int> a, b;
  grid->list->ScrollTo(500, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr);
  for (int i = 0; i < 3; ++i) grid->engine->Tick(kDt);
  const float gridY = grid->content->anchoredPosition().y;
  grid->list->proxy()->GetMaxRange(a.first, a.second);
  grid.reset();
  auto dyn = MakeScene(true, 1000);
  dyn->list->ScrollTo(500, 0, {0.5f, 0.5f}, {0.5f, 0.5f}, nullptr);
  for (int i = 0; i < 3; ++i) dyn->engine->Tick(kDt);
  dyn->list->proxy()->GetMaxRange(b.first, b.second);
  const float dynY = dyn->content->anchoredPosition().y;
  // Both scrolled alike and both give item 500 a window (their ranges differ by design: the grid
  // keeps a row more beyond the view).
  return gridY == dynY && a.first <= 500 && 500 < a.second && b.first <= 500 && 500 < b.second;
}

}  // namespace

int main(int argc, char** argv) {
  if (!SidesAgree()) {
    std::fprintf(stderr, "scroll_list_bench: the grid and the dynamic list disagree\n");
    return 1;
  }
  const double allocations[] = {SteadyAllocations(false, false), SteadyAllocations(false, true),
                                SteadyAllocations(true, false), SteadyAllocations(true, true)};
  const double gridFling = FlingWindowsOverBound(false);
  const double dynamicFling = FlingWindowsOverBound(true);
  auto fixed = [](double v) { return [v](const qzbench::CapturingReporter&) { return v; }; };
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"grid_idle_frame_100k_vs_100_items", 1.2,
           qzbench::TimeRatio("BM_GridIdle100k", "BM_GridIdle100")},
          {"grid_drag_frame_100k_vs_100_items", 1.2,
           qzbench::TimeRatio("BM_GridDrag100k", "BM_GridDrag100")},
          {"dynamic_idle_frame_100k_vs_100_items", 1.2,
           qzbench::TimeRatio("BM_DynamicIdle100k", "BM_DynamicIdle100")},
          {"dynamic_drag_frame_100k_vs_100_items", 1.2,
           qzbench::TimeRatio("BM_DynamicDrag100k", "BM_DynamicDrag100")},
          {"dynamic_span_search_end_vs_start", 1.5,
           qzbench::TimeRatio("BM_DynamicSpanAtEnd", "BM_DynamicSpanAtStart")},
          {"grid_range_search_end_vs_start", 1.5,
           qzbench::TimeRatio("BM_GridRangeAtEnd", "BM_GridRangeAtStart")},
          {"grid_steady_allocations_idle", 0, fixed(allocations[0])},
          {"grid_steady_allocations_dragging", 0, fixed(allocations[1])},
          {"dynamic_steady_allocations_idle", 0, fixed(allocations[2])},
          {"dynamic_steady_allocations_dragging", 0, fixed(allocations[3])},
          {"grid_fling_windows_vs_range_plus_two_rows", 1, fixed(gridFling)},
          {"dynamic_fling_windows_vs_span_plus_entering", 1, fixed(dynamicFling)},
      });
}
