#pragma once
// Engine internals shared by the engine's own translation units. Not for use outside engine/.
// The process-wide part of the engine (core/Engine.cpp) offers the frame loop
// (scene/FrameLoop.cpp) what it runs: posted work, the hook lists, the current engine.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {

template <class F>
void SafeCall(Object* context, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    Debug::LogException(e, context);
  } catch (...) {
    Debug::Write(LogType::Exception, "unknown exception", context, "unknown");
  }
}

namespace detail {
// Makes `engine` the current one (null: none); throws std::logic_error if one exists already.
void SetCurrentEngine(Engine* engine);
void DrainPosted();
void DiscardPosted();
void RunFrameHooks(Engine::FramePhase phase);
void RunAfterFirstSceneLoadHooks();
void RunTeardownHooks();
// Joins the engine's background thread, if it was made (Worker.cpp).
void StopWorker();
// Simulated-time frames: waits for the worker to go idle (Worker::Settle), logging an error when
// its real-time limit passes first.
void SettleWorker();
}  // namespace detail

}  // namespace engine
