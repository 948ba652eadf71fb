#pragma once
// The engine's background worker: one thread that reads and decodes (asset containers, images,
// sounds) so the main thread never stalls on a large file. Work hands its result back with
// Engine::Post, so completions happen on the main thread at the start of a frame.
// The engine owns the worker; it is joined when the engine goes, and queued work is dropped.
#include <condition_variable>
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

 private:
  void Loop();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace engine
