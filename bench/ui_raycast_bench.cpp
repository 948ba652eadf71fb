// Raycasting a screen point through the UI against testing the same rectangles in a plain loop.
//
// 10 overlay canvases (sorting orders 0..9), each with a raycaster and 100 images of random size
// and place on a 1920 x 1080 screen: 1,000 graphics. Both sides take the same 64 points and keep
// the hits in a reused vector:
// - the plain loop tests the 1,000 screen rectangles (Rect::Contains) and records the hits;
// - RaycastAll finds, filters and sorts the same hits top first (the cache is warm: nothing moves
//   between raycasts, as in a frame where only the pointer moves).
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"

namespace {

constexpr int kCanvases = 10;
constexpr int kPerCanvas = 100;
constexpr int kPoints = 64;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  std::vector<engine::Rect> rects;  // the graphics' screen rectangles
  std::vector<engine::Vector2> points;
};

Scene* g_scene = nullptr;

void MakeScene(Scene& s) {
  engine::Screen::SetResolution(1920, 1080);
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  std::mt19937 rng(90210);
  std::uniform_real_distribution<float> x(0, 1920), y(0, 1080), size(20, 300);
  for (int c = 0; c < kCanvases; ++c) {
    engine::GameObject* go = engine::RectTransform::CreateUIObject("Canvas" + std::to_string(c));
    go->AddComponent<engine::Canvas>()->set_sortingOrder(c);
    go->AddComponent<engine::GraphicRaycaster>();
    for (int i = 0; i < kPerCanvas; ++i) {
      auto* rt =
          engine::RectTransform::Of(engine::RectTransform::CreateUIObject("G", go->transform()));
      rt->set_anchorMin({0, 0});
      rt->set_anchorMax({0, 0});
      rt->set_pivot({0, 0});
      const engine::Rect r{x(rng), y(rng), size(rng), size(rng)};
      rt->set_sizeDelta({r.width, r.height});
      rt->set_anchoredPosition({r.x, r.y});
      rt->gameObject()->AddComponent<engine::Image>();
      s.rects.push_back(r);
    }
  }
  for (int i = 0; i < kPoints; ++i) s.points.push_back({x(rng), y(rng)});
}

struct PlainHit {
  int index;
};

void BM_PlainRectLoop(benchmark::State& state) {
  std::vector<PlainHit> hits;
  hits.reserve(1000);
  for (auto _ : state) {
    for (const engine::Vector2 p : g_scene->points) {
      hits.clear();
      const auto& rects = g_scene->rects;
      for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].Contains(p)) hits.push_back({static_cast<int>(i)});
      benchmark::DoNotOptimize(hits.data());
    }
  }
}

void BM_RaycastAll(benchmark::State& state) {
  std::vector<engine::RaycastResult> hits;
  hits.reserve(1000);
  for (auto _ : state) {
    for (const engine::Vector2 p : g_scene->points) {
      engine::GraphicRaycaster::RaycastAll(p, hits);
      benchmark::DoNotOptimize(hits.data());
    }
  }
}

BENCHMARK(BM_PlainRectLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_RaycastAll)->Apply(qzbench::Timed);

// Both sides must find the same number of hits, or they time different work.
bool SidesAgree(const Scene& s) {
  std::vector<engine::RaycastResult> hits;
  for (const engine::Vector2 p : s.points) {
    engine::GraphicRaycaster::RaycastAll(p, hits);
    std::size_t plain = 0;
    for (const engine::Rect& r : s.rects) plain += r.Contains(p) ? 1 : 0;
    if (plain != hits.size()) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  MakeScene(scene);
  g_scene = &scene;
  if (!SidesAgree(scene)) {
    std::fprintf(stderr, "ui_raycast_bench: the raycaster and the plain loop disagree\n");
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"ui_raycast_vs_plain_rect_loop", 10,
                                  qzbench::TimeRatio("BM_RaycastAll", "BM_PlainRectLoop")}});
}
