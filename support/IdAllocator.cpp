/*
 * Serves indexes from a stack of freed ones, and grows a counter only while that stack is empty.
 */
#include "support/IdAllocator.h"

namespace QZ::Framework {

namespace {
constexpr std::size_t INITIAL_STACK = 64;
}

IdAllocator::IdAllocator() { m_FreeStack.reserve(INITIAL_STACK); }

uint16_t IdAllocator::Alloc() {
  if (!m_FreeStack.empty()) {
    const uint16_t id = m_FreeStack.back();
    m_FreeStack.pop_back();
    return id;
  }
  if (m_NextId >= INVALID) return INVALID;
  return static_cast<uint16_t>(m_NextId++);
}

void IdAllocator::Free(uint16_t id) {
  // Also drops INVALID, since m_NextId stops growing at 65535.
  if (id >= m_NextId) return;
  m_FreeStack.push_back(id);
}

void IdAllocator::Reset() {
  m_NextId = 0;
  m_FreeStack.clear();
}

}  // namespace QZ::Framework
