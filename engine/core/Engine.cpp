#include "engine/core/Engine.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "engine/core/EngineInternal.h"

// The engine's process-wide part: the current engine, posted work, the hook lists, the clock and
// the application flags. The frame loop itself (scene, behaviours, routines) is engine/scene/'s.
namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Statics: engine instance, posted work, hooks, time, application
// ---------------------------------------------------------------------------------------------
namespace {
Engine* g_engine = nullptr;

struct PostQueue {
  std::mutex mutex;
  std::vector<std::function<void()>> work;
  uint64_t posted = 0;
};
// A function-local static is built on first use, so another file's static initialiser can post
// before this file's own statics exist.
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

void DrainPostedWork() {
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
// [SECTION] Engine: instance, posted work, hook registration, the real-time loop
// ---------------------------------------------------------------------------------------------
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
  ++q.posted;
}

uint64_t Engine::postedCount() {
  auto& q = postQueue();
  std::lock_guard lock(q.mutex);
  return q.posted;
}

void Engine::RegisterAfterFirstSceneLoad(void (*hook)()) { afterLoadHooks().push_back(hook); }

namespace {
std::vector<void (*)()>& frameHooks(Engine::FramePhase phase) {
  static std::vector<void (*)()> hooks[3];
  return hooks[static_cast<int>(phase)];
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

int64_t Engine::Run(const RunOptions& options) {
  using namespace std::chrono;
  const auto start = SteadyClock::now();
  auto last = start;
  int64_t frames = 0;
  constexpr double kMaxDelta = 1.0 / 3.0;  // a stall does not turn into one huge simulation step
  realTime_ = true;
  struct Restore {
    bool& flag;
    ~Restore() { flag = false; }
  } restore{realTime_};
  while (!Application::quitRequested()) {
    if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
    if (options.maxSeconds >= 0 &&
        duration<double>(SteadyClock::now() - start).count() >= options.maxSeconds)
      break;
    if (const int fps = Application::targetFrameRate(); fps > 0) {
      const auto frameTime = duration_cast<SteadyClock::duration>(duration<double>(1.0 / fps));
      std::this_thread::sleep_until(last + frameTime);
    }
    const auto now = SteadyClock::now();
    const double dt = std::min(duration<double>(now - last).count(), kMaxDelta);
    last = now;
    Tick(static_cast<float>(dt));
    ++frames;
  }
  AnnounceQuit();
  return frames;
}

void Engine::NotifyLowMemory() {
  SafeCall(nullptr, [] { Application::lowMemory().Raise(); });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] What the frame loop calls (EngineInternal.h)
// ---------------------------------------------------------------------------------------------
namespace detail {

void SetCurrentEngine(Engine* engine) {
  if (engine && g_engine) throw std::logic_error("only one engine may exist at a time");
  g_engine = engine;
}

void DrainPosted() { DrainPostedWork(); }

void DiscardPosted() {
  auto& q = postQueue();
  std::lock_guard lock(q.mutex);
  q.work.clear();
}

void RunFrameHooks(Engine::FramePhase phase) {
  auto& hooks = frameHooks(phase);
  for (size_t i = 0; i < hooks.size(); ++i)
    SafeCall(nullptr, hooks[i]);  // a hook may register another
}

void RunAfterFirstSceneLoadHooks() {
  for (auto hook : afterLoadHooks()) SafeCall(nullptr, hook);
}

void RunTeardownHooks() {
  // A hook may reach a facade whose state is not yet made, which registers one more hook (run by
  // the next engine's teardown): walk by index, taking each hook under the lock.
  auto& t = teardownHooks();
  for (size_t i =
           [&] {
             std::lock_guard lock(t.mutex);
             return t.hooks.size();
           }();
       i-- > 0;) {
    void (*hook)() = nullptr;
    {
      std::lock_guard lock(t.mutex);
      hook = t.hooks[i];
    }
    SafeCall(nullptr, hook);
  }
}

}  // namespace detail

}  // namespace engine
