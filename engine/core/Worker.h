#pragma once
// The engine's background worker: one thread that reads and decodes (asset containers, images,
// sounds, update packages) so the main thread never stalls on a large file. Work hands its result
// back with Engine::Post, so completions happen on the main thread at the start of a frame.
// The engine owns the worker; it is joined when the engine goes, and queued work is dropped.
//
// Local I/O in simulated time: frames stepped with Engine::Tick outside Engine::Run (tests, the
// runner's script mode) wait at the start of each frame until the worker is idle (Settle), so
// work enqueued before a frame ends, and the jobs it enqueues in turn, has finished and posted its
// completion before the next frame's posted work runs. A local load therefore completes a fixed
// number of frames after it starts, on every machine. Real-time frames (Engine::Run) never wait.
// Network transfers are not the worker's (engine/net/ advances them in the frame) and keep real
// time.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

class Worker {
 public:
  Worker();
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void Enqueue(std::function<void()> job);
  // The engine's worker; throws when no engine runs.
  static Worker& instance();

  // Waits until no job is queued or running, or, while the worker is held, until the running job
  // (if any) has returned. False when `limitSeconds` of real time passed first.
  bool Settle(double limitSeconds);
  // Jobs queued or running.
  std::size_t pending();

  // Test hook: while held, the worker starts no job, so a load stays in flight across frames and
  // frames do not wait for it. Holds nest; each Hold needs its Release. Release lets the queued
  // jobs run, and the next simulated frame waits for them as usual.
  void Hold();
  void Release();

  // The real-time bound of one frame's wait (default 60 s); past it the frame logs an error and
  // goes on without the work. Per engine, like the worker.
  double settleLimit() const { return settleLimit_; }
  void set_settleLimit(double seconds) { settleLimit_ = seconds; }

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  int holds_ = 0;
  double settleLimit_ = 60.0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
