// Rebuilding a dirty vertical layout of 1,000 children against placing the same children in a loop.
//
// One 400 x 50,000 rect with a vertical layout group (spacing 2, children keep their 400 x 48
// size) over 1,000 children. Each iteration moves every child by one unit, so both sides do real
// work every time:
// - the plain loop assigns each child its anchored position (the cheapest way to place a rect);
// - the layout side changes the group's top padding by one (which queues the layout) and runs the
//   queued rebuild: measuring, then placing all 1,000 children on both axes.
#include <memory>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutGroup.h"

namespace {

constexpr int kChildren = 1000;
constexpr float kChildHeight = 48;
constexpr float kSpacing = 2;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  engine::RectTransform* list = nullptr;
  engine::VerticalLayoutGroup* group = nullptr;
  std::vector<engine::RectTransform*> children;
};

Scene* g_scene = nullptr;

void MakeScene(Scene& s) {
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  s.list = engine::RectTransform::Of(engine::RectTransform::CreateUIObject("List"));
  s.list->set_sizeDelta({400, 50'000});
  s.group = s.list->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
  s.group->set_spacing(kSpacing);
  s.group->set_childControlWidth(false);
  s.group->set_childControlHeight(false);
  s.group->set_childForceExpandWidth(false);
  s.group->set_childForceExpandHeight(false);
  for (int i = 0; i < kChildren; ++i) {
    auto* rt = engine::RectTransform::Of(engine::RectTransform::CreateUIObject("Row", s.list));
    rt->set_sizeDelta({400, kChildHeight});
    s.children.push_back(rt);
  }
  engine::LayoutRebuilder::RebuildQueued();
}

void BM_PlainPositionLoop(benchmark::State& state) {
  int shift = 0;
  // The layout's own anchoring (top-left of the parent), so the loop moves rects the same way.
  for (engine::RectTransform* rt : g_scene->children) {
    rt->set_anchorMin({0, 1});
    rt->set_anchorMax({0, 1});
  }
  for (auto _ : state) {
    shift ^= 1;
    float y = static_cast<float>(shift);
    for (engine::RectTransform* rt : g_scene->children) {
      rt->set_anchoredPosition({200, -y - kChildHeight / 2});
      y += kChildHeight + kSpacing;
    }
    benchmark::ClobberMemory();
  }
}

void BM_VerticalLayoutRebuild(benchmark::State& state) {
  int shift = 0;
  for (auto _ : state) {
    shift ^= 1;
    g_scene->group->set_padding({0, 0, shift, 0});
    engine::LayoutRebuilder::RebuildQueued();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_PlainPositionLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_VerticalLayoutRebuild)->Apply(qzbench::Timed);

// The rebuild must place the children where the plain loop does.
bool SidesAgree(const Scene& s) {
  s.group->set_padding({0, 0, 1, 0});
  engine::LayoutRebuilder::RebuildQueued();
  float y = 1;
  for (engine::RectTransform* rt : s.children) {
    const engine::Vector2 want{200, -y - kChildHeight / 2};
    if (!(rt->anchoredPosition() == want)) return false;
    y += kChildHeight + kSpacing;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  MakeScene(scene);
  g_scene = &scene;
  if (!SidesAgree(scene)) {
    std::fprintf(stderr, "ui_layout_bench: the layout and the plain loop disagree\n");
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {{"ui_vertical_layout_rebuild_vs_plain_positions", 10,
        qzbench::TimeRatio("BM_VerticalLayoutRebuild", "BM_PlainPositionLoop")}});
}
