/*
 * Runs the engine from construction to teardown and, in Tick, one frame at a time. Enable puts a
 * behaviour into up to three callback lists by its mask and queues its Start; Disable takes it out
 * again. Callbacks may change all this while it is being walked, so changes are deferred: list
 * additions wait in pending_ until Settle, stopped routines are only flagged until a walk ends,
 * and Destroy queues its object for the frame's end. State flags are set before the callback they
 * belong to, so a nested call sees the new state.
 */
#include "engine/scene/FrameLoop.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/scene/Scene.h"

// The frame loop: the engine's life and one frame, over the scene's behaviours and routines.
namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] BehaviourList
// ---------------------------------------------------------------------------------------------
void BehaviourList::Add(Behaviour* b, uint64_t seq) {
  // A new entry waits outside entries_ until Settle, so adding never moves existing entries;
  // kPending tells Remove where to look.
  pending_.push_back({b, b->executionOrder_, seq});
  b->slots_[slot_] = kPending;
}

void BehaviourList::Remove(Behaviour* b) {
  int& slot = b->slots_[slot_];
  // A settled entry is only blanked, so the other slots stay right until Settle closes the gap. A
  // behaviour not in this list matches neither case, which lets Disable call Remove on every list.
  if (slot >= 0) {
    entries_[static_cast<std::size_t>(slot)].behaviour = nullptr;
    holes_ = true;
  } else if (slot == kPending) {
    auto it = std::find_if(pending_.begin(), pending_.end(),
                           [b](const Entry& e) { return e.behaviour == b; });
    if (it != pending_.end()) pending_.erase(it);
  }
  slot = -1;
}

void BehaviourList::Settle() {
  if (!holes_ && pending_.empty()) return;
  auto before = [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  };
  if (holes_) {
    std::erase_if(entries_, [](const Entry& e) { return e.behaviour == nullptr; });
    holes_ = false;
  }
  if (!pending_.empty()) {
    std::sort(pending_.begin(), pending_.end(), before);
    const auto mid = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.insert(entries_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    // Both halves are sorted by order, then seq. Entries (0, 1) and (5, 2) merged with a pending
    // (0, 3) give (0, 1), (0, 3), (5, 2); the slots are then renumbered because entries have
    // moved.
    std::inplace_merge(entries_.begin(), entries_.begin() + mid, entries_.end(), before);
  }
  for (std::size_t i = 0; i < entries_.size(); ++i)
    entries_[i].behaviour->slots_[slot_] = static_cast<int>(i);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Behaviour lifecycle
// ---------------------------------------------------------------------------------------------
void Engine::Impl::Attached(Behaviour* b) {
  if (b->gameObject()->activeInHierarchy()) Activated(b);
}

void Engine::Impl::Activated(Behaviour* b) {
  if (!b->awoken_) {
    b->awoken_ = true;
    SafeCall(b, [b] { b->Awake(); });
    if (b->destroyed()) return;
  }
  // Awake may have switched the behaviour off, deactivated its object or already enabled it
  // through set_enabled, so all three conditions are read afresh.
  if (b->enabled_ && !b->registered_ && b->gameObject()->activeInHierarchy()) Enable(b);
}

void Engine::Impl::Deactivated(Behaviour* b) {
  if (b->registered_) Disable(b);
  // Routines end with the object's activity, not with enabled_: set_enabled(false) reaches only
  // Disable and leaves them running.
  StopRoutinesOf(b);
}

void Engine::Impl::Destroying(Behaviour* b) {
  if (b->registered_) Disable(b);
  StopRoutinesOf(b);
  if (b->awoken_) SafeCall(b, [b] { b->OnDestroy(); });
}

void Engine::Impl::Enable(Behaviour* b) {
  b->registered_ = true;
  // One number serves all three lists, so behaviours of equal execution order run in the same
  // sequence in each phase.
  const uint64_t s = ++seq;
  if (b->callbackMask_ & detail::kUpdate) lists[0].Add(b, s);
  if (b->callbackMask_ & detail::kLateUpdate) lists[1].Add(b, s);
  if (b->callbackMask_ & detail::kOnGUI) lists[2].Add(b, s);
  if (!b->started_ && !b->inStartQueue_) {
    b->inStartQueue_ = true;
    startQueue.emplace_back(b);
  }
  SafeCall(b, [b] { b->OnEnable(); });
}

void Engine::Impl::Disable(Behaviour* b) {
  b->registered_ = false;
  for (auto& list : lists) list.Remove(b);
  SafeCall(b, [b] { b->OnDisable(); });
}

void Engine::Impl::RunStarts() {
  // Starts may enable more behaviours; those start in this pass too, before their first Update.
  while (!startQueue.empty()) {
    // Takes the queue away before running it, because a Start that enables another behaviour
    // appends to startQueue; the outer loop picks that up.
    std::vector<Ref<Behaviour>> batch;
    batch.swap(startQueue);
    std::stable_sort(batch.begin(), batch.end(),
                     [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) {
                       const int oa = a ? a->executionOrder_ : 0, ob = b ? b->executionOrder_ : 0;
                       return oa < ob;
                     });
    for (auto& r : batch) {
      Behaviour* b = r.get();
      if (!b) continue;
      // Cleared even when Start is then skipped: a behaviour disabled before its Start keeps
      // started_ false, and its next Enable must be able to queue it again.
      b->inStartQueue_ = false;
      if (b->started_ || !b->registered_) continue;
      b->started_ = true;
      SafeCall(b, [b] { b->Start(); });
    }
  }
}

void Behaviour::set_enabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!awoken_ || !gameObject()->activeInHierarchy() || destroyed()) return;
  auto& impl = *Engine::instance().impl_;
  if (value) impl.Enable(this);
  else impl.Disable(this);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Engine routines
// ---------------------------------------------------------------------------------------------
std::shared_ptr<Coroutine> Behaviour::StartCoroutine(Routine routine) {
  if (!routine) return nullptr;
  if (destroyed() || !gameObject()->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" +
                        gameObject()->name() + "' is inactive!",
                    this);
    return nullptr;
  }
  auto co = std::make_shared<Coroutine>();
  co->routine_ = std::move(routine);
  co->owner_ = this;
  Engine::instance().impl_->StartRoutine(co);
  return co;
}

void Behaviour::StopCoroutine(const std::shared_ptr<Coroutine>& coroutine) {
  // Another behaviour's routine is left alone. The flag takes effect at the next walk, or at the
  // end of the current step if the routine stops itself.
  if (coroutine && coroutine->owner_ == this) coroutine->stopped_ = true;
}

void Behaviour::StopAllCoroutines() { Engine::instance().impl_->StopRoutinesOf(this); }

void Engine::Impl::StartRoutine(const std::shared_ptr<Coroutine>& co) {
  Step(co);
  if (!co->finished_) coroutines.push_back(co);
}

void Engine::Impl::Step(const std::shared_ptr<Coroutine>& co) {
  bool more = false;
  try {
    more = co->routine_.MoveNext();
  } catch (const std::exception& e) {
    Debug::LogException(e, co->owner_.get());
  } catch (...) {
    Debug::Write(LogType::Exception, "unknown exception in a routine", co->owner_.get(), "unknown");
  }
  co->waitingOn_.reset();
  // An exception leaves more false, so the routine counts as finished and is not resumed.
  if (!more || co->stopped_) {
    co->finished_ = true;
    return;
  }
  const WaitValue& wait = co->routine_.Current();
  if (auto* seconds = std::get_if<float>(&wait)) {
    // Uses scaled time: a wait of 0.5 yielded at time 10 is due in the first walk at or after
    // 10.5.
    co->resumeAt_ = Time::timeAsDouble() + static_cast<double>(*seconds);
  } else if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&wait)) {
    // The nested routine moves into a coroutine of its own and takes its first step at once. The
    // parent is released when Due finds this child finished or stopped.
    auto child = std::make_shared<Coroutine>();
    if (*nested) child->routine_ = std::move(**nested);
    child->owner_ = co->owner_;
    co->waitingOn_ = child;
    StartRoutine(child);
  } else if (auto* started = std::get_if<std::shared_ptr<Coroutine>>(&wait)) {
    co->waitingOn_ = *started;
  }
}

bool Engine::Impl::Due(Coroutine& co, bool endOfFrame) const {
  const WaitValue& wait = co.routine_.Current();
  // Tick walks the routines twice a frame, and a routine is due in only one of the walks: the
  // end-of-frame walk resumes WaitForEndOfFrame and nothing else.
  if (std::holds_alternative<WaitForEndOfFrame>(wait)) return endOfFrame;
  if (endOfFrame) return false;
  if (std::holds_alternative<float>(wait)) return Time::timeAsDouble() >= co.resumeAt_;
  if (std::holds_alternative<std::shared_ptr<Routine>>(wait) ||
      std::holds_alternative<std::shared_ptr<Coroutine>>(wait))
    return !co.waitingOn_ || co.waitingOn_->finished_ || co.waitingOn_->stopped_;
  if (auto* y = std::get_if<std::shared_ptr<YieldInstruction>>(&wait)) {
    if (!*y) return true;
    bool keep = false;
    SafeCall(co.owner_.get(), [&] { keep = (*y)->keepWaiting(); });
    return !keep;
  }
  return true;  // nothing, or anything else
}

void Engine::Impl::RunRoutines(bool endOfFrame) {
  ++routineWalks;
  // Routines added during the walk have already had their first step, so the fixed n leaves them
  // for the next walk.
  const std::size_t n = coroutines.size();
  for (std::size_t i = 0; i < n; ++i) {
    // A copy of the pointer, since Step may append to coroutines and move its storage.
    std::shared_ptr<Coroutine> co = coroutines[i];
    if (co->finished_ || co->stopped_) continue;
    if (!co->owner_) {
      co->stopped_ = true;
      continue;
    }
    if (Due(*co, endOfFrame)) Step(co);
  }
  // Erasing shifts indices, so it waits until the outermost walk is over.
  if (--routineWalks == 0)
    std::erase_if(coroutines,
                  [](const std::shared_ptr<Coroutine>& c) { return c->finished_ || c->stopped_; });
}

void Engine::Impl::StopRoutinesOf(const Behaviour* b) {
  // Flags rather than erases, because it may be called in the middle of a walk. Routines whose
  // owner is gone are flagged as well.
  for (auto& co : coroutines)
    if (co->owner_.get() == b || !co->owner_) co->stopped_ = true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Destruction
// ---------------------------------------------------------------------------------------------
void Engine::Impl::ProcessDestroyQueue() {
  // Destroy calls made by OnDestroy handlers join the same pass.
  for (std::size_t i = 0; i < destroyQueue.size(); ++i) {
    Object* o = destroyQueue[i].get();
    if (o) DestroyImmediate(o);
  }
  destroyQueue.clear();
}

// Takes ownership and keeps the object's memory until the graveyard is cleared at the end of Tick,
// so pointers to it further up the call stack stay valid. Without an engine the object is freed on
// return.
void Bury(std::unique_ptr<Object> object) {
  if (Engine::exists()) Engine::instance().impl_->graveyard.push_back(std::move(object));
}

void Destroy(Object* object) {
  if (!object || object->destroyed() || !Engine::exists()) return;
  Engine::instance().impl_->destroyQueue.emplace_back(object);
}
// ---------------------------------------------------------------------------------------------
// [SECTION] Engine
// ---------------------------------------------------------------------------------------------
Engine::Engine() : impl_(std::make_unique<Impl>()), mainThread_(std::this_thread::get_id()) {
  detail::SetCurrentEngine(this);
  Time::s = Time::kStart;
  Application::isPlaying_ = true;
  Application::quitRequested_ = false;
  Application::exitCode_ = 0;
}

Engine::~Engine() {
  detail::StopWorker();  // joined before anything it might still post about goes away
  // Roots go while impl_ and the current engine are still in place, because OnDisable, OnDestroy
  // and Bury may need them. The last root is looked up afresh each time, as handlers may change
  // the list.
  auto& roots = SceneManager::mutableRoots();
  while (!roots.empty()) DestroyImmediate(roots.back().get());
  impl_->destroyQueue.clear();
  impl_->coroutines.clear();
  impl_->graveyard.clear();
  detail::DiscardPosted();  // work posted for this engine must not run in the next one
  detail::RunTeardownHooks();
  Application::isPlaying_ = false;
  detail::SetCurrentEngine(nullptr);
}

void Engine::LoadFirstScene(const std::function<void()>& build, const std::string& name) {
  SceneManager::LoadScene(name, build);
  if (!firstSceneLoaded_) {
    firstSceneLoaded_ = true;
    detail::RunAfterFirstSceneLoadHooks();
  }
}

void Engine::Tick(float deltaTime) {
  // Negated so that NaN fails too. Both checks come before the clock is touched, so a refused call
  // changes nothing.
  if (!(deltaTime >= 0.0f) || std::isinf(deltaTime))
    throw std::invalid_argument("Engine::Tick: frame time must be a finite number of seconds >= 0");
  if (inFrame_) throw std::logic_error("Engine::Tick called from inside a frame");
  inFrame_ = true;
  auto& t = Time::s;
  t.frameCount += 1;
  t.unscaledDeltaTime = deltaTime;
  // timeScale affects only the scaled values: a deltaTime of 0.02 at a scale of 0.5 advances time
  // by 0.01 and unscaledTime by 0.02.
  t.deltaTime = static_cast<double>(deltaTime) * t.timeScale;
  t.unscaledTime += deltaTime;
  t.time += t.deltaTime;

  if (!realTime_) detail::SettleWorker();  // local I/O settles between simulated frames
  detail::DrainPosted();
  detail::RunFrameHooks(FramePhase::EarlyUpdate);
  // Comes before the Update walk; a behaviour enabled later in the frame gets its Start in the
  // next Tick.
  impl_->RunStarts();
  impl_->lists[0].Each([](Behaviour* b) { SafeCall(b, [b] { b->Update(); }); });
  impl_->RunRoutines(false);
  impl_->lists[1].Each([](Behaviour* b) { SafeCall(b, [b] { b->LateUpdate(); }); });
  detail::RunFrameHooks(FramePhase::WillRender);
  impl_->lists[2].Each([](Behaviour* b) { SafeCall(b, [b] { b->OnGUI(); }); });
  impl_->RunRoutines(true);
  detail::RunFrameHooks(FramePhase::EndOfFrame);
  impl_->ProcessDestroyQueue();
  impl_->graveyard.clear();
  inFrame_ = false;
}

void Engine::AnnounceQuit() {
  if (quitAnnounced_) return;
  quitAnnounced_ = true;
  // Collects first and calls afterwards, since a handler may change the hierarchy or destroy a
  // later target. Disabled behaviours are included, as only awoken_ is asked.
  std::vector<Ref<Behaviour>> targets;
  std::vector<GameObject*> stack;
  // Pushed in reverse so that the stack yields roots, and below them children, in hierarchy order,
  // parents first.
  for (auto it = SceneManager::roots().rbegin(); it != SceneManager::roots().rend(); ++it)
    stack.push_back(it->get());
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (!go->activeInHierarchy()) continue;
    for (auto& c : go->components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_) targets.emplace_back(b);
    for (auto it = go->children().rbegin(); it != go->children().rend(); ++it)
      stack.push_back(it->get());
  }
  for (auto& r : targets)
    if (Behaviour* b = r.get()) SafeCall(b, [b] { b->OnApplicationQuit(); });
  SafeCall(nullptr, [] { Application::quitting().Raise(); });
}

}  // namespace engine
