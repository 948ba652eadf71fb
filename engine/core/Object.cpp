/*
 * Ties each object to a distinct id and to an anchor that points back at it until destruction, and
 * makes type names readable.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>

#include <cstdlib>

namespace engine {

namespace {
std::atomic<int32_t> g_nextInstanceId{1};
}

Object::Object(std::string name)
    : name_(std::move(name)),
      instanceId_(g_nextInstanceId.fetch_add(1, std::memory_order_relaxed)),
      anchor_(std::make_shared<detail::ObjectAnchor>()) {
  anchor_->object = this;
}

Object::~Object() { anchor_->object = nullptr; }

std::string DemangledTypeName(const std::type_info& type) {
  int status = 0;
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = (status == 0 && raw) ? raw : type.name();
  // The demangled buffer comes from malloc and is already copied; free also accepts null after a
  // failure.
  std::free(raw);
  return name;
}

}  // namespace engine
