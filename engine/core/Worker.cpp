/*
 * Runs queued jobs one at a time, in order, on a single thread. The mutex guards the queue, the
 * running and stopping flags and the hold count; wake_ tells the thread to look at them again, and
 * idle_ tells Settle to do so.
 */
#include "engine/core/Worker.h"

#include <chrono>
#include <string>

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
  // Waits for a job already running; only queued ones are dropped.
  thread_.join();
}

void Worker::Enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

bool Worker::Settle(double limitSeconds) {
  std::unique_lock lock(mutex_);
  const auto limit = std::chrono::duration<double>(limitSeconds);
  // A hold excuses queued jobs but not a running one.
  return idle_.wait_for(lock, limit, [this] { return !running_ && (holds_ > 0 || jobs_.empty()); });
}

std::size_t Worker::pending() {
  std::lock_guard lock(mutex_);
  return jobs_.size() + (running_ ? 1 : 0);
}

void Worker::Hold() {
  std::lock_guard lock(mutex_);
  ++holds_;
}

void Worker::Release() {
  {
    std::lock_guard lock(mutex_);
    if (holds_ > 0) --holds_;
  }
  wake_.notify_all();
}

void Worker::Loop() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      running_ = false;
      // Being held with jobs queued must notify too, or Settle could wait out its limit.
      if (jobs_.empty() || holds_ > 0) idle_.notify_all();
      wake_.wait(lock, [this] { return stopping_ || (holds_ == 0 && !jobs_.empty()); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock as the pop, so pending() and Settle can't miss a job between queue
      // and run.
      running_ = true;
    }
    try {
      job();
    } catch (...) {
      // Jobs report their own failures through their completion; nothing may escape the thread.
    }
    // This happens outside the lock, so a capture's destructor may itself call Enqueue.
    job = nullptr;  // its captures go before the worker counts as idle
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

void detail::SettleWorker() {
  // Reads current() rather than instance(), so a frame that never needed the worker starts no
  // thread.
  auto& worker = current();
  if (!worker || worker->Settle(worker->settleLimit())) return;
  Debug::LogError("Engine: the worker's jobs (" + std::to_string(worker->pending()) +
                  " left) did not finish within " + std::to_string(worker->settleLimit()) +
                  " s of real time; the simulated frame goes on without them");
}

}  // namespace engine
