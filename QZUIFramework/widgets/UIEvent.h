#pragma once
// UIEvent: a named-event dispatcher that holds calls back until it is initialised.
//
// - Register(name, action): one action per name; a second registration replaces the first.
// - CallEvent(name, data): before OnInit the call is kept (name and data); after it, the action
//   registered for `name` runs at once with `data`, or nothing happens without one (an action
//   that IsCallbackSet rejects counts as none).
// - OnInit(): switches to direct delivery for good, then delivers the kept calls in the order they
//   were made, each to the action registered by then; calls for names without one are dropped. A
//   call or registration made by an action meanwhile takes effect at once (direct delivery).
//   A second OnInit does nothing.
// The map and the kept list are made on first need. Main thread only.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QZUIFramework/widgets/UIEventData.h"
#include "engine/core/Delegate.h"

namespace QZ::Framework {

class UIEvent {
 public:
  using Action = engine::Delegate<void(const std::vector<std::any>&)>;

  void Register(std::string name, Action action);
  void CallEvent(std::string_view name, std::vector<std::any> data);
  void OnInit();
  bool initialized() const { return _initialized; }

 private:
  void Deliver(std::string_view name, const std::vector<std::any>& data) const;

  std::unique_ptr<std::map<std::string, Action, std::less<>>> _dicEvent;
  std::unique_ptr<std::vector<UIEventData>> _listCall;
  bool _initialized = false;
};

}  // namespace QZ::Framework
