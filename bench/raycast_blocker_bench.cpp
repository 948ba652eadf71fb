// The map's raycast-blocked test against the raycast it is built on.
//
// 10 overlay canvases of 100 graphics each (a 10 x 10 grid of 100-pixel cells on a 1920 x 1080
// screen), so a point hits one graphic per canvas: 10 hits. Only the bottom canvas's graphic under
// the point carries a Button, so the test walks every hit before it finds one that counts (its
// worst case for this scene). Pair:
// - RaycastBlocker::IsPositionOnRaycastBlocker against GraphicRaycaster::RaycastAll at the same
//   point into a reused vector. Target: at most 1.3x.
#include <cstdio>
#include <memory>
#include <vector>

#include "QZUIFramework/sorting/RaycastBlocker.h"
#include "QZUIFramework/sorting/RaycastTarget.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

namespace {

using QZ::Framework::RaycastBlocker;
using QZ::Framework::RaycastTarget;

constexpr int kCanvases = 10;
constexpr int kGrid = 10;
constexpr float kCell = 100;
constexpr engine::Vector2 kPoint{965, 545};

std::unique_ptr<engine::Engine> g_engine;

void MakeScene() {
  g_engine = std::make_unique<engine::Engine>();
  g_engine->LoadFirstScene();
  engine::Screen::SetResolution(1920, 1080);
  for (int c = 0; c < kCanvases; ++c) {
    engine::GameObject* canvasGo =
        engine::RectTransform::CreateUIObject("Canvas" + std::to_string(c));
    auto* canvas = canvasGo->AddComponent<engine::Canvas>();
    canvas->set_sortingOrder(c);
    canvasGo->AddComponent<engine::GraphicRaycaster>();
    engine::GameObject* panel =
        engine::RectTransform::CreateUIObject("Panel", canvasGo->transform());
    for (int i = 0; i < kGrid * kGrid; ++i) {
      engine::GameObject* go =
          engine::RectTransform::CreateUIObject("G" + std::to_string(i), panel->transform());
      auto* rt = engine::RectTransform::Of(go);
      rt->set_sizeDelta({kCell, kCell});
      rt->set_anchoredPosition({(static_cast<float>(i % kGrid) - kGrid / 2.0f + 0.5f) * kCell,
                                (static_cast<float>(i / kGrid) - kGrid / 2.0f + 0.5f) * kCell});
      go->AddComponent<RaycastTarget>();
      // The cell under the point on the bottom canvas takes clicks.
      if (c == 0 && i == (kGrid / 2) * kGrid + kGrid / 2) go->AddComponent<engine::Button>();
    }
  }
  engine::Input::PushPointerMove(kPoint);
  g_engine->Tick(1.0f / 60.0f);
  engine::Canvas::ForceUpdateCanvases();
}

void BM_RaycastAll(benchmark::State& state) {
  std::vector<engine::RaycastResult> hits;
  for (auto _ : state) {
    engine::GraphicRaycaster::RaycastAll(kPoint, hits);
    benchmark::DoNotOptimize(hits.data());
  }
  if (hits.size() != kCanvases)
    state.SkipWithError("the point does not hit one graphic per canvas");
}

void BM_IsPositionOnRaycastBlocker(benchmark::State& state) {
  bool blocked = false;
  for (auto _ : state) {
    blocked = RaycastBlocker::IsPositionOnRaycastBlocker(kPoint);
    benchmark::DoNotOptimize(blocked);
  }
  if (!blocked) state.SkipWithError("the button under the point did not count");
}

BENCHMARK(BM_RaycastAll)->Apply(qzbench::Timed);
BENCHMARK(BM_IsPositionOnRaycastBlocker)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  MakeScene();
  const int code = qzbench::RunWithRatios(
      argc, argv,
      {{"raycast_blocker_vs_raycast_all", 1.3,
        qzbench::TimeRatio("BM_IsPositionOnRaycastBlocker", "BM_RaycastAll")}});
  // The engine goes before exit, while the state its teardown resets still exists.
  g_engine.reset();
  return code;
}
