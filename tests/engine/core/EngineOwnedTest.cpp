#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {
struct Facade {
  static inline int built = 0;
  Facade() { ++built; }
  std::vector<std::string> entries;
  Ref<GameObject> service;
};

std::vector<std::string> g_order;
void First() { g_order.push_back("first"); }
void Second() {
  g_order.push_back("second");
  Engine::RegisterTeardownHook(&First);  // already there: kept once
}
}  // namespace

// What a facade keeps in one engine is gone in the next, as in a fresh process; the reference stays
// valid across the reset.
TEST(EngineOwnedTest, StateIsRebuiltInPlaceWhenAnEngineGoes) {
  Facade* where = nullptr;
  {
    Engine first;
    first.LoadFirstScene();
    Facade& f = EngineOwned<Facade>();
    where = &f;
    f.entries.push_back("from the first engine");
    f.service = GameObject::Create("service");
    EXPECT_EQ(EngineOwned<Facade>().entries.size(), 1u);
  }
  const int builtAfterFirst = Facade::built;
  {
    Engine second;
    second.LoadFirstScene();
    Facade& f = EngineOwned<Facade>();
    EXPECT_EQ(&f, where);
    EXPECT_TRUE(f.entries.empty());
    EXPECT_FALSE(f.service);
    EXPECT_EQ(Facade::built, builtAfterFirst);  // one rebuild per engine, not one per access
  }
}

TEST(EngineOwnedTest, StateFirstReachedFromAWorkerThreadIsResetToo) {
  struct Counter {
    int value = 0;
  };
  {
    Engine eng;
    std::thread([] { EngineOwned<Counter>().value = 5; }).join();
    EXPECT_EQ(EngineOwned<Counter>().value, 5);
  }
  Engine next;
  EXPECT_EQ(EngineOwned<Counter>().value, 0);
}

TEST(EngineOwnedTest, TeardownHooksRunOnceEachInReverseOrder) {
  g_order.clear();
  Engine::RegisterTeardownHook(&First);
  Engine::RegisterTeardownHook(&Second);
  Engine::RegisterTeardownHook(&First);
  { Engine eng; }
  EXPECT_EQ(g_order, (std::vector<std::string>{"second", "first"}));
}
