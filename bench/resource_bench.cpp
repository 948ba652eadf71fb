// The resource manager's two hot paths against plain baselines of the same run.
//
// - Lookup: GetResource of an existing path (a texture among 1,000, with a name map of 1,000
//   entries loaded, as after Initialize) against std::unordered_map<std::string, ...>::find of the
//   same key. The lookup also maps the name, strips the extension and hands out a shared handle.
// - Sweep: one sweep over 100,000 loaded, referenced text resources (idle, none may go) against a
//   loop making one virtual call per object over 100,000 objects of the same size, allocated the
//   same way (one heap block each), so both walks meet the same memory.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "QZFramework/resources/PathManager.h"
#include "QZFramework/resources/ResourceManager.h"
#include "bench/BenchRatios.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace {

using namespace QZ::Framework;

constexpr int kLookupResources = 1000;
constexpr int kSweepResources = 100000;

std::string IconPath(int i) { return "UI/Common/Icons/icon_" + std::to_string(10000 + i) + ".png"; }

// ---------------------------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------------------------
struct LookupFixture {
  std::string key = IconPath(421);
  std::unordered_map<std::string, std::shared_ptr<IResource>> plain;

  LookupFixture() {
    PathManager::ResourceNameMap names;
    for (int i = 0; i < kLookupResources; ++i)
      names.emplace("Name" + std::to_string(i), IconPath(i));
    PathManager::SetResourceMap(std::move(names));
    for (int i = 0; i < kLookupResources; ++i) {
      plain.emplace(IconPath(i), ResourceManager::GetResource<engine::Texture2D>(IconPath(i)));
    }
  }
};

LookupFixture& lookup() {
  static LookupFixture f;
  return f;
}

void BM_PlainMapLookup(benchmark::State& state) {
  LookupFixture& f = lookup();
  for (auto _ : state) {
    auto found = f.plain.find(f.key);
    benchmark::DoNotOptimize(found->second.get());
  }
}

void BM_GetResource(benchmark::State& state) {
  LookupFixture& f = lookup();
  for (auto _ : state) {
    auto resource = ResourceManager::GetResource<engine::Texture2D>(f.key);
    benchmark::DoNotOptimize(resource.get());
  }
}

// ---------------------------------------------------------------------------------------------
// Sweep
// ---------------------------------------------------------------------------------------------
class Idle {
 public:
  virtual ~Idle() = default;
  virtual bool TryUnload() = 0;
};
class IdleObject final : public Idle {
 public:
  bool TryUnload() override { return held_ == 0; }

 private:
  int held_ = 1;
  char padding_[sizeof(TextResource) - sizeof(Idle) - sizeof(int)] = {};
};

struct SweepFixture {
  std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
  std::vector<std::unique_ptr<Idle>> plain;
  std::vector<std::shared_ptr<TextResource>> resources;
  ResourceReferencer holder = ResourceReferencer::New("Bench");

  SweepFixture() {
    engine->LoadFirstScene();
    // Loaded through the editor loader (no containers needed), then seen as a device build.
    auto* text = engine::AssetStore::Add(
        std::make_unique<engine::TextAsset>("t", std::make_shared<const engine::Bytes>()));
    ResourceManager::isEditor = true;
    ResourceManager::editorLoadAssetFunction =
        [text](const std::string&, engine::AssetType) -> engine::Object* { return text; };
    std::vector<engine::Task<>> loads;
    for (int i = 0; i < kSweepResources; ++i) {
      plain.push_back(std::make_unique<IdleObject>());
      auto resource =
          ResourceManager::GetResource<engine::TextAsset>("Bench/t" + std::to_string(i));
      resource->AddReference(holder, "");
      loads.push_back(resource->PreLoadAsync(LoadPriority::High));
      resources.push_back(std::move(resource));
    }
    while (!loads.back().IsCompleted()) engine->Tick(1.0f / 60.0f);
    ResourceManager::isEditor = false;
  }
};

SweepFixture& sweep() {
  static SweepFixture f;
  return f;
}

void BM_VirtualCallLoop(benchmark::State& state) {
  SweepFixture& f = sweep();
  for (auto _ : state) {
    int unloaded = 0;
    for (const auto& object : f.plain) unloaded += object->TryUnload();
    benchmark::DoNotOptimize(unloaded);
  }
}

void BM_SweepIdleResources(benchmark::State& state) {
  SweepFixture& f = sweep();
  for (auto _ : state) ResourceManager::_OnUpdate(ResourceManager::kSweepInterval);
  if (f.resources.front()->loadStatus() != LoadStatus::Complete)
    state.SkipWithError("a held resource was released");
}

BENCHMARK(BM_PlainMapLookup)->Apply(qzbench::Timed);
BENCHMARK(BM_GetResource)->Apply(qzbench::Timed);
BENCHMARK(BM_VirtualCallLoop)->Apply(qzbench::Timed);
BENCHMARK(BM_SweepIdleResources)->Apply(qzbench::Timed);

}  // namespace

int main(int argc, char** argv) {
  engine::Debug::SetConsoleOutput(false);
  return qzbench::RunWithRatios(
      argc, argv,
      {{"get_resource_vs_unordered_map", 2,
        qzbench::TimeRatio("BM_GetResource", "BM_PlainMapLookup")},
       {"sweep_vs_virtual_call_loop", 5,
        qzbench::TimeRatio("BM_SweepIdleResources", "BM_VirtualCallLoop")}});
}
