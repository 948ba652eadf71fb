#pragma once
// AsyncOperation: an engine operation that finishes later, on the main thread (asset container
// opens and asset loads, web requests). Routines yield it as a wait object; framework tasks await it
// through the framework's awaiters.
// - isDone() turns true once and stays true; progress() rises from 0 to 1.
// - Completion callbacks run on the main thread when the operation finishes (at once when it
//   already has), in the order they were added.
// The kinds below are what schedulers tell apart; the subsystems that own them add their data.
#include <functional>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Routine.h"

namespace engine {

class AsyncOperation : public YieldInstruction {
 public:
  bool isDone() const { return done_; }
  float progress() const { return progress_; }
  bool keepWaiting() const override { return !done_; }

  void OnCompleted(std::function<void(AsyncOperation&)> callback) {
    if (!callback) return;
    if (done_) callback(*this);
    else completed_.push_back(std::move(callback));
  }

 protected:
  void SetProgress(float p) { progress_ = p < 0 ? 0 : (p > 1 ? 1 : p); }
  // Main thread. Marks the operation done and runs the completion callbacks.
  void Finish() {
    if (done_) return;
    done_ = true;
    progress_ = 1;
    auto callbacks = std::move(completed_);
    completed_.clear();
    for (auto& c : callbacks) {
      try {
        c(*this);
      } catch (const std::exception& e) {
        Debug::LogException(e);
      }
    }
  }

 private:
  bool done_ = false;
  float progress_ = 0;
  std::vector<std::function<void(AsyncOperation&)>> completed_;
};

// A load of an asset from an asset container.
class AssetBundleRequest : public AsyncOperation {};

// The asynchronous part of an engine web request.
class WebRequestAsyncOperation : public AsyncOperation {};

}  // namespace engine
