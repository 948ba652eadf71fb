#include "QZUIFramework/widgets/UIEvent.h"

#include "QZUIFramework/widgets/UIBase.h"

namespace QZ::Framework {

void UIEvent::Register(std::string name, Action action) {
  if (!_dicEvent) _dicEvent = std::make_unique<std::map<std::string, Action, std::less<>>>();
  (*_dicEvent)[std::move(name)] = std::move(action);
}

void UIEvent::CallEvent(std::string_view name, std::vector<std::any> data) {
  if (_initialized) {
    Deliver(name, data);
    return;
  }
  if (!_listCall) _listCall = std::make_unique<std::vector<UIEventData>>();
  _listCall->emplace_back(std::string(name), std::move(data));
}

void UIEvent::OnInit() {
  if (_initialized) return;
  _initialized = true;
  if (!_listCall) return;
  // Taken out first: an action may call or register while the kept calls are delivered.
  std::vector<UIEventData> calls = std::move(*_listCall);
  _listCall->clear();
  for (const UIEventData& call : calls) Deliver(call.name, call.data);
}

void UIEvent::Deliver(std::string_view name, const std::vector<std::any>& data) const {
  if (!_dicEvent) return;
  auto it = _dicEvent->find(name);
  if (it == _dicEvent->end()) return;
  // A copy: the action may replace itself through Register.
  const Action action = it->second;
  if (IsCallbackSet(action)) action(data);
}

}  // namespace QZ::Framework
