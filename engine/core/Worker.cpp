#include "engine/core/Worker.h"

#include "engine/core/EngineInternal.h"

namespace engine {

Worker::Worker() : thread_([this] { Loop(); }) {}

Worker::~Worker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void Worker::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void Worker::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job();
    } catch (...) {
      // Jobs report their own failures through their completion; nothing may escape the thread.
    }
  }
}

namespace {
std::unique_ptr<Worker>& current() {
  static std::unique_ptr<Worker> worker;  // one engine's; made on first use, joined as it goes
  return worker;
}
}  // namespace

Worker& Worker::instance() {
  (void)Engine::instance();  // throws without an engine
  auto& worker = current();
  if (!worker) worker = std::make_unique<Worker>();
  return *worker;
}

void detail::StopWorker() { current().reset(); }

}  // namespace engine
