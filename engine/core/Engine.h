#pragma once
// Engine: the frame loop. One engine exists at a time; tests build one and step it with Tick(dt).
//
// A frame (Tick):
//   1. time advances (scaled by Time::timeScale); outside Run (simulated time) the frame first
//      waits for the engine's worker to finish the jobs queued so far (engine/core/Worker.h);
//   2. work posted from other threads runs (Post), in order; then the EarlyUpdate frame hooks
//      (engine subsystems such as web requests);
//   3. Start of behaviours enabled since the last frame;
//   4. Update; 5. routines waiting for nothing, seconds or wait objects;
//   6. LateUpdate, then the WillRender frame hooks (layout and canvas updates); 7. OnGUI; 8. routines waiting for the end of the frame, then the EndOfFrame hooks (drawing);
//   9. end-of-frame destruction (Destroy), then the memory of destroyed objects is released.
// Within each phase behaviours run by execution order, then by the order they were enabled.
// The engine's life and Tick are the frame loop's (engine/scene/FrameLoop.cpp); this folder keeps
// the process-wide part (posted work, hook lists, EngineOwned) and includes nothing of the scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Time.h"

namespace engine {

class Behaviour;
class Coroutine;
class Object;
class Routine;
void Bury(std::unique_ptr<Object> object);

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& instance();
  static bool exists();
  std::thread::id mainThread() const { return mainThread_; }

  // Builds the first scene, then runs the after-first-scene-load hooks (once per engine).
  void LoadFirstScene(const std::function<void()>& build = {}, const std::string& name = "Main");

  // One frame of `deltaTime` seconds. Throws std::invalid_argument for a negative or NaN time.
  // Called directly, it steps simulated time: local I/O queued on the worker before the frame has
  // finished when it starts, so a load takes the same number of frames on every machine.
  void Tick(float deltaTime);

  struct RunOptions {
    int64_t maxFrames = -1;  // -1: no limit
    double maxSeconds = -1;  // real seconds; -1: no limit
  };
  // The real-time loop at the target frame rate, until Application::Quit or a limit; then announces
  // quitting. Returns the number of frames run. Its frames never wait for the worker.
  int64_t Run(const RunOptions& options);
  // True while Run steps frames (real time); false for frames stepped with Tick directly.
  bool realTime() const { return realTime_; }

  // Announces application quit once: OnApplicationQuit on every behaviour, then Application::quitting.
  void AnnounceQuit();
  // Raises the low-memory notification (the platform calls this).
  void NotifyLowMemory();

  // Thread-safe: runs `work` on the main thread at the start of the next frame.
  static void Post(std::function<void()> work);
  // Works posted since the process started (a figure for benchmarks: each completion that a
  // worker hands back is one).
  static uint64_t postedCount();

  // Hooks run once after the first scene has loaded, before any Start (static registration).
  static void RegisterAfterFirstSceneLoad(void (*hook)());

  // Frame hooks: engine subsystems that run every frame at a fixed point (see the frame order).
  // - Static registration that outlives engines; registering the same hook twice keeps one.
  // - A hook must cope with having nothing to do (no engine state of its own survives an engine).
  // - Hooks run in the order registered; an exception is logged and the frame goes on.
  // EndOfFrame runs after the routines waiting for the end of the frame, before destruction: the
  // renderer draws the finished frame there.
  enum class FramePhase { EarlyUpdate, WillRender, EndOfFrame };
  static void RegisterFrameHook(FramePhase phase, void (*hook)());

  // Teardown hooks: run when an engine goes, after its scene and containers, in reverse order of
  // registration (later subsystems first). They reset process-wide facade state (EngineOwned<T>),
  // so the next engine in the same process starts as a fresh process would.
  // - Static registration; registering the same hook twice keeps one.
  // - An exception is logged and the teardown goes on.
  static void RegisterTeardownHook(void (*hook)());

  bool inFrame() const { return inFrame_; }

 private:
  friend class GameObject;
  friend class Behaviour;
  friend class Transform;
  friend void Destroy(Object*);
  friend void DestroyImmediate(Object*);
  friend class SceneManager;
  friend void Bury(std::unique_ptr<Object>);
  friend class Worker;

 public:
  struct Impl;  // opaque; engine/ only

 private:
  std::unique_ptr<Impl> impl_;
  std::thread::id mainThread_;
  bool inFrame_ = false;
  bool realTime_ = false;
  bool quitAnnounced_ = false;
  bool firstSceneLoaded_ = false;
};

// The state of a static facade, owned by the engine's lifetime: one T per process, reset to a
// freshly constructed T by a teardown hook when an engine goes. On a device (one engine per
// process) it lives as long as the process. Access is a plain reference; the reset destroys and
// rebuilds in place, so T need not be assignable (mutexes, atomics), and a reference taken once
// stays valid. The first access may come from any thread.
template <class T>
T& EngineOwned() {
  static T state;
  [[maybe_unused]] static const bool registered = (Engine::RegisterTeardownHook(+[] {
                                                     std::destroy_at(&state);
                                                     std::construct_at(&state);
                                                   }),
                                                   true);
  return state;
}

}  // namespace engine
