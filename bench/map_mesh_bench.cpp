// Building a map's walkable mesh: welding, adjacency and regions over a quad grid of about 1,000
// and 10,000 vertices (every inner vertex shared by four quads). Welding looks vertices up in a
// spatial hash, so ten times the vertices should cost about ten times the time, not a hundred.
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "QZFramework/map/Map.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace {

using engine::Vector2;
using QZ::Framework::Map;
using QZ::Framework::MapHost;

struct Mesh {
  engine::GameObject* root = nullptr;
  std::size_t vertices = 0;
};

std::unique_ptr<engine::Engine> g_engine;
MapHost g_host;
Mesh g_small, g_large;

// side x side vertices 50 px apart, as quads in map units (1 unit = 100 px), mesh below the map's
// top edge like an imported map's.
Mesh MakeGrid(int side) {
  Mesh m;
  m.root = engine::GameObject::Create("grid" + std::to_string(side));
  engine::GameObject* mesh = engine::GameObject::Create("mesh", m.root->transform());
  for (int i = 0; i + 1 < side; ++i) {
    for (int j = 0; j + 1 < side; ++j) {
      const float x = i * 0.5f, y = -j * 0.5f;
      auto* quad = engine::GameObject::Create("q", mesh->transform())
                       ->AddComponent<engine::PolygonCollider2D>();
      quad->set_points({{x, y}, {x + 0.5f, y}, {x + 0.5f, y - 0.5f}, {x, y - 0.5f}});
    }
  }
  m.vertices = static_cast<std::size_t>(side) * side;
  return m;
}

void BuildMesh(benchmark::State& state, const Mesh& mesh) {
  Map map("bench", g_host);
  for (auto _ : state) {
    map._BuildMesh(mesh.root);
    benchmark::DoNotOptimize(map.pointList().data());
  }
  state.counters["vertices"] = static_cast<double>(map.pointList().size());
}

void BM_BuildMesh1000(benchmark::State& state) { BuildMesh(state, g_small); }
void BM_BuildMesh10000(benchmark::State& state) { BuildMesh(state, g_large); }
BENCHMARK(BM_BuildMesh1000)->Apply(qzbench::Timed);
BENCHMARK(BM_BuildMesh10000)->Apply(qzbench::Timed);

// Both meshes must weld to exactly their vertex count and form one region, or the times compare
// different work.
bool Checked(const Mesh& mesh) {
  Map map("check", g_host);
  map._BuildMesh(mesh.root);
  return map.pointList().size() == mesh.vertices && map.gridSetList().size() == 1;
}

}  // namespace

int main(int argc, char** argv) {
  g_engine = std::make_unique<engine::Engine>();
  g_small = MakeGrid(32);   // 1,024 vertices
  g_large = MakeGrid(100);  // 10,000 vertices
  if (!Checked(g_small) || !Checked(g_large)) {
    std::fprintf(stderr, "map_mesh_bench: the meshes did not weld as built\n");
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"map_mesh_10000_vs_1000_vertices", 15,
                                  qzbench::TimeRatio("BM_BuildMesh10000", "BM_BuildMesh1000")}});
}
