#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "engine/core/EngineInternal.h"
#include "engine/scene/Scene.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Statics: engine instance, posted work, hooks, time, application
// ---------------------------------------------------------------------------------------------
namespace {
Engine* g_engine = nullptr;

struct PostQueue {
  std::mutex mutex;
  std::vector<std::function<void()>> work;
};
PostQueue& postQueue() {
  static PostQueue q;
  return q;
}

// Facade state is often first reached from a worker thread (a log line), which registers its
// teardown hook there: the list has its own lock.
struct TeardownHooks {
  std::mutex mutex;
  std::vector<void (*)()> hooks;
};
TeardownHooks& teardownHooks() {
  static TeardownHooks h;
  return h;
}
std::vector<void (*)()>& afterLoadHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point g_processStart = SteadyClock::now();
std::function<double()> g_realtimeClock;

struct Paths {
  std::string packaged = "Data";
  std::string writable = "Save";
};
Paths& paths() {
  static Paths p;
  return p;
}

void DrainPosted() {
  std::vector<std::function<void()>> work;
  {
    auto& q = postQueue();
    std::lock_guard lock(q.mutex);
    work.swap(q.work);
  }
  for (auto& w : work) SafeCall(nullptr, w);
}
}  // namespace

float Time::realtimeSinceStartup() {
  if (g_realtimeClock) return static_cast<float>(g_realtimeClock());
  return std::chrono::duration<float>(SteadyClock::now() - g_processStart).count();
}
void Time::SetRealtimeClock(std::function<double()> clock) { g_realtimeClock = std::move(clock); }

void Application::Quit(int exitCode) {
  quitRequested_ = true;
  exitCode_ = exitCode;
}
Event<>& Application::quitting() {
  // Quit watchers belong to one engine's content. lowMemory keeps its process-wide subscribers
  // (the boot installs its platform hooks once per process).
  struct Quitting {
    Event<> event;
  };
  return EngineOwned<Quitting>().event;
}
Event<>& Application::lowMemory() {
  static Event<> e;
  return e;
}
const std::string& Application::streamingAssetsPath() { return paths().packaged; }
const std::string& Application::persistentDataPath() { return paths().writable; }
void Application::SetDataPaths(std::string packaged, std::string writable) {
  paths().packaged = std::move(packaged);
  paths().writable = std::move(writable);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] BehaviourList
// ---------------------------------------------------------------------------------------------
void BehaviourList::Add(Behaviour* b, uint64_t seq) {
  pending_.push_back({b, b->executionOrder_, seq});
  b->slots_[slot_] = kPending;
}

void BehaviourList::Remove(Behaviour* b) {
  int& slot = b->slots_[slot_];
  if (slot >= 0) {
    entries_[static_cast<std::size_t>(slot)].behaviour = nullptr;
    holes_ = true;
  } else if (slot == kPending) {
    auto it = std::find_if(pending_.begin(), pending_.end(), [b](const Entry& e) { return e.behaviour == b; });
    if (it != pending_.end()) pending_.erase(it);
  }
  slot = -1;
}

void BehaviourList::Settle() {
  if (!holes_ && pending_.empty()) return;
  auto before = [](const Entry& a, const Entry& b) { return a.order != b.order ? a.order < b.order : a.seq < b.seq; };
  if (holes_) {
    std::erase_if(entries_, [](const Entry& e) { return e.behaviour == nullptr; });
    holes_ = false;
  }
  if (!pending_.empty()) {
    std::sort(pending_.begin(), pending_.end(), before);
    const auto mid = static_cast<std::ptrdiff_t>(entries_.size());
    entries_.insert(entries_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    std::inplace_merge(entries_.begin(), entries_.begin() + mid, entries_.end(), before);
  }
  for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].behaviour->slots_[slot_] = static_cast<int>(i);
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
  if (b->enabled_ && !b->registered_ && b->gameObject()->activeInHierarchy()) Enable(b);
}

void Engine::Impl::Deactivated(Behaviour* b) {
  if (b->registered_) Disable(b);
  StopRoutinesOf(b);
}

void Engine::Impl::Destroying(Behaviour* b) {
  if (b->registered_) Disable(b);
  StopRoutinesOf(b);
  if (b->awoken_) SafeCall(b, [b] { b->OnDestroy(); });
}

void Engine::Impl::Enable(Behaviour* b) {
  b->registered_ = true;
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
    std::vector<Ref<Behaviour>> batch;
    batch.swap(startQueue);
    std::stable_sort(batch.begin(), batch.end(), [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) {
      const int oa = a ? a->executionOrder_ : 0, ob = b ? b->executionOrder_ : 0;
      return oa < ob;
    });
    for (auto& r : batch) {
      Behaviour* b = r.get();
      if (!b) continue;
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
    Debug::LogError("Coroutine couldn't be started because the game object '" + gameObject()->name() +
                        "' is inactive!",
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
  if (!more || co->stopped_) {
    co->finished_ = true;
    return;
  }
  const WaitValue& wait = co->routine_.Current();
  if (auto* seconds = std::get_if<float>(&wait)) {
    co->resumeAt_ = Time::timeAsDouble() + static_cast<double>(*seconds);
  } else if (auto* nested = std::get_if<std::shared_ptr<Routine>>(&wait)) {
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
  if (std::holds_alternative<WaitForEndOfFrame>(wait)) return endOfFrame;
  if (endOfFrame) return false;
  if (std::holds_alternative<float>(wait)) return Time::timeAsDouble() >= co.resumeAt_;
  if (std::holds_alternative<std::shared_ptr<Routine>>(wait) || std::holds_alternative<std::shared_ptr<Coroutine>>(wait))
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
  const std::size_t n = coroutines.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::shared_ptr<Coroutine> co = coroutines[i];
    if (co->finished_ || co->stopped_) continue;
    if (!co->owner_) {
      co->stopped_ = true;
      continue;
    }
    if (Due(*co, endOfFrame)) Step(co);
  }
  if (--routineWalks == 0)
    std::erase_if(coroutines, [](const std::shared_ptr<Coroutine>& c) { return c->finished_ || c->stopped_; });
}

void Engine::Impl::StopRoutinesOf(const Behaviour* b) {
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

void Bury(std::unique_ptr<Object> object) {
  if (g_engine) g_engine->impl_->graveyard.push_back(std::move(object));
}

void Destroy(Object* object) {
  if (!object || object->destroyed() || !g_engine) return;
  g_engine->impl_->destroyQueue.emplace_back(object);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Engine
// ---------------------------------------------------------------------------------------------
Engine::Engine() : impl_(std::make_unique<Impl>()), mainThread_(std::this_thread::get_id()) {
  if (g_engine) throw std::logic_error("only one engine may exist at a time");
  g_engine = this;
  Time::s = Time::kStart;
  Application::isPlaying_ = true;
  Application::quitRequested_ = false;
  Application::exitCode_ = 0;
}

Engine::~Engine() {
  impl_->worker.reset();  // joined before anything it might still post about goes away
  auto& roots = SceneManager::mutableRoots();
  while (!roots.empty()) DestroyImmediate(roots.back().get());
  impl_->destroyQueue.clear();
  impl_->coroutines.clear();
  impl_->graveyard.clear();
  {
    // Work posted for this engine must not run in the next one.
    auto& q = postQueue();
    std::lock_guard lock(q.mutex);
    q.work.clear();
  }
  // A hook may reach a facade whose state is not yet made, which registers one more hook (run by
  // the next engine's teardown): walk by index, taking each hook under the lock.
  auto& t = teardownHooks();
  for (size_t i = [&] { std::lock_guard lock(t.mutex); return t.hooks.size(); }(); i-- > 0;) {
    void (*hook)() = nullptr;
    {
      std::lock_guard lock(t.mutex);
      hook = t.hooks[i];
    }
    SafeCall(nullptr, hook);
  }
  Application::isPlaying_ = false;
  g_engine = nullptr;
}

Engine& Engine::instance() {
  if (!g_engine) throw std::logic_error("no engine is running");
  return *g_engine;
}
bool Engine::exists() { return g_engine != nullptr; }

void Engine::Post(std::function<void()> work) {
  if (!work) return;
  auto& q = postQueue();
  std::lock_guard lock(q.mutex);
  q.work.push_back(std::move(work));
}

void Engine::RegisterAfterFirstSceneLoad(void (*hook)()) { afterLoadHooks().push_back(hook); }

namespace {
std::vector<void (*)()>& frameHooks(Engine::FramePhase phase) {
  static std::vector<void (*)()> hooks[2];
  return hooks[static_cast<int>(phase)];
}
void RunFrameHooks(Engine::FramePhase phase) {
  auto& hooks = frameHooks(phase);
  for (size_t i = 0; i < hooks.size(); ++i) SafeCall(nullptr, hooks[i]);  // a hook may register another
}
}  // namespace

void Engine::RegisterFrameHook(FramePhase phase, void (*hook)()) {
  auto& hooks = frameHooks(phase);
  if (std::find(hooks.begin(), hooks.end(), hook) == hooks.end()) hooks.push_back(hook);
}

void Engine::RegisterTeardownHook(void (*hook)()) {
  auto& t = teardownHooks();
  std::lock_guard lock(t.mutex);
  if (std::find(t.hooks.begin(), t.hooks.end(), hook) == t.hooks.end()) t.hooks.push_back(hook);
}

void Engine::LoadFirstScene(const std::function<void()>& build, const std::string& name) {
  SceneManager::LoadScene(name, build);
  if (!firstSceneLoaded_) {
    firstSceneLoaded_ = true;
    for (auto hook : afterLoadHooks()) SafeCall(nullptr, hook);
  }
}

void Engine::Tick(float deltaTime) {
  if (!(deltaTime >= 0.0f) || std::isinf(deltaTime))
    throw std::invalid_argument("Engine::Tick: frame time must be a finite number of seconds >= 0");
  if (inFrame_) throw std::logic_error("Engine::Tick called from inside a frame");
  inFrame_ = true;
  auto& t = Time::s;
  t.frameCount += 1;
  t.unscaledDeltaTime = deltaTime;
  t.deltaTime = static_cast<double>(deltaTime) * t.timeScale;
  t.unscaledTime += deltaTime;
  t.time += t.deltaTime;

  DrainPosted();
  RunFrameHooks(FramePhase::EarlyUpdate);
  impl_->RunStarts();
  impl_->lists[0].Each([](Behaviour* b) { SafeCall(b, [b] { b->Update(); }); });
  impl_->RunRoutines(false);
  impl_->lists[1].Each([](Behaviour* b) { SafeCall(b, [b] { b->LateUpdate(); }); });
  RunFrameHooks(FramePhase::WillRender);
  impl_->lists[2].Each([](Behaviour* b) { SafeCall(b, [b] { b->OnGUI(); }); });
  impl_->RunRoutines(true);
  impl_->ProcessDestroyQueue();
  impl_->graveyard.clear();
  inFrame_ = false;
}

int64_t Engine::Run(const RunOptions& options) {
  using namespace std::chrono;
  const auto start = SteadyClock::now();
  auto last = start;
  int64_t frames = 0;
  constexpr double kMaxDelta = 1.0 / 3.0;  // a stall does not turn into one huge simulation step
  while (!Application::quitRequested()) {
    if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
    if (options.maxSeconds >= 0 && duration<double>(SteadyClock::now() - start).count() >= options.maxSeconds) break;
    const int fps = Application::targetFrameRate() > 0 ? Application::targetFrameRate() : 60;
    const auto frameTime = duration_cast<SteadyClock::duration>(duration<double>(1.0 / fps));
    std::this_thread::sleep_until(last + frameTime);
    const auto now = SteadyClock::now();
    const double dt = std::min(duration<double>(now - last).count(), kMaxDelta);
    last = now;
    Tick(static_cast<float>(dt));
    ++frames;
  }
  AnnounceQuit();
  return frames;
}

void Engine::AnnounceQuit() {
  if (quitAnnounced_) return;
  quitAnnounced_ = true;
  std::vector<Ref<Behaviour>> targets;
  std::vector<GameObject*> stack;
  for (auto it = SceneManager::roots().rbegin(); it != SceneManager::roots().rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    if (!go->activeInHierarchy()) continue;
    for (auto& c : go->components())
      if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->awoken_) targets.emplace_back(b);
    for (auto it = go->children().rbegin(); it != go->children().rend(); ++it) stack.push_back(it->get());
  }
  for (auto& r : targets)
    if (Behaviour* b = r.get()) SafeCall(b, [b] { b->OnApplicationQuit(); });
  SafeCall(nullptr, [] { Application::quitting().Raise(); });
}

void Engine::NotifyLowMemory() {
  SafeCall(nullptr, [] { Application::lowMemory().Raise(); });
}

}  // namespace engine
