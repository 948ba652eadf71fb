// The sorting pass against a plain walk of the same objects.
//
// 100 windows (30 under Back, 40 under Normal, 30 under Front) of 200 UI objects each (fan-out 5),
// every object with one component besides its rect transform; each window holds two canvas
// shifters and two effect receivers among them. Pair:
// - the pass (SortingOrder::Resort + LastLateUpdate: every window's unit canvas, every receiver in
//   every window placed) against a recursive walk over the same 20,000 objects with one type test
//   per object. Target: at most 3x, and no allocation once every window has its sorter.
#include <cstdio>
#include <memory>
#include <vector>

#include "QZUIFramework/sorting/CanvasShifter.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "QZUIFramework/sorting/SortingOrder.h"
#include "QZUIFramework/windows/UIHierarchy.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "fixtures/AllocationCounter.h"

namespace {

using namespace QZ::Framework;

constexpr int kWindows = 100;
constexpr int kObjectsPerWindow = 200;
constexpr int kFanOut = 5;

// An effect stand-in: what UIEffect does with its order is its own business.
class BenchEffect : public ASortingInfoReceiver {
 public:
  BenchEffect() : ASortingInfoReceiver(kEffectOrderOffset) {}
  void SetSortingInfo(int layerId, int sortingOrder) override { last = layerId + sortingOrder; }
  int last = 0;
};

// Plain content: the one non-transform component of most objects.
class Content : public engine::Behaviour {};

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::GameObject*> windows;
};
Scene* g_scene = nullptr;

void MakeWindow(engine::RectTransform* layer, int index) {
  engine::GameObject* root =
      engine::RectTransform::CreateUIObject("Wnd" + std::to_string(index), layer);
  root->AddComponent<Content>();
  std::vector<engine::GameObject*> objects{root};
  for (int i = 1; i < kObjectsPerWindow; ++i) {
    engine::GameObject* parent = objects[static_cast<std::size_t>((i - 1) / kFanOut)];
    engine::GameObject* go =
        engine::RectTransform::CreateUIObject("n" + std::to_string(i), parent->transform());
    if (i == 40 || i == 160) go->AddComponent<CanvasShifter>()->m_SortingOrderOffset = 1;
    else if (i == 90 || i == 190) go->AddComponent<BenchEffect>();
    else go->AddComponent<Content>();
    objects.push_back(go);
  }
  g_scene->windows.push_back(root);
}

void MakeScene(Scene& s) {
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  engine::GameObject* canvas = engine::RectTransform::CreateUIObject("UICanvas");
  canvas->AddComponent<engine::Canvas>();
  UIHierarchy::set_rootRT(engine::RectTransform::Of(canvas));
  UIHierarchy::Init();
  for (int w = 0; w < kWindows; ++w) {
    engine::RectTransform* layer = w < 30   ? UIHierarchy::backRT()
                                   : w < 70 ? UIHierarchy::normalRT()
                                            : UIHierarchy::frontRT();
    MakeWindow(layer, w);
  }
  SortingOrder::Resort();
  SortingOrder::LastLateUpdate();  // every window gets its sorter and unit here
}

std::size_t Walk(const engine::GameObject* go) {
  const auto& components = go->components();
  std::size_t hits = dynamic_cast<const ASortingInfoReceiver*>(components.back().get()) != nullptr;
  for (const auto& c : go->children()) hits += Walk(c.get());
  return hits;
}

void BM_RecursiveWalk(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t hits = 0;
    for (engine::GameObject* w : g_scene->windows) hits += Walk(w);
    benchmark::DoNotOptimize(hits);
  }
}

void BM_SortingPass(benchmark::State& state) {
  qztest::AllocationCounter allocations;
  std::size_t allocated = 0;
  for (auto _ : state) {
    allocations.Start();
    SortingOrder::Resort();
    SortingOrder::LastLateUpdate();
    allocated += allocations.Stop();
  }
  if (allocated != 0) state.SkipWithError("the sorting pass allocated");
}

BENCHMARK(BM_RecursiveWalk)->Apply(qzbench::Timed);
BENCHMARK(BM_SortingPass)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  g_scene = &scene;
  MakeScene(scene);
  const int lastOrder = SortingOrder::GetRootOrder(scene.windows.back()->transform());
  if (lastOrder != (kWindows - 1) * 2 * SortingOrder::Step) {
    std::fprintf(stderr, "ui_sorting_bench: the last window sorts at %d\n", lastOrder);
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"sorting_pass_vs_recursive_walk", 3,
                                  qzbench::TimeRatio("BM_SortingPass", "BM_RecursiveWalk")}});
}
