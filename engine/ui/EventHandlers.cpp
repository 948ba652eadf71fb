#include "engine/ui/EventHandlers.h"

#include <exception>
#include <memory>

#include "engine/scene/Component.h"

namespace engine::ExecuteEvents::detail {

bool Receives(const Component* c) {
  if (!c || c->destroyed()) return false;
  const auto* b = dynamic_cast<const Behaviour*>(c);
  return b && b->isActiveAndEnabled();
}

namespace {
// One list per nesting depth: a handler may deliver another event while its own is running.
struct Pool {
  std::vector<std::unique_ptr<std::vector<Ref<Component>>>> lists;
  std::size_t depth = 0;
};
thread_local Pool g_pool;
}  // namespace

ReceiverList::ReceiverList() {
  if (g_pool.depth == g_pool.lists.size())
    g_pool.lists.push_back(std::make_unique<std::vector<Ref<Component>>>());
  items_ = g_pool.lists[g_pool.depth++].get();
}

ReceiverList::~ReceiverList() {
  items_->clear();
  --g_pool.depth;
}

void LogHandlerException(Component* context) {
  Debug::LogException(std::current_exception(), context);
}

}  // namespace engine::ExecuteEvents::detail
