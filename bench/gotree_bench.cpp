// The game-object tree index against what it replaces: walking and searching the scene itself.
//
// One scene tree of 10,000 objects, six levels below the root (fan-out 5 down to level 5, the rest
// spread round-robin over level 5), names drawn at random from 200 distinct names. Three pairs:
// - Build against a plain recursive walk that visits the same objects and reads their names: the
//   cost a window pays when it binds its root, as a rebuild of its kept tree and as the first
//   build of a fresh one.
// - A name lookup from the root, over all 200 names, against a depth-first search of the scene by
//   name, over the same names.
// - A 4-segment path lookup against resolving the same path by scanning each level's children by
//   name, over 200 paths to level-4 objects.
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"
#include "support/GOTree.h"

namespace {

using QZ::Framework::Hierarchy::GOTree;

constexpr int kObjects = 10'000;
constexpr int kDepth = 6;
constexpr int kFanOut = 5;
constexpr int kNames = 200;
constexpr int kPaths = 200;
constexpr int kPathDepth = 4;

struct Scene {
  std::unique_ptr<engine::Engine> engine;
  engine::GameObject* root = nullptr;
  std::vector<std::string> names;
  std::vector<std::string> paths;  // "a/b/c/d" from the root to a level-4 object
  GOTree tree;                     // built once, for the lookups
};

Scene* g_scene = nullptr;

void MakeScene(Scene& s) {
  s.engine = std::make_unique<engine::Engine>();
  s.engine->LoadFirstScene();
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<int> pick(0, kNames - 1);
  for (int i = 0; i < kNames; ++i) s.names.push_back("Node" + std::to_string(i));

  s.root = engine::GameObject::Create("WndRoot");
  std::vector<std::vector<engine::GameObject*>> levels{{s.root}};
  int made = 1;
  for (int depth = 1; depth <= kDepth && made < kObjects; ++depth) {
    std::vector<engine::GameObject*> level;
    const auto& parents = levels.back();
    const bool last = depth == kDepth;
    const int want = last ? kObjects - made : static_cast<int>(parents.size()) * kFanOut;
    for (int i = 0; i < want && made < kObjects; ++i, ++made) {
      engine::GameObject* parent =
          parents[static_cast<std::size_t>(last ? i % parents.size() : i / kFanOut)];
      level.push_back(engine::GameObject::Create(s.names[static_cast<std::size_t>(pick(rng))],
                                                 parent->transform()));
    }
    levels.push_back(std::move(level));
  }

  // Paths to level-4 objects that the first-match rules of both sides agree on: every segment is
  // the first child of that name in scene order (the index takes the earliest inserted sibling).
  const auto firstNamed = [](engine::GameObject* parent,
                             const std::string& name) -> engine::GameObject* {
    for (const auto& c : parent->children())
      if (c->name() == name) return c.get();
    return nullptr;
  };
  std::uniform_int_distribution<std::size_t> pickLeaf(0, levels[kPathDepth].size() - 1);
  while (static_cast<int>(s.paths.size()) < kPaths) {
    engine::GameObject* go = levels[kPathDepth][pickLeaf(rng)];
    std::vector<std::string> segments;
    bool agreed = true;
    for (engine::GameObject* o = go; o != s.root; o = o->transform()->parent()->gameObject()) {
      agreed = agreed && firstNamed(o->transform()->parent()->gameObject(), o->name()) == o;
      segments.insert(segments.begin(), o->name());
    }
    if (!agreed) continue;
    std::string path;
    for (const auto& seg : segments) path += (path.empty() ? "" : "/") + seg;
    s.paths.push_back(std::move(path));
  }
  s.tree.Build(s.root);
}

// --- Build against a walk -------------------------------------------------------------------------
// Reads every name in full, as a first Build must to intern it. (A rebuild finds most name ids kept
// from the previous build, for objects not renamed since; the walk still reads every name.)
std::size_t Walk(const engine::GameObject* go) {
  std::size_t sum = go->name().size();
  for (const char c : go->name()) sum += static_cast<unsigned char>(c);
  for (const auto& c : go->children())
    if (c->activeSelf()) sum += Walk(c.get());
  return sum;
}

void BM_RecursiveWalk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Walk(g_scene->root));
}

// A window record keeps its tree for life and builds it again on every bind, so the table's
// capacity is already there, and each Build starts by letting go of the previous one.
void BM_Build(benchmark::State& state) {
  static GOTree tree;
  for (auto _ : state) {
    tree.Build(g_scene->root);
    benchmark::DoNotOptimize(tree.nodeCount());
  }
  if (tree.nodeCount() != kObjects) state.SkipWithError("the tree does not hold every object");
}

// A window's first bind: a table that grows from its initial size, every name interned from its
// text and every handle made.
void BM_FirstBuild(benchmark::State& state) {
  for (auto _ : state) {
    auto tree = std::make_unique<GOTree>();
    tree->Build(g_scene->root);
    benchmark::DoNotOptimize(tree->nodeCount());
    // Letting the tree go is not part of its build (a window does it when it is destroyed).
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}

// --- name lookups -----------------------------------------------------------------------------------
engine::GameObject* FindDepthFirst(engine::GameObject* go, std::string_view name) {
  for (const auto& c : go->children()) {
    if (c->name() == name) return c.get();
    if (engine::GameObject* found = FindDepthFirst(c.get(), name)) return found;
  }
  return nullptr;
}

void BM_SceneNameSearch(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& name : g_scene->names)
      benchmark::DoNotOptimize(FindDepthFirst(g_scene->root, name));
}

void BM_IndexNameLookup(benchmark::State& state) {
  const GOTree& tree = g_scene->tree;
  for (auto _ : state)
    for (const auto& name : g_scene->names)
      benchmark::DoNotOptimize(tree.GetId(0, name).intValue());
}

// --- path lookups -----------------------------------------------------------------------------------
engine::GameObject* ScanPath(engine::GameObject* go, std::string_view path) {
  std::size_t begin = 0;
  while (go) {
    const std::size_t end = path.find('/', begin);
    const std::string_view segment =
        path.substr(begin, end == std::string_view::npos ? end : end - begin);
    engine::GameObject* next = nullptr;
    for (const auto& c : go->children()) {
      if (c->name() == segment) {
        next = c.get();
        break;
      }
    }
    go = next;
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  return go;
}

void BM_ScanPathLookup(benchmark::State& state) {
  for (auto _ : state)
    for (const auto& path : g_scene->paths) benchmark::DoNotOptimize(ScanPath(g_scene->root, path));
}

void BM_IndexPathLookup(benchmark::State& state) {
  const GOTree& tree = g_scene->tree;
  for (auto _ : state)
    for (const auto& path : g_scene->paths)
      benchmark::DoNotOptimize(tree.GetId(0, path).intValue());
}

BENCHMARK(BM_RecursiveWalk)->Apply(qzbench::Timed);
BENCHMARK(BM_Build)->Apply(qzbench::Timed);
BENCHMARK(BM_FirstBuild)->Apply(qzbench::Timed);
BENCHMARK(BM_SceneNameSearch)->Apply(qzbench::Timed);
BENCHMARK(BM_IndexNameLookup)->Apply(qzbench::Timed);
BENCHMARK(BM_ScanPathLookup)->Apply(qzbench::Timed);
BENCHMARK(BM_IndexPathLookup)->Apply(qzbench::Timed);

// Both sides of each lookup pair must find the same objects, or the times compare different work.
bool SidesAgree(const Scene& s) {
  for (const auto& name : s.names)
    if (s.tree.GetGameObject(s.tree.GetId(0, name)) == nullptr) return false;
  for (const auto& path : s.paths)
    if (s.tree.GetGameObject(0, path) != ScanPath(s.root, path)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Scene scene;
  MakeScene(scene);
  g_scene = &scene;
  if (!SidesAgree(scene)) {
    std::fprintf(stderr, "gotree_bench: the index and the scene walk disagree\n");
    return 1;
  }
  return qzbench::RunWithRatios(
      argc, argv,
      {
          {"gotree_build_vs_recursive_walk", 2.3,
           qzbench::TimeRatio("BM_Build", "BM_RecursiveWalk")},
          {"gotree_first_build_vs_recursive_walk", 3,
           qzbench::TimeRatio("BM_FirstBuild", "BM_RecursiveWalk")},
          {"gotree_name_lookup_vs_scene_dfs", 0.1,
           qzbench::TimeRatio("BM_IndexNameLookup", "BM_SceneNameSearch")},
          {"gotree_path_lookup_vs_child_scan", 2,
           qzbench::TimeRatio("BM_IndexPathLookup", "BM_ScanPathLookup")},
      });
}
