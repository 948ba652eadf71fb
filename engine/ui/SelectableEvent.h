#pragma once
// ControlEvent<A...>: the listener list of a UI control (a button's click, a toggle's change, ...).
//
// - Main thread only (controls live on the main thread), unlike engine::Event.
// - AddListener appends (the same handler twice runs twice); RemoveListener takes out the last
//   equal handler (Delegate identity); RemoveAllListeners empties the list. The framework's widgets
//   replace listeners by removing all and adding one.
// - Invoke calls the listeners as they were when it began: listeners added or removed by a
//   listener take effect for the next Invoke. Listeners whose bound object is gone are skipped.
//   An exception from a listener ends the Invoke and propagates (to the event system, which logs
//   it with the control as context).
// - Invoking allocates nothing unless a listener changes the list while it runs.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Delegate.h"

namespace engine {

template <class... A>
class ControlEvent {
 public:
  using Handler = Delegate<void(A...)>;

  ControlEvent() = default;
  ControlEvent(const ControlEvent&) = delete;
  ControlEvent& operator=(const ControlEvent&) = delete;

  void AddListener(Handler handler) {
    if (!handler) return;
    Writable().push_back(std::move(handler));
  }
  void RemoveListener(const Handler& handler) {
    if (!list_) return;
    auto it = std::find(list_->rbegin(), list_->rend(), handler);
    if (it == list_->rend()) return;
    const auto index = std::distance(it, list_->rend()) - 1;
    auto& list = Writable();
    list.erase(list.begin() + index);
  }
  void RemoveAllListeners() { list_.reset(); }
  std::size_t listenerCount() const { return list_ ? list_->size() : 0; }

  template <class... Args>
  void Invoke(Args&&... args) const {
    if (!list_) return;
    const std::shared_ptr<std::vector<Handler>> snapshot = list_;  // keeps the walked list alive
    for (const Handler& h : *snapshot)
      if (h.alive()) h.InvokeUnchecked(args...);
  }

 private:
  // Copy on write while an Invoke holds the current list.
  std::vector<Handler>& Writable() {
    if (!list_) list_ = std::make_shared<std::vector<Handler>>();
    else if (list_.use_count() > 1) list_ = std::make_shared<std::vector<Handler>>(*list_);
    return *list_;
  }

  std::shared_ptr<std::vector<Handler>> list_;
};

}  // namespace engine
