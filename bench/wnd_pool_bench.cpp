// WndPool::Get against the least a slot table can do: index a vector and compare the stored id.
//
// 1,000 windows, a quarter of them freed and allocated again (so their ids carry version 1), then
// 4,096 lookups of ids drawn at random: nine in ten live, the rest stale (the freed versions) or
// out of range. The baseline is a plain vector of {id, record} read by the id's index with one id
// compare; WndPool::Get adds its bounds and active-flag tests. Both sides must agree on every id.
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/BenchRatios.h"
#include "QZUIFramework/windows/WndPool.h"

namespace {

using QZ::Framework::RAID;
using QZ::Framework::WndBase;
using QZ::Framework::WndPool;

constexpr int kWindows = 1000;
constexpr int kLookups = 4096;

struct BareSlot {
  int32_t id;
  WndBase* wnd;
};

struct Fixture {
  std::vector<BareSlot> bare;
  std::vector<RAID> lookups;
};

Fixture* g_fixture = nullptr;

void Make(Fixture& f) {
  std::vector<RAID> live;
  for (int i = 0; i < kWindows; ++i) live.push_back(WndPool::Alloc());
  std::vector<RAID> stale;
  for (int i = 0; i < kWindows; i += 4) {
    stale.push_back(live[static_cast<std::size_t>(i)]);
    WndPool::Free(live[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < kWindows; i += 4) live[static_cast<std::size_t>(i)] = WndPool::Alloc();
  f.bare.resize(static_cast<std::size_t>(WndPool::capacity()), BareSlot{RAID::NULL_ID, nullptr});
  for (const RAID id : live) f.bare[id.index()] = BareSlot{id.intValue(), WndPool::Get(id)};

  std::mt19937 rng(20261223);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> pickLive(0, live.size() - 1),
      pickStale(0, stale.size() - 1);
  for (int i = 0; i < kLookups; ++i) {
    const int p = percent(rng);
    if (p < 90) f.lookups.push_back(live[pickLive(rng)]);
    else if (p < 97) f.lookups.push_back(stale[pickStale(rng)]);
    else f.lookups.push_back(RAID(static_cast<uint16_t>(kWindows + p), uint16_t{0}));
  }
}

WndBase* BareGet(const std::vector<BareSlot>& slots, RAID id) {
  const uint16_t index = id.index();
  if (index >= slots.size()) return nullptr;
  const BareSlot& slot = slots[index];
  return slot.id == id.intValue() ? slot.wnd : nullptr;
}

void BM_BareVectorIndex(benchmark::State& state) {
  const auto& bare = g_fixture->bare;
  for (auto _ : state)
    for (const RAID id : g_fixture->lookups) benchmark::DoNotOptimize(BareGet(bare, id));
}

void BM_WndPoolGet(benchmark::State& state) {
  for (auto _ : state)
    for (const RAID id : g_fixture->lookups) benchmark::DoNotOptimize(WndPool::Get(id));
}

BENCHMARK(BM_BareVectorIndex)->Apply(qzbench::Timed);
BENCHMARK(BM_WndPoolGet)->Apply(qzbench::Timed);

bool SidesAgree(const Fixture& f) {
  for (const RAID id : f.lookups)
    if (BareGet(f.bare, id) != WndPool::Get(id)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Fixture fixture;
  Make(fixture);
  g_fixture = &fixture;
  if (!SidesAgree(fixture)) {
    std::fprintf(stderr, "wnd_pool_bench: the pool and the bare table disagree\n");
    return 1;
  }
  return qzbench::RunWithRatios(argc, argv,
                                {{"wnd_pool_get_vs_bare_vector_index", 1.5,
                                  qzbench::TimeRatio("BM_WndPoolGet", "BM_BareVectorIndex")}});
}
