#include "engine/core/Delegate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/GameObject.h"

using namespace engine;

namespace {
struct Target : Object {
  int hits = 0;
  void Hit() { ++hits; }
};
}  // namespace

TEST(EventTest, RemovesLastEqualHandlerAndSnapshotsTheRaise) {
  Engine eng;
  Target t;
  Event<> ev;
  auto hit = Delegate<void()>::Bind<&Target::Hit>(&t);
  ev += hit;
  ev += hit;
  int order = 0, secondRanAt = -1;
  Delegate<void()> second([&] { secondRanAt = order++; });
  Delegate<void()> remover([&] {
    ev -= second;
    ++order;
  });
  ev += remover;
  ev += second;
  ev.Raise();  // second is removed during the raise but still runs in it
  EXPECT_EQ(t.hits, 2);
  EXPECT_EQ(secondRanAt, 1);
  ev.Raise();
  EXPECT_EQ(secondRanAt, 1);
  ev -= hit;
  EXPECT_EQ(ev.size(), 2u);  // one hit + remover
}

TEST(EventTest, HandlerOfADestroyedObjectIsSkipped) {
  Engine eng;
  eng.LoadFirstScene();
  struct Comp : Behaviour {
    int* hits = nullptr;
    void Hit() { ++*hits; }
  };
  int hits = 0;
  auto* go = GameObject::Create("x");
  auto* c = go->AddComponent<Comp>();
  c->hits = &hits;
  const Ref<Comp> ref = c;
  Event<> ev;
  Delegate<void()> killer([&] { DestroyImmediate(go); });
  ev += killer;
  ev += Delegate<void()>::Bind<&Comp::Hit>(c);
  ev.Raise();  // the component dies before its handler's turn (its memory lives to the frame's end)
  EXPECT_FALSE(ref);
  EXPECT_EQ(hits, 0);
}

// Subscribing from other threads while the main thread raises: every raise walks a whole list, so
// the steady handler runs exactly once per raise, and the list ends as it began.
TEST(EventTest, HandlersAddedAndRemovedFromOtherThreadsWhileRaising) {
  Event<int> ev;
  std::atomic<int> always{0};
  Delegate<void(int)> steady([&always](int) { always.fetch_add(1, std::memory_order_relaxed); });
  ev += steady;

  constexpr int kThreads = 4, kRounds = 500;
  std::atomic<int> transientCalls{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      for (int r = 0; r < kRounds; ++r) {
        Delegate<void(int)> transient([&transientCalls](int) { transientCalls.fetch_add(1); });
        ev.Add(transient);
        ev.Remove(transient);
      }
    });
  }
  go.store(true);
  int raises = 0;
  // Raise until every writer is done, then once more: the list is back to the steady handler.
  std::atomic<int> finished{0};
  std::thread watcher([&] {
    for (auto& t : threads) t.join();
    finished.store(1);
  });
  while (finished.load() == 0) {
    ev.Raise(raises);
    ++raises;
  }
  watcher.join();
  ev.Raise(raises++);
  EXPECT_EQ(always.load(), raises);
  EXPECT_EQ(ev.size(), 1u);
}
