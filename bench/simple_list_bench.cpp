// The simple list (UIList): its work follows the windows it shows, not the items it holds.
//
// A vertical list (400 x 400 viewport, 400 x 100 items: 5 windows):
// - fill calls of BindData(100000) against the shown count (exactly 1: only the windows are filled);
// - fill calls of a jump from the top to the end of 100,000 items against the shown count (at most
//   1: each window is re-keyed once, the lines in between are never filled);
// - the time of BindData(100000) against BindData(100), and of the frame that jumps to the end
//   against a frame that scrolls one line.
#include <cstdio>
#include <memory>
#include <string>

#include "QZUIFramework/lists/UIList.h"
#include "bench/BenchRatios.h"
#include "engine/Registration.h"
#include "engine/assets/Asset.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"

namespace {

using engine::Vector2;
using QZ::Framework::UIList;

constexpr float kDt = 1.0f / 60;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  UIList* list = nullptr;
  engine::RectTransform* content = nullptr;
  int amount = 0;
  long fills = 0;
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

std::unique_ptr<Scene> MakeScene() {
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
  go->SetActive(false);
  engine::GameObject* viewport = box("Viewport", go->transform(), {0, 0}, {400, 400});
  s->content = engine::RectTransform::Of(box("Content", viewport->transform(), {0, 1}, {400, 0}));
  auto* scroll = go->AddComponent<engine::ScrollRect>();
  scroll->set_horizontal(false);
  scroll->m_Viewport = engine::RectTransform::Of(viewport);
  scroll->m_Content = s->content;
  scroll->m_MovementType = engine::ScrollRect::MovementType::Unrestricted;
  s->list = go->AddComponent<UIList>();
  s->list->itemTemplate = ItemTemplate();
  go->SetActive(true);
  s->engine->Tick(kDt);
  return s;
}

void Bind(Scene& s, int items) {
  s.amount = items;
  Scene* p = &s;
  s.list->Init([p] { return p->amount; }, [p](int, int, bool) { ++p->fills; });
}

void BindData(benchmark::State& state, int items) {
  auto s = MakeScene();
  for (auto _ : state) Bind(*s, items);
}
void BM_Bind100(benchmark::State& st) { BindData(st, 100); }
void BM_Bind100k(benchmark::State& st) { BindData(st, 100000); }

// A frame that scrolls from the top to `distance` and one that comes back.
void ScrollFrame(benchmark::State& state, float distance) {
  auto s = MakeScene();
  Bind(*s, 100000);
  bool away = false;
  for (auto _ : state) {
    away = !away;
    s->content->set_anchoredPosition({0, away ? distance : 0.0f});
    s->engine->Tick(kDt);
  }
}
void BM_ScrollOneLine(benchmark::State& st) { ScrollFrame(st, 150); }
void BM_JumpToEnd(benchmark::State& st) { ScrollFrame(st, 100000 * 100.0f - 400); }

BENCHMARK(BM_Bind100)->Apply(qzbench::Timed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bind100k)->Apply(qzbench::Timed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneLine)->Apply(qzbench::Timed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JumpToEnd)->Apply(qzbench::Timed)->Unit(benchmark::kMicrosecond);

struct Counts {
  double bindVsShown = 0, jumpVsShown = 0;
  bool atEnd = false;
};

Counts CountFills() {
  Counts c;
  auto s = MakeScene();
  Bind(*s, 100000);
  const double shown = s->list->showCount();
  c.bindVsShown = s->fills / shown;
  s->fills = 0;
  s->content->set_anchoredPosition({0, 100000 * 100.0f - 400});
  s->engine->Tick(kDt);
  c.jumpVsShown = s->fills / shown;
  c.atEnd = !s->list->WindowOf(99999).IsNull();
  std::printf("simple_list: shown %d, BindData(100000) fills %ld\n", s->list->showCount(),
              static_cast<long>(c.bindVsShown * shown));
  std::printf("simple_list: jump to the end of 100000 fills %ld\n",
              static_cast<long>(c.jumpVsShown * shown));
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  const Counts counts = CountFills();
  if (!counts.atEnd) {
    std::fprintf(stderr, "simple_list_bench: the jump did not reach the last item\n");
    return 1;
  }
  auto fixed = [](double v) { return [v](const qzbench::CapturingReporter&) { return v; }; };
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"bind_100k_fills_vs_shown_count", 1, fixed(counts.bindVsShown)},
          {"jump_to_end_fills_vs_shown_count", 1, fixed(counts.jumpVsShown)},
          {"bind_100k_vs_100_items", 1.5, qzbench::TimeRatio("BM_Bind100k", "BM_Bind100")},
          {"jump_to_end_vs_one_line_frame", 1.5,
           qzbench::TimeRatio("BM_JumpToEnd", "BM_ScrollOneLine")},
      });
}
