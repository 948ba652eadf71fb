#pragma once
// The frame loop's own state: behaviour lists, the start queue, routines, destruction. Not for
// use outside engine/.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineInternal.h"
#include "engine/scene/GameObject.h"

namespace engine {

// Behaviours that receive one per-frame callback, in execution order. Removal leaves a hole that is
// closed before the next walk, and additions wait until then, so callbacks may enable, disable or
// destroy behaviours while a walk runs. Walking allocates nothing.
class BehaviourList {
 public:
  explicit BehaviourList(int slot) : slot_(slot) {}
  void Add(Behaviour* b, uint64_t seq);
  void Remove(Behaviour* b);
  template <class F>
  void Each(F&& f) {
    Settle();
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i)
      if (Behaviour* b = entries_[i].behaviour) f(b);
  }

 private:
  struct Entry {
    Behaviour* behaviour;
    int order;
    uint64_t seq;
  };
  static constexpr int kPending = -2;
  void Settle();

  int slot_;
  bool holes_ = false;
  std::vector<Entry> entries_;
  std::vector<Entry> pending_;
};

struct Engine::Impl {
  BehaviourList lists[3] = {BehaviourList(0), BehaviourList(1), BehaviourList(2)};
  std::vector<Ref<Behaviour>> startQueue;
  std::vector<std::shared_ptr<Coroutine>> coroutines;
  std::vector<Ref<Object>> destroyQueue;
  std::vector<std::unique_ptr<Object>> graveyard;
  uint64_t seq = 0;
  int routineWalks = 0;

  // Lifecycle transitions of one behaviour.
  void Attached(Behaviour* b);
  void Activated(Behaviour* b);
  void Deactivated(Behaviour* b);
  void Destroying(Behaviour* b);
  void Enable(Behaviour* b);
  void Disable(Behaviour* b);

  void RunStarts();
  void StartRoutine(const std::shared_ptr<Coroutine>& co);
  void Step(const std::shared_ptr<Coroutine>& co);
  bool Due(Coroutine& co, bool endOfFrame) const;
  void RunRoutines(bool endOfFrame);
  void StopRoutinesOf(const Behaviour* b);
  void ProcessDestroyQueue();
};

// Moves an object that is being destroyed into the engine's graveyard (freed after the frame).
void Bury(std::unique_ptr<Object> object);

}  // namespace engine
