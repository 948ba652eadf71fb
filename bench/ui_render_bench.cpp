// Drawing the UI: the renderer's traversal and batching against building the same vertex arrays
// directly, both submitted to a 1 x 1 off-screen target so that rasterising does not hide the
// framework's cost.
//
// A 540 x 960 screen with 200 panels (plain images), each holding 9 sprite images from one of two
// textures: 2,000 graphics.
// - BM_DirectArrays: a flat list made once (each graphic's screen mapping, mesh, alpha and texture)
//   turned into vertices, indices and batches by a plain loop, then submitted.
// - BM_UIRendererBuildSubmit: UIRenderer::Build (cache check, draw order, texture lookups, clip
//   and batch decisions) and Submit, as every frame does.
// - BM_FullSoftwareFrame: the whole frame rasterised by SDL's software renderer at 540 x 960,
//   printed beside the ratio in milliseconds (against a 30 frames per second budget).
// The renderer's steady-state C++ allocations per frame (SDL's own buffers are SDL's) are counted and
// reported as a ratio with target 0. Both sides must produce the same vertex, index and batch counts.
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/core/Screen.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/UIRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "fixtures/AllocationCounter.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kPanels = 200, kPerPanel = 9;

struct Flat {
  float ox, oy, ax, ay, bx, by, rx, ry;
  const engine::UIMesh* mesh;
  float alpha;
  SDL_Texture* texture;
};

struct World {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<engine::RenderDevice> tiny;  // 1 x 1
  std::unique_ptr<engine::RenderDevice> full;  // the screen's size
  std::unique_ptr<engine::UIRenderer> tinyUI, fullUI;
  std::vector<Flat> flat;
  // The direct side's arrays, reused like the renderer's.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  struct Batch {
    SDL_Texture* texture;
    int firstVertex, firstIndex, indexCount;
  };
  std::vector<Batch> batches;
};

World* g_world = nullptr;

engine::Texture2D* MakeTexture(const char* name, uint8_t shade) {
  auto image = std::make_shared<engine::ImageData>();
  image->width = image->height = 64;
  image->rgba.assign(64 * 64 * 4, shade);
  return engine::AssetStore::Add(std::make_unique<engine::Texture2D>(name, image));
}

engine::RectTransform* Place(engine::Transform* parent, engine::Rect r) {
  auto* rt = engine::RectTransform::Of(engine::RectTransform::CreateUIObject("G", parent));
  rt->set_anchorMin({0, 0});
  rt->set_anchorMax({0, 0});
  rt->set_pivot({0, 0});
  rt->set_sizeDelta({r.width, r.height});
  rt->set_anchoredPosition({r.x, r.y});
  return rt;
}

void MakeWorld(World& w) {
  engine::Screen::SetResolution(kWidth, kHeight);
  w.engine = std::make_unique<engine::Engine>();
  w.engine->LoadFirstScene();
  engine::Texture2D* textures[2] = {MakeTexture("a", 200), MakeTexture("b", 90)};
  engine::Sprite* sprites[2];
  for (int i = 0; i < 2; ++i)
    sprites[i] = engine::AssetStore::Add(
        std::make_unique<engine::Sprite>("s", textures[i], engine::Rect{0, 0, 64, 64}));
  engine::GameObject* canvas = engine::RectTransform::CreateUIObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> x(0, kWidth - 120), y(0, kHeight - 120), size(10, 40);
  for (int p = 0; p < kPanels; ++p) {
    engine::RectTransform* panel = Place(canvas->transform(), {x(rng), y(rng), 120, 120});
    panel->gameObject()->AddComponent<engine::Image>()->set_color({0.2f, 0.2f, 0.3f, 0.9f});
    for (int i = 0; i < kPerPanel; ++i) {
      engine::RectTransform* rt = Place(
          panel,
          {static_cast<float>(i % 3) * 40, static_cast<float>(i / 3) * 40, size(rng), size(rng)});
      rt->gameObject()->AddComponent<engine::Image>()->set_sprite(sprites[p % 2]);
    }
  }
  engine::Canvas::ForceUpdateCanvases();
  std::string error;
  w.tiny = engine::RenderDevice::CreateOffscreen(1, 1, &error);
  w.full = engine::RenderDevice::CreateOffscreen(kWidth, kHeight, &error);
  w.tinyUI = std::make_unique<engine::UIRenderer>(*w.tiny);
  w.fullUI = std::make_unique<engine::UIRenderer>(*w.full);

  // The flat list, in the order the engine draws (one canvas: hierarchy order), mapped for the
  // 1 x 1 target as the renderer maps.
  const engine::ui_detail::Cache& c = engine::ui_detail::EnsureCache();
  for (const engine::ui_detail::GraphicEntry& e : c.graphics) {
    const engine::Rect r = e.graphic->rectTransform()->rect();
    const auto* image = static_cast<const engine::Image*>(e.graphic);
    SDL_Texture* t = image->sprite() ? w.tiny->TextureFor(image->sprite()->image()) : nullptr;
    w.flat.push_back({e.quad.origin.x, e.quad.origin.y, e.quad.e1.x / r.width,
                      e.quad.e1.y / r.width, e.quad.e2.x / r.height, e.quad.e2.y / r.height, r.x,
                      r.y, &e.graphic->mesh(), 1.0f, t});
  }
}

Uint8 Byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

void BuildDirect(World& w) {
  w.vertices.clear();
  w.indices.clear();
  w.batches.clear();
  constexpr float kTargetHeight = 1;
  for (const Flat& f : w.flat) {
    if (w.batches.empty() || w.batches.back().texture != f.texture) {
      if (!w.batches.empty())
        w.batches.back().indexCount =
            static_cast<int>(w.indices.size()) - w.batches.back().firstIndex;
      w.batches.push_back(
          {f.texture, static_cast<int>(w.vertices.size()), static_cast<int>(w.indices.size()), 0});
    }
    const int base = static_cast<int>(w.vertices.size()) - w.batches.back().firstVertex;
    for (const engine::UIVertex& v : f.mesh->vertices) {
      const float u = v.position.x - f.rx, t = v.position.y - f.ry;
      w.vertices.push_back(
          {{f.ox + f.ax * u + f.bx * t, kTargetHeight - (f.oy + f.ay * u + f.by * t)},
           {Byte(v.color.r), Byte(v.color.g), Byte(v.color.b), Byte(v.color.a * f.alpha)},
           {v.uv.x, 1.0f - v.uv.y}});
    }
    for (uint32_t i : f.mesh->indices) w.indices.push_back(base + static_cast<int>(i));
  }
  if (!w.batches.empty())
    w.batches.back().indexCount = static_cast<int>(w.indices.size()) - w.batches.back().firstIndex;
}

void SubmitDirect(World& w) {
  for (std::size_t i = 0; i < w.batches.size(); ++i) {
    const auto& b = w.batches[i];
    const std::size_t last = i + 1 < w.batches.size()
                                 ? static_cast<std::size_t>(w.batches[i + 1].firstVertex)
                                 : w.vertices.size();
    w.tiny->Draw(std::span<const SDL_Vertex>(w.vertices)
                     .subspan(static_cast<std::size_t>(b.firstVertex),
                              last - static_cast<std::size_t>(b.firstVertex)),
                 std::span<const int>(w.indices).subspan(static_cast<std::size_t>(b.firstIndex),
                                                         static_cast<std::size_t>(b.indexCount)),
                 b.texture, engine::BlendMode::Blend, engine::ClipRect{});
  }
}

void BM_DirectArrays(benchmark::State& state) {
  World& w = *g_world;
  for (auto _ : state) {
    w.tiny->BeginFrame({0, 0, 0, 1});
    BuildDirect(w);
    SubmitDirect(w);
    benchmark::DoNotOptimize(w.vertices.data());
  }
}

double g_allocationsPerFrame = -1;

void BM_UIRendererBuildSubmit(benchmark::State& state) {
  World& w = *g_world;
  for (auto _ : state) w.tinyUI->Render({0, 0, 0, 1});
  constexpr int kCounted = 20;
  qztest::AllocationCounter allocations;
  allocations.Start();
  for (int i = 0; i < kCounted; ++i) w.tinyUI->Render({0, 0, 0, 1});
  g_allocationsPerFrame =
      std::max(g_allocationsPerFrame, static_cast<double>(allocations.Stop()) / kCounted);
}

void BM_FullSoftwareFrame(benchmark::State& state) {
  World& w = *g_world;
  for (auto _ : state) w.fullUI->Render({0, 0, 0, 1});
}

BENCHMARK(BM_DirectArrays)->Apply(qzbench::Timed);
BENCHMARK(BM_UIRendererBuildSubmit)->Apply(qzbench::Timed);
BENCHMARK(BM_FullSoftwareFrame)->Apply(qzbench::Timed);

bool SidesAgree(World& w) {
  BuildDirect(w);
  w.tinyUI->Build();
  std::size_t batches = 0;
  for (const auto& b : w.tinyUI->batches()) batches += b.indexCount > 0;
  return w.vertices.size() == w.tinyUI->vertices().size() &&
         w.indices.size() == w.tinyUI->indices().size() && w.batches.size() == batches &&
         w.vertices.size() == static_cast<std::size_t>(kPanels * (kPerPanel + 1) * 4);
}

}  // namespace

int main(int argc, char** argv) {
  World world;
  MakeWorld(world);
  g_world = &world;
  if (!world.tiny || !world.full) {
    std::fprintf(stderr, "ui_render_bench: no software renderer\n");
    return 1;
  }
  if (!SidesAgree(world)) {
    std::fprintf(stderr,
                 "ui_render_bench: the renderer and the direct loop built different arrays\n");
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {{"ui_renderer_vs_direct_arrays", 1.5,
        qzbench::TimeRatio("BM_UIRendererBuildSubmit", "BM_DirectArrays")},
       {"ui_renderer_allocations_per_frame", 0,
        [](const qzbench::CapturingReporter&) -> std::optional<double> {
          if (g_allocationsPerFrame < 0) return std::nullopt;
          return g_allocationsPerFrame;
        }},
       {"full_software_frame_540x960_ms", 1000.0 / 30,
        [](const qzbench::CapturingReporter& r) -> std::optional<double> {
          const auto s = r.Seconds("BM_FullSoftwareFrame");
          if (!s) return std::nullopt;
          return *s * 1000;
        }}});
}
